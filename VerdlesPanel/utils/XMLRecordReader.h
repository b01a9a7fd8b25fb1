/* XMLRecordReader.h — the fields of a record document read in one pass over
 * its text, without building a tree: the values that XMLParser's path
 * queries and node calls give for the same text.
 *
 *   PelixUtils::XMLRecordReader::Field fields[] = {{"title"}, {"okText"}};
 *   PelixUtils::XMLRecordReader in("AlertData");
 *   in.rootChildren(fields, 2);
 *   switch (in.read(xml)) {
 *   case PelixUtils::XMLRecordReader::Result::read: ... fields[i].found, fields[i].value ...
 *   case PelixUtils::XMLRecordReader::Result::refused: ... initWithXMLString refuses the text too ...
 *   case PelixUtils::XMLRecordReader::Result::needsDocument: ... read it with XMLParser ...
 *   }
 *
 * What each kind of field reads, as XMLParser selects it:
 *  - rootChildren: "/<root>/<name>" with stringValueForXQuery, the first
 *    child of that name of the root element, both in no namespace;
 *  - childrenOfAny: "//<block>/<name>", the first such child in document
 *    order of such an element at any depth, both in no namespace;
 *  - entries: every element of "/<root>/<list>/<entry>", in document order,
 *    with getValuesOfNamedChildren: the first child of each name, matched
 *    by qualified name (an unprefixed name in any namespace).
 * A value is the element's string value: all its text and CDATA in document
 * order, its descendants' included.
 *
 * The text passes the checks of initWithXMLString (its size, strict
 * parsing, the shape limits): `refused` comes exactly for the texts that
 * initWithXMLString refuses. A text that only a parsed document reads
 * exactly (a document type declaration, entity references, processing
 * instructions, xml:space, encodings other than UTF-8, carriage returns,
 * very long texts, very many distinct names) gives `needsDocument`. After
 * anything but `read` the fields and entries seen are to be ignored.
 * read() never throws (running out of memory gives `refused`); the rest may
 * throw std::bad_alloc. A reader is used by one thread at a time.
 */
#ifndef VERDLES_UTILS_XMLRECORDREADER_H
#define VERDLES_UTILS_XMLRECORDREADER_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

namespace PelixUtils {

class VERDLES_EXPORT XMLRecordReader {
public:
    /* One element's value; `found` once such an element was read. */
    struct Field {
        /* A field read from the elements named `elementName`. */
        Field(const char* elementName = nullptr) : name(elementName) {}  // NOLINT: {"name"} in tables

        /* The element name, the caller's. */
        const char* name;
        /* The element's string value, once found. */
        std::string value;
        /* Whether such an element was read. */
        bool found = false;

        /* Into `field` when found; `field` keeps its value otherwise. */
        void assignTo(std::string& field) const
        {
            if (found) {
                field = value;
            }
        }
        /* The value, or the empty text when no element was read. */
        std::string text() const { return found ? value : std::string(); }
    };

    /* Called at the end of each entry with the values of its first
       children of each name (found[i] false, values[i] unspecified, for an
       absent one). */
    using EachEntry = std::function<void(std::string* values, const bool* found)>;

    /* What read() made of the text: fields read, a text that is not a
       document, or one to read through XMLParser instead. */
    enum class Result { read, refused, needsDocument };

    /* A record whose root element is `rootName`. */
    explicit XMLRecordReader(const char* rootName);
    ~XMLRecordReader();
    XMLRecordReader(const XMLRecordReader&) = delete;
    XMLRecordReader& operator=(const XMLRecordReader&) = delete;

    /* The names and values are the caller's and must outlive read(). */
    void rootChildren(Field* fields, std::size_t count);
    void childrenOfAny(const char* block, Field* fields, std::size_t count);
    void entries(const char* list, const char* entry, const char* const* names, std::size_t count,
                 EachEntry each);

    /* Reads `xml` into the fields and entries named before. */
    Result read(const std::string& xml) noexcept;

private:
    struct Matching;
    std::unique_ptr<Matching> matching;
};

}  // namespace PelixUtils

#endif  // VERDLES_UTILS_XMLRECORDREADER_H
