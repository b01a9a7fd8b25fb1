/*
 * Writes a document as indented UTF-8 text directly into a string, meant to match libxml2's own
 * output byte for byte. WriteIndentedDocument checks the serialiser settings, then Writer walks
 * the tree, with node() and element() calling each other for each level, and all text goes through
 * the Output cursor. Whatever this code does not reproduce makes the method concerned return
 * false, which travels straight up and ends the walk. After false the string may hold partial text
 * and unused room, so the caller has to discard it and write the document another way.
 */
#include <VerdlesPanel/utils/internal/XmlDocumentWriter.h>

#include <libxml/globals.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>

#include <VerdlesPanel/utils/internal/XmlEscaping.h>

namespace verdles::detail {

namespace {

// libxml2 indents this many levels at most, two spaces each.
constexpr int kMaxIndentLevels = 30;
// One level of indentation. defaultSettings() compares it with libxml2's own string, so the two
// must stay equal for this writer to be used.
constexpr char kIndent[] = "  ";
constexpr char kIndentSpaces[] = "                                                            ";
// indent() copies a prefix of this array, up to 30 levels of 2 spaces, or 60 characters. The
// assertion keeps that copy inside the array if one of the constants changes.
static_assert(sizeof(kIndentSpaces) - 1 == kMaxIndentLevels * (sizeof(kIndent) - 1));

// Room the output starts with; it doubles as needed.
constexpr std::size_t kFirstOutputBytes = 1024;

const char* asText(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

// The result string written through a cursor: grown ahead (doubling), so
// that each piece costs one comparison and one copy, and cut to what was
// written when done.
class Output {
public:
    // With no expectation the string starts at 1024 bytes; with 8000 expected bytes it starts at
    // 8000 + 1000 = 9000. Clearing first makes grow() start from size zero, whatever the caller's
    // string held.
    Output(std::string& target, std::size_t expectedBytes) : out(target)
    {
        out.clear();
        // Indentation may add to the text it was read from: an eighth more.
        grow(std::max(kFirstOutputBytes, expectedBytes + expectedBytes / 8));
    }
    // A copy would hold a second cursor into the same string, and growing through one would leave
    // the other pointing at freed memory.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // `text` must not point into the output string itself, because growing may move it. Comparing
    // lengths avoids forming a pointer past the end of the buffer.
    void append(const char* text, std::size_t length)
    {
        if (length > static_cast<std::size_t>(end - at)) {
            grow(length);
        }
        std::memcpy(at, text, length);
        at += length;
    }

    void append(const char* text) { append(text, std::strlen(text)); }

    void append(char c)
    {
        if (at == end) {
            grow(1);
        }
        *at++ = c;
    }

    // The length comes from the array type, less the terminating NUL, so nothing is measured at
    // run time. It is for string literals only: a larger character buffer would be copied whole.
    template <std::size_t N>
    void literal(const char (&text)[N])
    {
        append(text, N - 1);
    }

    // Until this runs, the string's size is the room reserved and its tail is filler. With 300
    // bytes written into 1024, it cuts the size to 300.
    void finish() { out.resize(static_cast<std::size_t>(at - begin)); }

private:
    void grow(std::size_t length)
    {
        // The offset is taken before the resize, which may move the buffer and invalidate all
        // three pointers. Taking the larger of double and needed covers one big piece: with 1000
        // of 1024 bytes used and 3000 more to come, doubling gives 2048, so 4000 is used.
        const std::size_t used = static_cast<std::size_t>(at - begin);
        out.resize(std::max(out.size() * 2, used + length));
        begin = &out[0];
        at = begin + used;
        end = begin + out.size();
    }

    std::string& out;
    char* begin = nullptr;
    char* at = nullptr;
    char* end = nullptr;
};

class Writer {
public:
    Writer(xmlDocPtr document, Output& output) : doc(document), out(output) {}

    // libxml2 writes the declaration, then each top-level node followed by
    // a line break.
    bool document()
    {
        // The version is written between double quotes as it stands, so one that contains a double
        // quote is left to the caller's fallback.
        if (doc->version != nullptr && std::strchr(asText(doc->version), '"') != nullptr) {
            return false;
        }
        out.literal("<?xml version=\"");
        out.append(doc->version != nullptr ? asText(doc->version) : "1.0");
        out.literal("\" encoding=\"UTF-8\"");
        // Any other value means the document made no standalone statement, and none is written.
        if (doc->standalone == 0) {
            out.literal(" standalone=\"no\"");
        } else if (doc->standalone == 1) {
            out.literal(" standalone=\"yes\"");
        }
        out.literal("?>\n");
        // A document type declaration is also a child of the document. node() has no case for it,
        // so a document with one is refused here.
        for (xmlNodePtr top = doc->children; top != nullptr; top = top->next) {
            if (!node(top, 0, true, true)) {
                return false;
            }
            out.append('\n');
        }
        return true;
    }

private:
    void indent(int level)
    {
        // Deeper levels keep the indentation of level 30: level 35 still gets 60 spaces.
        const int levels = level > kMaxIndentLevels ? kMaxIndentLevels : level;
        out.append(kIndentSpaces, static_cast<std::size_t>(levels) * (sizeof(kIndent) - 1));
    }

    // Writes the node's name as it appears in the text (prefix:local or
    // local) and returns the length of the local part, so that an end tag
    // repeats the name without measuring it again.
    std::size_t qualifiedName(xmlNodePtr node, std::size_t knownLength = 0)
    {
        if (node->ns != nullptr && node->ns->prefix != nullptr) {
            out.append(asText(node->ns->prefix));
            out.append(':');
        }
        // Zero stands for "not measured yet", which works because an element or attribute name is
        // never empty.
        const std::size_t length = knownLength != 0 ? knownLength : std::strlen(asText(node->name));
        out.append(asText(node->name), length);
        return length;
    }

    bool namespaces(xmlNsPtr ns)
    {
        for (; ns != nullptr; ns = ns->next) {
            // An empty but non-null URI passes this test and is written, since an empty default
            // namespace declaration cancels an inherited one.
            if (ns->type != XML_LOCAL_NAMESPACE || ns->href == nullptr ||
                (ns->prefix != nullptr && std::strcmp(asText(ns->prefix), "xml") == 0)) {
                continue;  // libxml2 writes none of these
            }
            if (std::strchr(asText(ns->href), '"') != nullptr) {
                return false;  // libxml2 switches quotes
            }
            if (ns->prefix != nullptr) {
                out.literal(" xmlns:");
                out.append(asText(ns->prefix));
            } else {
                out.literal(" xmlns");
            }
            out.literal("=\"");
            out.append(asText(ns->href));
            out.append('"');
        }
        return true;
    }

    bool attributes(xmlAttrPtr attribute)
    {
        for (; attribute != nullptr; attribute = attribute->next) {
            // libxml2 keeps non-ASCII bytes only in the document it writes.
            if (attribute->doc != doc) {
                return false;
            }
            out.append(' ');
            // The cast works because libxml2 lays out attributes and nodes alike up to and
            // including the `ns` field, and qualifiedName() reads only `name` and `ns`.
            qualifiedName(reinterpret_cast<xmlNodePtr>(attribute));
            out.literal("=\"");
            for (xmlNodePtr part = attribute->children; part != nullptr; part = part->next) {
                // An attribute value can also hold entity references, which this writer does not
                // reproduce. A value with no children is written as an empty string.
                if (part->type != XML_TEXT_NODE) {
                    return false;
                }
                if (part->content != nullptr) {
                    AppendEscaped(asText(part->content), kAttributeEscapes, out);
                }
            }
            out.append('"');
        }
        return true;
    }

    // Looks at direct children only. CDATA sections and entity references count as text, and so
    // does a text node of blanks: line breaks added beside any of them would become part of the
    // element's content.
    static bool holdsText(xmlNodePtr element)
    {
        for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE ||
                child->type == XML_ENTITY_REF_NODE) {
                return true;
            }
        }
        return false;
    }

    bool cdata(const xmlChar* content)
    {
        if (content == nullptr || *content == 0) {
            out.literal("<![CDATA[]]>");
            return true;
        }
        if (std::strstr(asText(content), "]]>") != nullptr) {
            return false;  // libxml2 splits it into several sections
        }
        out.literal("<![CDATA[");
        out.append(asText(content));
        out.literal("]]>");
        return true;
    }

    // One node and everything under it. `formatted`: its parent is
    // indented (no text beside it); `top`: a child of the document, never
    // indented itself.
    bool node(xmlNodePtr current, int level, bool formatted, bool top = false)
    {
        switch (current->type) {
        case XML_ELEMENT_NODE: return element(current, level, formatted, top);
        case XML_TEXT_NODE:
            // libxml2 marks text that must go out unescaped by giving the node this shared name
            // constant, so comparing the pointers is enough. Escaping such text would change it,
            // hence the refusal.
            if (current->name == xmlStringTextNoenc) {
                return false;
            }
            if (current->content != nullptr) {
                AppendEscaped(asText(current->content), kTextEscapes, out);
            }
            return true;
        case XML_CDATA_SECTION_NODE: return cdata(current->content);
        case XML_COMMENT_NODE:
            if (formatted && !top) {
                indent(level);
            }
            if (current->content != nullptr) {
                out.literal("<!--");
                out.append(asText(current->content));
                out.literal("-->");
            }
            return true;
        case XML_PI_NODE:
            if (formatted && !top) {
                indent(level);
            }
            out.literal("<?");
            out.append(asText(current->name));
            if (current->content != nullptr) {
                out.append(' ');
                out.append(asText(current->content));
            }
            out.literal("?>");
            return true;
        // Entity references, document type declarations and the remaining node types end the walk.
        default: return false;
        }
    }

    bool element(xmlNodePtr current, int level, bool formatted, bool top)
    {
        if (formatted && !top) {
            indent(level);
        }
        out.append('<');
        const std::size_t nameLength = qualifiedName(current);
        // Namespace declarations come before attributes, the order libxml2 writes them in.
        if (!namespaces(current->nsDef) || !attributes(current->properties)) {
            return false;
        }
        // The short form depends on `xmlSaveNoEmptyTags` being off, which defaultSettings() has
        // checked. An element whose only child is an empty text node does have children, so it
        // gets a start and an end tag.
        if (current->children == nullptr) {
            out.literal("/>");
            return true;
        }
        // Once an element holds text, everything below it is written without added whitespace,
        // because children receive `inner` as their `formatted`. An element two levels below the
        // root, with no text in the elements above it, starts after four spaces.
        const bool inner = formatted && !holdsText(current);
        out.append('>');
        if (inner) {
            out.append('\n');
        }
        for (xmlNodePtr child = current->children; child != nullptr; child = child->next) {
            if (!node(child, level + 1, inner)) {
                return false;
            }
            if (inner) {
                out.append('\n');
            }
        }
        // The last child ended with a line break, so the end tag is lined up with its start tag.
        if (inner) {
            indent(level);
        }
        out.literal("</");
        qualifiedName(current, nameLength);
        out.append('>');
        return true;
    }

    xmlDocPtr doc;
    Output& out;
};

// The serialiser's process settings, which the host may have changed.
bool defaultSettings()
{
    // With any of these changed, libxml2 would write different bytes from this code. The null test
    // must precede the comparison of the strings.
    return xmlIndentTreeOutput != 0 && xmlSaveNoEmptyTags == 0 && xmlTreeIndentString != nullptr &&
           std::strcmp(xmlTreeIndentString, kIndent) == 0;
}

}  // namespace

bool WriteIndentedDocument(xmlDocPtr doc, std::string& out, std::size_t expectedBytes)
{
    // Cleared before the checks, so a refusal at this point leaves an empty string and not the
    // caller's old content.
    out.clear();
    if (doc == nullptr || !defaultSettings()) {
        return false;
    }
    Output output(out, expectedBytes);
    if (!Writer(doc, output).document()) {
        return false;
    }
    // Needed only on success: it drops the unused room at the end, which would otherwise be
    // returned as part of the text.
    output.finish();
    return true;
}

}  // namespace verdles::detail
