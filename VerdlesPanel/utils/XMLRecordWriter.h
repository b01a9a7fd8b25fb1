/* XMLRecordWriter.h — the indented text of a record document, written
 * straight into one string without building a tree: a root element and,
 * under it, elements that hold one text or further elements, appended in
 * document order. The bytes are those XMLParser::getXMLString gives for
 * the same document built with initWithRootElement and addChildToNode.
 *
 *   PelixUtils::XMLRecordWriter out("AlertWithList");
 *   out.addText(0, "title", title);             // under the root (depth 0)
 *   out.openElement(0, "messages");             // takes children at depth 1
 *   out.addText(1, "heading", heading);
 *   out.addText(0, "okText", okText);           // closes "messages" first
 *   std::string text;
 *   if (!out.finish(text)) { ... build the document with XMLParser ... }
 *
 * An element goes under the open element at `depth` (0 is the root),
 * closing the deeper ones first; a closed element takes no more children.
 * An element name that is not a valid XML name, a text that is not
 * well-formed XML character data, or a depth with no open element makes
 * the writer refuse: later calls do nothing and finish() is false, and the
 * caller builds the document with XMLParser instead, which says why in its
 * log. May throw std::bad_alloc. A writer is used by one thread at a time.
 */
#ifndef VERDLES_UTILS_XMLRECORDWRITER_H
#define VERDLES_UTILS_XMLRECORDWRITER_H

#include <cstddef>
#include <string>
#include <vector>

#include <VerdlesPanel/utils/VerdlesExport.h>

namespace PelixUtils {

class VERDLES_EXPORT XMLRecordWriter {
public:
    /* Starts the document with its root element `rootName`. */
    explicit XMLRecordWriter(const char* rootName);

    /* <name>text</name> under the open element at `depth`; <name/> for an
       empty text. */
    void addText(std::size_t depth, const char* name, const std::string& text);
    /* The same for a name held in a string (a name with a NUL inside is
       refused). */
    void addText(std::size_t depth, const std::string& name, const std::string& text);
    /* An empty element under the open element at `depth`, open for
       children at depth + 1. */
    void openElement(std::size_t depth, const char* name);
    /* Closes every open element and moves the text into `out`; false
       (`out` untouched) when the writer refused. */
    bool finish(std::string& out);

private:
    struct Open {
        const char* name;
        bool hasChildren;
    };

    bool startChild(std::size_t depth, const char* name);
    void closeDeeperThan(std::size_t depth);
    void indent(std::size_t level);

    std::string text;
    std::vector<Open> open;  // index = depth; the root first
    bool refused = false;
};

}  // namespace PelixUtils

#endif  // VERDLES_UTILS_XMLRECORDWRITER_H
