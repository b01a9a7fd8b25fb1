/*
 * Collects chosen values from an XML text as parser events arrive. The caller first names the
 * root, its wanted children, the block children and the list entries; read then drives a sink that
 * keeps one stack of element roles and another of values still gathering text. Root and block
 * results go straight into the caller's fields, while entries share one set of buffers, handed to
 * a callback as each entry closes. Names and fields are held as raw pointers, so they must stay
 * alive until reading ends.
 */
#include <VerdlesPanel/utils/XMLRecordReader.h>

#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include <VerdlesPanel/utils/internal/XmlEventReader.h>

namespace PelixUtils {

namespace {

bool same(const char* a, const char* b)
{
    // A null name matches nothing, so a root, block or list left unset selects no element.
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The first field of `fields` named `name` that is still to be found.
XMLRecordReader::Field* unfound(XMLRecordReader::Field* fields, std::size_t count, const char* name)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Two fields of the same name take the first and second matching elements; once both are
        // found, further ones are ignored.
        if (!fields[i].found && same(fields[i].name, name)) {
            return &fields[i];
        }
    }
    return nullptr;
}

}  // namespace

// Follows the open elements and appends the text of each to the values
// being read inside it.
struct XMLRecordReader::Matching final : verdles::detail::XmlEventSink {
    // What an open element is to the record (bits).
    static constexpr unsigned char kOther = 0, kRoot = 1, kList = 2, kEntry = 4, kBlock = 8;

    void startElement(const char* prefix, const char* localName, bool inNamespace) override
    {
        const unsigned char parent = open.empty() ? kOther : open.back();
        unsigned char role = kOther;
        if (open.empty()) {
            role = !inNamespace && same(localName, rootName) ? kRoot : kOther;
        } else if ((parent & kRoot) != 0 && !inNamespace && same(localName, listName)) {
            role = kList;
        } else if ((parent & kList) != 0 && !inNamespace && same(localName, entryName)) {
            // Lists count only directly under the root and entries directly under a list, so
            // entries never nest and one set of buffers is enough.
            role = kEntry;
        }
        if (!inNamespace && same(localName, blockName)) {
            // Added as a bit because a block may also be the root, a list or an entry.
            role = static_cast<unsigned char>(role | kBlock);
        }
        // Must precede the captures below, which record open.size() as this element's depth.
        open.push_back(role);
        if ((parent & kRoot) != 0 && !inNamespace) {
            capture(unfound(rootFields, rootCount, localName));
        }
        if ((parent & kBlock) != 0 && !inNamespace) {
            capture(unfound(blockFields, blockCount, localName));
        }
        // Tests the prefix, not the namespace, so a child in a default namespace still matches.
        if ((parent & kEntry) != 0 && prefix == nullptr) {
            captureEntryChild(localName);
        }
        if ((role & kEntry) != 0) {
            for (std::size_t i = 0; i < entryValues.size(); ++i) {
                // Only the flags are reset: an absent child leaves the previous entry's text in
                // its value, so the callback must check the flag.
                entryFound[i] = false;
            }
        }
    }

    void endElement() override
    {
        // In <r><a>x<b>y</b></a></r>, a is captured at depth 2; closing b at depth 3 leaves it
        // reading, closing a removes it, and its value is "xy".
        while (!reading.empty() && reading.back().first == open.size()) {
            reading.pop_back();
        }
        if (!open.empty() && (open.back() & kEntry) != 0 && each) {
            each(entryValues.data(), entryFound.get());
        }
        if (!open.empty()) {
            open.pop_back();
        }
    }

    void text(const char* data, std::size_t size) override
    {
        for (auto& value : reading) {
            value.second->append(data, size);
        }
    }

    // Starts reading the value of the element just opened.
    void capture(std::string& value, bool& found)
    {
        found = true;
        value.clear();
        reading.emplace_back(open.size(), &value);
    }

    void capture(Field* field)
    {
        if (field != nullptr) {
            capture(field->value, field->found);
        }
    }

    void captureEntryChild(const char* localName)
    {
        for (std::size_t i = 0; i < entryValues.size(); ++i) {
            if (!entryFound[i] && same(entryNames[i], localName)) {
                capture(entryValues[i], entryFound[i]);
                return;
            }
        }
    }

    const char* rootName = nullptr;
    Field* rootFields = nullptr;
    std::size_t rootCount = 0;
    const char* blockName = nullptr;
    Field* blockFields = nullptr;
    std::size_t blockCount = 0;
    const char* listName = nullptr;
    const char* entryName = nullptr;
    const char* const* entryNames = nullptr;
    std::vector<std::string> entryValues;
    // A plain array, since std::vector<bool> cannot supply the bool* the callback takes.
    std::unique_ptr<bool[]> entryFound;
    EachEntry each;

    std::vector<unsigned char> open;                            // the role of each open element
    std::vector<std::pair<std::size_t, std::string*>> reading;  // depth and value being read
};

XMLRecordReader::XMLRecordReader(const char* rootName) : matching(std::make_unique<Matching>())
{
    matching->rootName = rootName;
}

// Defined here because Matching is incomplete in the header.
XMLRecordReader::~XMLRecordReader() = default;

void XMLRecordReader::rootChildren(Field* fields, std::size_t count)
{
    matching->rootFields = fields;
    matching->rootCount = count;
}

void XMLRecordReader::childrenOfAny(const char* block, Field* fields, std::size_t count)
{
    matching->blockName = block;
    matching->blockFields = fields;
    matching->blockCount = count;
}

void XMLRecordReader::entries(const char* list, const char* entry, const char* const* names,
                              std::size_t count, EachEntry each)
{
    matching->listName = list;
    matching->entryName = entry;
    matching->entryNames = names;
    matching->entryValues.assign(count, std::string());
    matching->entryFound = std::make_unique<bool[]>(count);
    matching->each = std::move(each);
}

XMLRecordReader::Result XMLRecordReader::read(const std::string& xml) noexcept
{
    try {
        // Drops state left by a read that stopped midway; otherwise the next root would look like
        // a nested element. The fields' found flags are not reset, so fields already found are
        // skipped.
        matching->open.clear();
        matching->reading.clear();
        switch (verdles::detail::ReadEvents(xml.data(), xml.size(), *matching)) {
        case verdles::detail::EventRead::read: return Result::read;
        case verdles::detail::EventRead::needsDocument: return Result::needsDocument;
        case verdles::detail::EventRead::refused: break;
        }
    } catch (const std::exception&) {
    }
    return Result::refused;
}

}  // namespace PelixUtils
