// Reads arbitrary text as a record twice: in one pass (XMLRecordReader) and
// through the parsed document (XMLParser's path queries and node calls).
// Whenever the one pass takes the text, it refuses exactly what the
// document refuses, and every field, block child and entry it reads has
// the document's value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include <VerdlesPanel/utils/XMLParser.h>
#include <VerdlesPanel/utils/XMLRecordReader.h>

namespace {

using Field = PelixUtils::XMLRecordReader::Field;

// "heading" is also an entry name below, so a reader that mixed up nesting levels would report the
// wrong value.
const char* const kFieldNames[] = {"title", "heading", "okText", "type"};
const char* const kBlockNames[] = {"id", "version", "instanceId"};
const char* const kEntryNames[] = {"heading", "context", "iconType"};
constexpr std::size_t kEntryCount = sizeof(kEntryNames) / sizeof(kEntryNames[0]);

// One entry's values, absent ones marked.
std::string describe(const std::string* values, const bool* found)
{
    std::string out;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        // The "=" keeps an element that is present but empty apart from an absent one: "Hi", empty
        // and absent give "=Hi", "=" and "-" on three lines.
        out += found[i] ? "=" + values[i] + "\n" : "-\n";
    }
    return out;
}

// Both sides must agree on whether the element exists. The values are compared only if it does, so
// what field.value holds for an absent one does not matter.
void checkField(PelixUtils::XMLParser& document, const std::string& query, const Field& field)
{
    std::string value;
    const bool found = document.stringValueForXQuery(query, value);
    fuzzinput::check(found == field.found && (!found || value == field.value),
                     "a field read in one pass has the document's value");
}

}  // namespace

// The reader is told what to collect before read() runs, and its results then sit in fields, block
// and entries. The document is parsed only if the single pass reached a verdict, and its answers
// are the reference.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    // read() leaves its results in these arrays, so they must live until the comparisons below are
    // done.
    Field fields[] = {{kFieldNames[0]}, {kFieldNames[1]}, {kFieldNames[2]}, {kFieldNames[3]}};
    Field block[] = {{kBlockNames[0]}, {kBlockNames[1]}, {kBlockNames[2]}};
    std::vector<std::string> entries;
    PelixUtils::XMLRecordReader reader("AlertWithList");
    reader.rootChildren(fields, 4);
    reader.childrenOfAny("ActionReceiverClientInfo", block, 3);
    // Each entry is turned into text inside the callback, so nothing refers to the values or found
    // arrays after it returns.
    reader.entries(
        "messages", "message", kEntryNames, kEntryCount,
        [&entries](std::string* values, const bool* found) { entries.push_back(describe(values, found)); });
    const PelixUtils::XMLRecordReader::Result result = reader.read(xml);
    // The one pass gave no verdict on this text, so there is nothing to compare.
    if (result == PelixUtils::XMLRecordReader::Result::needsDocument) {
        return 0;
    }
    PelixUtils::XMLParser document;
    const bool loaded = document.initWithXMLString(xml);
    fuzzinput::check(loaded == (result == PelixUtils::XMLRecordReader::Result::read),
                     "one pass refuses exactly what the document refuses");
    // Both refused the text, so neither has values to compare.
    if (!loaded) {
        return 0;
    }
    // These must be direct children of the root, hence the absolute path. Under a root of another
    // name the query finds nothing, and the reader must then report the field as not found.
    for (const Field& field : fields) {
        checkField(document, std::string("/AlertWithList/") + field.name, field);
    }
    // The block may stand at any depth, hence "//" in place of the root path.
    for (const Field& field : block) {
        checkField(document, std::string("//ActionReceiverClientInfo/") + field.name, field);
    }
    std::vector<std::string> fromDocument;
    int count = 0;
    void* list = document.getNodeListForXQuery("/AlertWithList/messages/message", &count);
    for (int i = 0; i < count; ++i) {
        // Fresh arrays for each entry, so that no value can carry over from the one before.
        std::string values[kEntryCount];
        bool found[kEntryCount];
        document.getValuesOfNamedChildren(document.getNodeAtIndexFromNodeList(list, i), kEntryNames,
                                          static_cast<int>(kEntryCount), values, found);
        fromDocument.push_back(describe(values, found));
    }
    // Comparing whole vectors also checks the number of entries and their order.
    fuzzinput::check(entries == fromDocument, "the entries read in one pass are the document's");
    return 0;
}
