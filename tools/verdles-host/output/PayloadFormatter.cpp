/*
 * Prepares payloads and log lines for display. The format method turns a payload into a full, a
 * one-line and a laid-out text, taking one of four paths: empty, very large, XML, or anything
 * else. Unless secrets are to be shown, NamesSecret decides whether masking is tried at all; XML
 * is then masked in its parsed tree by maskDocument, while maskLine works on single lines with
 * regular expressions. EscapeMarkup and Shorten are static helpers that need no formatter object.
 */
#include "PayloadFormatter.h"

#include <boost/regex.hpp>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/XMLParser.h>

namespace VerdlesHost {

namespace {

// Must be lower case, since NamesSecret lowers only the text it searches. The pattern in maskLine
// spells out the same words, so a change here has to be made there too.
const char* const kSecretWords[] = {"password", "token", "secret"};

bool namesSecret(const xmlChar* name)
{
    return name != nullptr && PayloadFormatter::NamesSecret(reinterpret_cast<const char*>(name));
}

/* Masks, in one walk over the tree, the content of every element and the
   value of every attribute whose local name holds a secret word. A masked
   element's descendants go with its content. */
bool maskTree(xmlNode* node)
{
    bool masked = false;
    // Siblings are taken by the loop and children by recursion, so the stack grows with the
    // nesting of the document and not with its length.
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            if (namesSecret(attribute->name)) {
                xmlNodeSetContent(reinterpret_cast<xmlNode*>(attribute),
                                  reinterpret_cast<const xmlChar*>(PayloadFormatter::kMask));
                masked = true;
            }
        }
        if (namesSecret(node->name)) {
            xmlNodeSetContent(node, reinterpret_cast<const xmlChar*>(PayloadFormatter::kMask));
            masked = true;
        } else {
            // The recursive call must stay on the left: with masked first, the short circuit would
            // skip the rest of the tree after the first hit.
            masked = maskTree(node->children) || masked;
        }
    }
    return masked;
}

/* `text` with its secrets masked, or false when nothing was masked. */
bool maskDocument(const std::string& text, std::string& masked)
{
    // No network, no DTD, no entity substitution: only the document itself.
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    // False also covers text that does not parse as XML; the caller then still has the unmasked
    // original to deal with.
    if (!doc || !maskTree(xmlDocGetRootElement(doc.get()))) {
        return false;
    }
    std::unique_ptr<xmlBuffer, void (*)(xmlBuffer*)> buffer(xmlBufferCreate(), &xmlBufferFree);
    // Dumps the root element alone and without added indentation, so a declaration or comments
    // outside the root are not in the masked text.
    if (!buffer || xmlNodeDump(buffer.get(), doc.get(), xmlDocGetRootElement(doc.get()), 0, 0) < 0) {
        return false;
    }
    masked.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                  static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    return true;
}

std::string withoutDeclaration(const std::string& document)
{
    std::string text = document;
    if (text.compare(0, 5, "<?xml") == 0) {
        const std::size_t end = text.find("?>");
        // A declaration that never closes leaves nothing to show. Below, only line breaks are
        // trimmed from the ends; spaces stay.
        text = end == std::string::npos ? std::string() : text.substr(end + 2);
    }
    const std::size_t first = text.find_first_not_of("\r\n");
    const std::size_t last = text.find_last_not_of("\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// A run of line breaks and tabs becomes one space, and none at the start or end of the text. If a
// space follows the run anyway, no extra one is added: a, line break, tab, b gives "a b", while a,
// line break, two spaces, b keeps just those two.
std::string oneLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    bool blank = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !line.empty() && c != ' ') {
            line += ' ';
        }
        blank = false;
        line += c;
    }
    return line;
}

}  // namespace

PayloadFormatter::PayloadFormatter(bool show) : showSecrets(show) {}

// Matches anywhere in the text and in any case, so "authToken" counts and so does "tokenizer".
bool PayloadFormatter::NamesSecret(const std::string& text)
{
    const std::string lower = StringUtils::ToLower(text);
    for (const char* word : kSecretWords) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Going character by character keeps the ampersands it adds from being escaped again. Both kinds
// of quote are covered, so the result fits element text and attributes alike.
std::string PayloadFormatter::EscapeMarkup(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string PayloadFormatter::Shorten(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    // The limit counts bytes, and the dots come on top of it. With limit 4 and a two-byte
    // character at bytes 3 and 4, byte 4 is a continuation byte, so the cut moves back to 3 and
    // the whole character is left out.
    std::size_t cut = limit;
    // Never split a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut) + "...";
}

PayloadText PayloadFormatter::format(const std::string& text) const
{
    PayloadText out;
    if (text.empty()) {
        return out;
    }
    if (text.size() > kLargeText) {
        // Too large to lay out: shown by its start, hidden whole when it
        // names a secret anywhere.
        const bool hide = !showSecrets && NamesSecret(text);
        // The full text is not shortened; only the compact and pretty forms are reduced to the
        // first 4096 bytes and the total size.
        out.full = hide ? kMask : text;
        const std::string start =
            hide ? std::string(kMask) : Shorten(text, 4096) + " (" + std::to_string(text.size()) + " bytes)";
        out.compact = oneLine(start);
        out.pretty = start;
        return out;
    }
    PelixUtils::XMLParser xml;
    void* root = nullptr;
    std::string maskedText;
    // The cheap word search comes first, so the extra parse for masking is made only for payloads
    // that contain one of the words.
    const bool masked = !showSecrets && NamesSecret(text) && maskDocument(text, maskedText);
    // Parses the masked copy when there is one, so the forms taken from this tree below hold the
    // mask in place of the values.
    out.isXml = xml.initWithXMLString(masked ? maskedText : text) && xml.getRootNode(root) && root != nullptr;
    if (!out.isXml) {
        // Here the text at hand is still the original. If a masked copy was made but did not
        // parse, or the text names a secret without being XML, the whole payload is hidden.
        const bool hide = masked || (!showSecrets && NamesSecret(text));
        out.full = hide ? kMask : text;
        out.compact = oneLine(out.full);
        out.pretty = out.full;
        return out;
    }
    std::string compact;
    std::string document;
    xml.getXMLStringOfNode(root, compact);
    xml.getXMLString(document);
    // Unmasked XML keeps its original bytes, with its declaration and spacing. Masked XML must use
    // the serialized tree, because the original still holds the values.
    out.full = masked ? compact : text;
    out.compact = oneLine(compact);
    out.pretty = withoutDeclaration(document);
    return out;
}

std::string PayloadFormatter::maskLine(const std::string& line) const
{
    if (showSecrets || !NamesSecret(line)) {
        return line;
    }
    // The inner group does not capture, so in the patterns below $1 is the whole name and $2 is
    // what follows it: the attributes or the separator. The patterns are static and compiled once,
    // on first use.
    static const std::string name = "[A-Za-z0-9_.:-]*(?:password|token|secret)[A-Za-z0-9_.:-]*";
    static const boost::regex element("<(" + name + ")(\\s[^>]*)?>.*?</\\1\\s*>", boost::regex::icase);
    // Accepts either kind of quote but writes double ones back: authToken = 'ab c' becomes
    // authToken = "***".
    static const boost::regex quoted("(" + name + ")(\\s*[=:]\\s*)(\"[^\"]*\"|'[^']*')", boost::regex::icase);
    // The lookahead leaves quoted values to the pattern before. A bare value ends at a space,
    // comma, semicolon, ampersand or angle bracket, so token=abc123, user=x becomes token=***,
    // user=x.
    static const boost::regex bare("(" + name + ")(\\s*[=:]\\s*)(?![\"'\\s])([^\\s,;&<>]+)",
                                   boost::regex::icase);
    try {
        // Keeps the element's attributes through $2, so the two later passes can still mask
        // secrets among them.
        std::string masked = boost::regex_replace(line, element, "<$1$2>***</$1>");
        masked = boost::regex_replace(masked, quoted, "$1$2\"***\"");
        return boost::regex_replace(masked, bare, "$1$2***");
    } catch (const std::exception&) {
        // A line too tangled to take apart names a secret somewhere: hide it.
        return kMask;
    }
}

}  // namespace VerdlesHost
