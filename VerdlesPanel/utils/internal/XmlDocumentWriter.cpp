#include <VerdlesPanel/utils/internal/XmlDocumentWriter.h>

#include <libxml/globals.h>
#include <libxml/parserInternals.h>

#include <cstring>

#include <VerdlesPanel/utils/internal/XmlEscaping.h>

namespace verdles::detail {

namespace {

// libxml2 indents this many levels at most, two spaces each.
constexpr int kMaxIndentLevels = 30;
constexpr char kIndent[] = "  ";

const char* asText(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

class Writer {
public:
    Writer(xmlDocPtr document, std::string& text) : doc(document), out(text) {}

    // libxml2 writes the declaration, then each top-level node followed by
    // a line break.
    bool document()
    {
        if (doc->version != nullptr && std::strchr(asText(doc->version), '"') != nullptr) {
            return false;
        }
        out += "<?xml version=\"";
        out += doc->version != nullptr ? asText(doc->version) : "1.0";
        out += "\" encoding=\"UTF-8\"";
        if (doc->standalone == 0) {
            out += " standalone=\"no\"";
        } else if (doc->standalone == 1) {
            out += " standalone=\"yes\"";
        }
        out += "?>\n";
        for (xmlNodePtr top = doc->children; top != nullptr; top = top->next) {
            if (!node(top, 0, true, true)) {
                return false;
            }
            out += '\n';
        }
        return true;
    }

private:
    void indent(int level)
    {
        for (int i = 0; i < (level > kMaxIndentLevels ? kMaxIndentLevels : level); ++i) {
            out += kIndent;
        }
    }

    void qualifiedName(xmlNodePtr node)
    {
        if (node->ns != nullptr && node->ns->prefix != nullptr) {
            out += asText(node->ns->prefix);
            out += ':';
        }
        out += asText(node->name);
    }

    bool namespaces(xmlNsPtr ns)
    {
        for (; ns != nullptr; ns = ns->next) {
            if (ns->type != XML_LOCAL_NAMESPACE || ns->href == nullptr ||
                (ns->prefix != nullptr && std::strcmp(asText(ns->prefix), "xml") == 0)) {
                continue;  // libxml2 writes none of these
            }
            if (std::strchr(asText(ns->href), '"') != nullptr) {
                return false;  // libxml2 switches quotes
            }
            out += ns->prefix != nullptr ? " xmlns:" : " xmlns";
            if (ns->prefix != nullptr) {
                out += asText(ns->prefix);
            }
            out += "=\"";
            out += asText(ns->href);
            out += '"';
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
            out += ' ';
            qualifiedName(reinterpret_cast<xmlNodePtr>(attribute));
            out += "=\"";
            for (xmlNodePtr part = attribute->children; part != nullptr; part = part->next) {
                if (part->type != XML_TEXT_NODE) {
                    return false;
                }
                if (part->content != nullptr) {
                    AppendEscapedAttribute(asText(part->content), out);
                }
            }
            out += '"';
        }
        return true;
    }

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
            out += "<![CDATA[]]>";
            return true;
        }
        if (std::strstr(asText(content), "]]>") != nullptr) {
            return false;  // libxml2 splits it into several sections
        }
        out += "<![CDATA[";
        out += asText(content);
        out += "]]>";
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
            if (current->name == xmlStringTextNoenc) {
                return false;
            }
            if (current->content != nullptr) {
                AppendEscapedText(asText(current->content), out);
            }
            return true;
        case XML_CDATA_SECTION_NODE: return cdata(current->content);
        case XML_COMMENT_NODE:
            if (formatted && !top) {
                indent(level);
            }
            if (current->content != nullptr) {
                out += "<!--";
                out += asText(current->content);
                out += "-->";
            }
            return true;
        case XML_PI_NODE:
            if (formatted && !top) {
                indent(level);
            }
            out += "<?";
            out += asText(current->name);
            if (current->content != nullptr) {
                out += ' ';
                out += asText(current->content);
            }
            out += "?>";
            return true;
        default: return false;
        }
    }

    bool element(xmlNodePtr current, int level, bool formatted, bool top)
    {
        if (formatted && !top) {
            indent(level);
        }
        out += '<';
        qualifiedName(current);
        if (!namespaces(current->nsDef) || !attributes(current->properties)) {
            return false;
        }
        if (current->children == nullptr) {
            out += "/>";
            return true;
        }
        const bool inner = formatted && !holdsText(current);
        out += '>';
        if (inner) {
            out += '\n';
        }
        for (xmlNodePtr child = current->children; child != nullptr; child = child->next) {
            if (!node(child, level + 1, inner)) {
                return false;
            }
            if (inner) {
                out += '\n';
            }
        }
        if (inner) {
            indent(level);
        }
        out += "</";
        qualifiedName(current);
        out += '>';
        return true;
    }

    xmlDocPtr doc;
    std::string& out;
};

// The serialiser's process settings, which the host may have changed.
bool defaultSettings()
{
    return xmlIndentTreeOutput != 0 && xmlSaveNoEmptyTags == 0 && xmlTreeIndentString != nullptr &&
           std::strcmp(xmlTreeIndentString, kIndent) == 0;
}

}  // namespace

bool WriteIndentedDocument(xmlDocPtr doc, std::string& out)
{
    out.clear();
    if (doc == nullptr || !defaultSettings()) {
        return false;
    }
    return Writer(doc, out).document();
}

}  // namespace verdles::detail
