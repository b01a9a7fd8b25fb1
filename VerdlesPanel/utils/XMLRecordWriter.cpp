/*
 * Builds the document by appending to one string while a stack holds the elements still open. A
 * start tag stays without its ">" until a first child or the closing step decides between ">" and
 * "/>". Additions go through startChild, which closes deeper elements first, and finish closes the
 * rest. The stack keeps bare name pointers, so the names of the root and of opened elements must
 * stay valid until their end tags are written.
 */
#include <VerdlesPanel/utils/XMLRecordWriter.h>

#include <cstring>

#include <VerdlesPanel/utils/internal/Utf8Validation.h>
#include <VerdlesPanel/utils/internal/XmlEscaping.h>
#include <VerdlesPanel/utils/internal/XmlNodes.h>
#include <VerdlesPanel/utils/internal/XmlWritableShape.h>

namespace PelixUtils {

namespace {

// libxml2 indents this many levels at most, two spaces each.
constexpr std::size_t kMaxIndentLevels = 30;
// Room for a typical record, so that it is written with one allocation.
constexpr std::size_t kTypicalRecordBytes = 2048;

}  // namespace

XMLRecordWriter::XMLRecordWriter(const char* rootName)
{
    text.reserve(kTypicalRecordBytes);
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
    refused = !verdles::detail::IsWritableUnprefixedName(rootName);
    text += rootName;
    open.push_back(Open{rootName, false});
}

void XMLRecordWriter::indent(std::size_t level)
{
    text.append(2 * (level > kMaxIndentLevels ? kMaxIndentLevels : level), ' ');
}

void XMLRecordWriter::closeDeeperThan(std::size_t depth)
{
    // With depth 0 and three open elements, the inner two are closed, innermost first, and the
    // root stays.
    while (open.size() > depth + 1) {
        const Open closing = open.back();
        open.pop_back();
        if (!closing.hasChildren) {
            text += "/>\n";
        } else {
            // After the pop the size equals the closed element's own depth, so the end tag lines
            // up with its start tag.
            indent(open.size());
            text += "</";
            text += closing.name;
            text += ">\n";
        }
    }
}

// Opens the start tag of a child of the element at `depth`; false (and
// the writer refuses) when it cannot go there.
bool XMLRecordWriter::startChild(std::size_t depth, const char* name)
{
    if (refused || depth >= open.size() || !verdles::detail::IsWritableUnprefixedName(name)) {
        refused = true;
        return false;
    }
    closeDeeperThan(depth);
    // The depth check above guarantees that, once deeper elements are closed, the last entry is
    // the one at `depth`.
    Open& parent = open.back();
    if (!parent.hasChildren) {
        parent.hasChildren = true;
        text += ">\n";
    }
    indent(depth + 1);
    text += '<';
    text += name;
    return true;
}

void XMLRecordWriter::addText(std::size_t depth, const char* name, const std::string& value)
{
    if (refused) {
        return;
    }
    if (!verdles::detail::IsXmlText(value)) {
        refused = true;
        return;
    }
    if (!startChild(depth, name)) {
        return;
    }
    if (value.empty()) {
        text += "/>\n";
        return;
    }
    text += '>';
    verdles::detail::AppendEscapedText(value.c_str(), text);
    text += "</";
    text += name;
    text += ">\n";
}

void XMLRecordWriter::addText(std::size_t depth, const std::string& name, const std::string& value)
{
    // c_str() would end the name at the NUL, and the shortened name could pass the check.
    if (name.find('\0') != std::string::npos) {
        refused = true;
        return;
    }
    addText(depth, name.c_str(), value);
}

void XMLRecordWriter::openElement(std::size_t depth, const char* name)
{
    if (startChild(depth, name)) {
        open.push_back(Open{name, false});
    }
}

bool XMLRecordWriter::finish(std::string& out)
{
    if (refused) {
        return false;
    }
    closeDeeperThan(0);
    const Open root = open.back();
    if (!root.hasChildren) {
        text += "/>\n";
    } else {
        text += "</";
        text += root.name;
        text += ">\n";
    }
    open.clear();
    refused = true;  // finished: nothing more goes in
    // The swap hands over the buffer without copying; the earlier content of `out` is replaced,
    // not appended to.
    out.swap(text);
    return true;
}

}  // namespace PelixUtils
