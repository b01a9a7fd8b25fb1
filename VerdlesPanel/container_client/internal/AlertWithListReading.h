/* AlertWithListReading.h — the two ways an alert-with-list record is read
 * from its text, which the record's constructor combines: in one pass over
 * the text when that reads it exactly, through the parsed document
 * otherwise. Both give the same record for every text.
 *
 * Not installed: for the record's own source and its tests only.
 */
#ifndef VERDLES_CONTAINER_CLIENT_INTERNAL_ALERTWITHLISTREADING_H
#define VERDLES_CONTAINER_CLIENT_INTERNAL_ALERTWITHLISTREADING_H

#include <string>

#include <VerdlesPanel/container_client/AlertWithListData.h>

namespace verdles::detail {

/* Fills a default `record` from `xml` in one pass; false, with the record
   untouched, when the text has to be read through the document. */
bool ReadAlertWithListInOnePass(AlertWithListData& record, const std::string& xml) noexcept;

/* Fills a default `record` from `xml` through the parsed document and its
   path queries. */
void ReadAlertWithListFromDocument(AlertWithListData& record, const std::string& xml) noexcept;

}  // namespace verdles::detail

#endif  // VERDLES_CONTAINER_CLIENT_INTERNAL_ALERTWITHLISTREADING_H
