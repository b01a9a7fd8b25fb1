// AlertWithListSample — the alert-with-list record the benchmarks read and
// write: every field filled with text of a realistic length, and any number
// of list entries.
//
//   std::string text = bench::SampleAlertText(bench::EntriesForSize(100 * 1024));
#ifndef VERDLES_BENCH_ALERTWITHLISTSAMPLE_H
#define VERDLES_BENCH_ALERTWITHLISTSAMPLE_H

#include <cstddef>
#include <string>

#include <VerdlesPanel/container_client/AlertWithListData.h>

namespace bench {

AlertWithListData SampleAlert(int entries);

// The record's own XML text (its toXmlString).
std::string SampleAlertText(int entries);

// The fewest entries whose text is at least `bytes` long.
int EntriesForSize(std::size_t bytes);

// SampleAlertText(EntriesForSize(bytes)), made once per size.
const std::string& SampleAlertTextOfSize(std::size_t bytes);

// The 16 field queries the record reads with stringValueForXQuery.
extern const char* const kFieldQueries[16];

}  // namespace bench

#endif
