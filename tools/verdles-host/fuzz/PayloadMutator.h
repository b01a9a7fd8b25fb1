// PayloadMutator.h — one mutation of a message payload, drawn from a seeded
// generator so that a run is the same for the same seed. Most mutations
// know XML: the payload is parsed, one element or attribute is dropped,
// duplicated, nested one level deeper, or gets a text that is long, empty,
// non-ASCII or invalid UTF-8, and the tree is written back; the rest change
// raw bytes (flip, insert, delete, repeat, cut). A payload that is no XML
// gets the raw mutations and whole-text replacements only.
//
//   std::mt19937_64 random(seed);
//   std::string mutated = MutatePayload("<greet><name>Ada</name></greet>", random);
//
// A result is at most kMaxMutatedPayload bytes (the long texts included),
// so that mutating a mutant again cannot grow without bound.
#ifndef VERDLES_TOOLS_VERDLESHOST_FUZZ_PAYLOADMUTATOR_H
#define VERDLES_TOOLS_VERDLESHOST_FUZZ_PAYLOADMUTATOR_H

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace VerdlesHost {

constexpr std::size_t kMaxMutatedPayload = std::size_t{256} * 1024;

std::string MutatePayload(const std::string& payload, std::mt19937_64& random);

/* One of the texts a mutation puts in place of a text: long, empty,
   non-ASCII, invalid UTF-8, markup characters. `xmlSafe` leaves out what an
   XML attribute cannot hold (invalid UTF-8, control characters). */
std::string SubstituteText(std::mt19937_64& random, bool xmlSafe);

/* Smaller versions of `payload`, the most promising first, for shrinking
   an input that fails: each element dropped or emptied, attributes
   dropped, the text cut in half. */
std::vector<std::string> ShrunkPayloads(const std::string& payload);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_FUZZ_PAYLOADMUTATOR_H
