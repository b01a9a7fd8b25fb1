/*
 * Judges what a document would cost to read, first on its raw bytes and then on its parsed tree.
 * WithinShapeLimits tries a cheap count of '=' signs and, when that settles nothing, runs
 * ShapeScan, whose cursor only moves forward while a stack remembers the namespace declarations of
 * each open element. WithinExpansionLimit hands the tree to ExpansionCount, which adds up what
 * entity references yield and keeps each entity's size in a map. Both functions write `why` only
 * when they return false.
 */
#include <VerdlesPanel/utils/internal/XmlInputLimits.h>

#include <libxml/entities.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <VerdlesPanel/utils/XMLParser.h>

namespace verdles::detail {

namespace {

constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whatever may appear in a name as far as counting goes: every byte but
// white space and the markup characters around names.
struct NameBytes {
    // Bytes of 0x80 and up are marked true, so a UTF-8 name with several bytes per letter is still
    // one unbroken run.
    bool table[256] = {};
    constexpr NameBytes()
    {
        for (int c = 0; c < 256; ++c) {
            table[c] = !isSpace(static_cast<char>(c)) && c != '=' && c != '/' && c != '>' && c != '<' &&
                       c != '"' && c != '\'';
        }
    }
};
constexpr NameBytes kNameBytes;

bool isNameChar(char c)
{
    // Plain char may be signed: without the cast a byte such as 0xC3 could become index -61, in
    // front of the table.
    return kNameBytes.table[static_cast<unsigned char>(c)];
}

// One pass over the text; `at` only moves forward.
class ShapeScan {
public:
    ShapeScan(const char* data, std::size_t size) : at(data), end(data + size) {}

    // Hops from one '<' to the next. Each handler starts on the byte after the '<' and may stop
    // short of the closing '>', since findByte searches on from wherever it left the cursor.
    bool run(std::string& why)
    {
        while (findByte('<')) {
            ++at;
            // A '<' that is the last byte goes to startTag, which reads nothing there and counts
            // it as an opened element.
            switch (at < end ? *at : '\0') {
            case '!':
                if (startsWith("!--")) {
                    skipPast("-->");
                } else if (startsWith("![CDATA[")) {
                    skipPast("]]>");
                } else {
                    skipDeclaration();
                }
                break;
            case '?': skipPast("?>"); break;
            case '/': closeElement(); break;
            default:
                if (!startTag(why)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    bool findByte(char c)
    {
        const void* found = at < end ? std::memchr(at, c, static_cast<std::size_t>(end - at)) : nullptr;
        // A miss moves the cursor to the end, so an unclosed construct swallows the rest of the
        // text and the scan finishes.
        at = found != nullptr ? static_cast<const char*>(found) : end;
        return found != nullptr;
    }

    template <std::size_t N>
    bool startsWith(const char (&text)[N]) const
    {
        // N includes the literal's closing null, hence N - 1. The length test must come first, or
        // memcmp could read past `end`.
        return static_cast<std::size_t>(end - at) >= N - 1 && std::memcmp(at, text, N - 1) == 0;
    }

    template <std::size_t N>
    void skipPast(const char (&terminator)[N])
    {
        while (findByte(terminator[0]) && !startsWith(terminator)) {
            // Steps a single byte so that overlapping starts are found: in `]]]>` the first try
            // sees `]]]` and fails, the second sees `]]>`.
            ++at;
        }
        at = static_cast<std::size_t>(end - at) > N - 1 ? at + (N - 1) : end;
    }

    // A document type declaration, its internal subset included: nested
    // markup declarations, quoted literals and comments.
    void skipDeclaration()
    {
        // Starts at 1 for the '<' that run() consumed. In `<!DOCTYPE a [<!ENTITY b "c">]>` the
        // count goes to 2 at the inner '<', back to 1 at its '>' and to 0 at the last one.
        int open = 1;
        while (at < end && open > 0) {
            const char c = *at;
            // Literals are passed over whole, since a '>' inside quotes closes nothing and would
            // bring the count down too early.
            if (c == '"' || c == '\'') {
                ++at;
                findByte(c);
                at = at < end ? at + 1 : end;
            } else if (startsWith("<!--")) {
                skipPast("-->");
            } else if (startsWith("<?")) {
                skipPast("?>");  // its quotes need not pair
            } else {
                open += c == '<' ? 1 : c == '>' ? -1 : 0;
                ++at;
            }
        }
    }

    void closeElement()
    {
        // A close tag with nothing open is ignored, which keeps the unsigned depth from wrapping.
        // Otherwise this undoes startTag's push: with 2 declarations on the outer element and 3 on
        // the inner, the total falls from 5 to 2.
        if (depth > 0) {
            --depth;
            namespacesInScope -= declaredAt[depth];
        }
        findByte('>');
    }

    std::size_t nameLength()
    {
        const char* start = at;
        while (at < end && isNameChar(*at)) {
            ++at;
        }
        return static_cast<std::size_t>(at - start);
    }

    void skipSpace()
    {
        while (at < end && isSpace(*at)) {
            ++at;
        }
    }

    bool refuse(std::string& why, const char* what, std::size_t limit)
    {
        why = std::string("document exceeds a limit: ") + what + " (at most " + std::to_string(limit) + ")";
        return false;
    }

    // Each round of the loop either consumes at least one name byte or leaves, so it ends on
    // malformed text too. The cursor stays on the byte that stopped it, which then tells an empty
    // element from an open one.
    bool startTag(std::string& why)
    {
        nameLength();
        std::size_t attributes = 0;
        std::size_t declared = 0;
        for (;;) {
            skipSpace();
            if (at >= end || *at == '>' || *at == '/' || *at == '<') {
                break;
            }
            const char* name = at;
            const std::size_t length = nameLength();
            if (length == 0) {
                break;  // malformed: the parser refuses or repairs it
            }
            // `xmlns` and `xmlns:p` are declarations, `xmlnsp` is an ordinary attribute. The
            // length tests also keep memcmp within the name.
            if ((length == 5 || (length > 5 && name[5] == ':')) && std::memcmp(name, "xmlns", 5) == 0) {
                ++declared;
            } else if (++attributes > PelixUtils::XMLParser::kMaxAttributesPerElement) {
                return refuse(why, "too many attributes in one element",
                              PelixUtils::XMLParser::kMaxAttributesPerElement);
            }
            // Checked here rather than at the push, so that declarations on an empty element count
            // as well: with 6 in scope, the third one on this tag is weighed as 9.
            if (namespacesInScope + declared > PelixUtils::XMLParser::kMaxNamespacesInScope) {
                return refuse(why, "too many namespace declarations in scope",
                              PelixUtils::XMLParser::kMaxNamespacesInScope);
            }
            skipSpace();
            if (at < end && *at == '=') {
                ++at;
                skipSpace();
            }
            if (at < end && (*at == '"' || *at == '\'')) {
                const char quote = *at++;
                // The value is skipped to its own quote character, so a '>', a '/' or the other
                // kind of quote inside it does not end the tag.
                findByte(quote);
                at = at < end ? at + 1 : end;
            }
        }
        const bool empty = at < end && *at == '/';
        // An empty element has no close tag to pop it, so it must not be pushed. For the others
        // the depth test has to precede the write, as it keeps the index inside `declaredAt`.
        if (!empty) {
            if (depth >= PelixUtils::XMLParser::kMaxDepth) {
                return refuse(why, "elements nested too deep", PelixUtils::XMLParser::kMaxDepth);
            }
            declaredAt[depth++] = declared;
            namespacesInScope += declared;
        }
        return true;
    }

    const char* at;
    const char* end;
    std::size_t depth = 0;
    std::size_t namespacesInScope = 0;
    // Entries below `depth` belong to the open elements and add up to `namespacesInScope`; those
    // above are stale and get overwritten by the next push.
    std::size_t declaredAt[PelixUtils::XMLParser::kMaxDepth] = {};
};

// Sizes saturate at the limit: past it the answer is known.
constexpr std::size_t kOverLimit = PelixUtils::XMLParser::kMaxEntityExpansionBytes + 1;

std::size_t addSaturated(std::size_t a, std::size_t b)
{
    // The second test catches a sum that wrapped around. With a limit of 10 the cap would be 11,
    // and 7 + 6 gives 11 instead of 13.
    return a + b > kOverLimit || a + b < a ? kOverLimit : a + b;
}

// Text that reading values through references yields, beyond the literal
// text. Each entity's expanded size is computed once.
class ExpansionCount {
public:
    explicit ExpansionCount(xmlDocPtr document) : doc(document) {}

    // The expansion added by the references in the subtrees of `first`
    // and its siblings (attributes included).
    std::size_t addedBy(xmlNodePtr first)
    {
        // Literal text is left out here, and the walk stops as soon as the cap is reached, because
        // further nodes cannot change the answer.
        std::size_t added = 0;
        for (xmlNodePtr node = first; node != nullptr && added < kOverLimit; node = node->next) {
            if (node->type == XML_ENTITY_REF_NODE) {
                // Every reference adds the full size again, though it is computed once: if entity
                // `a` holds 10 bytes and `b` three references to `a`, two references to `b` add
                // 60.
                added = addSaturated(added, expandedSize(node));
                continue;
            }
            if (node->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr attribute = node->properties; attribute != nullptr;
                     attribute = attribute->next) {
                    // An attribute's value is itself a list of text and reference nodes, so the
                    // same walk serves it.
                    added = addSaturated(added, addedBy(attribute->children));
                }
            }
            if (node->type == XML_ELEMENT_NODE) {
                added = addSaturated(added, addedBy(node->children));
            }
        }
        return added;
    }

private:
    // All the text of an entity's content, references expanded.
    std::size_t expandedSize(xmlNodePtr reference)
    {
        xmlEntityPtr entity = xmlGetDocEntity(doc, reference->name);
        if (entity == nullptr) {
            return 0;
        }
        // Without this lookup, entities nested three levels deep with ten references each would
        // have the innermost walked 1000 times.
        auto known = sizes.find(entity);
        if (known != sizes.end()) {
            return known->second;
        }
        // Must be stored before the descent: when `a` refers to `b` and `b` back to `a`, the inner
        // lookup finds this entry, the recursion ends and both sizes come out at the cap.
        sizes[entity] = kOverLimit;  // a reference loop counts as over the limit
        const std::size_t size = textOf(entity->children);
        sizes[entity] = size;
        return size;
    }

    // Unlike addedBy, this counts literal text too, since an entity's own text is what a reference
    // brings in.
    std::size_t textOf(xmlNodePtr first)
    {
        std::size_t size = 0;
        for (xmlNodePtr node = first; node != nullptr && size < kOverLimit; node = node->next) {
            switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                size = addSaturated(
                    size, node->content != nullptr ? std::strlen(reinterpret_cast<char*>(node->content)) : 0);
                break;
            case XML_ENTITY_REF_NODE: size = addSaturated(size, expandedSize(node)); break;
            case XML_ELEMENT_NODE: size = addSaturated(size, textOf(node->children)); break;
            default: break;
            }
        }
        return size;
    }

    xmlDocPtr doc;
    std::unordered_map<xmlEntityPtr, std::size_t> sizes;
};

// True when `data` holds at most `most` bytes `c`.
bool atMost(const char* data, std::size_t size, char c, std::size_t most)
{
    const char* const end = data + size;
    std::size_t seen = 0;
    // Gives up at the first byte too many: with `most` 2 and `a=b=c=d=e`, the third '=' makes
    // `seen` 3 and the fourth is never looked for.
    for (const char* at = data; at < end && seen <= most; ++seen) {
        const void* found = std::memchr(at, c, static_cast<std::size_t>(end - at));
        if (found == nullptr) {
            return true;
        }
        at = static_cast<const char*>(found) + 1;
    }
    return seen <= most;
}

}  // namespace

// The count takes in '=' signs in plain text and comments as well. Too many of them do not refuse
// a text, they only send it to the full scan.
bool WithinShapeLimits(const char* data, std::size_t size, std::string& why)
{
    // Every attribute and namespace declaration has its '=': a text with
    // few of them cannot exceed those limits, and the parser itself stops
    // at its own depth limit unless the process raised it. Such texts (all
    // real payloads) need no scan.
    if (xmlParserMaxDepth + 1 <= PelixUtils::XMLParser::kMaxDepth &&
        atMost(data, size, '=',
               std::min(PelixUtils::XMLParser::kMaxAttributesPerElement,
                        PelixUtils::XMLParser::kMaxNamespacesInScope))) {
        return true;
    }
    return ShapeScan(data, size).run(why);
}

bool WithinExpansionLimit(xmlDocPtr doc, std::string& why)
{
    if (doc->intSubset == nullptr || doc->intSubset->entities == nullptr) {
        return true;  // no entity declared, nothing to expand
    }
    // The walk covers all top-level nodes. The document type node among them is neither element
    // nor reference, so declaring an entity costs nothing until it is used.
    if (ExpansionCount(doc).addedBy(doc->children) <= PelixUtils::XMLParser::kMaxEntityExpansionBytes) {
        return true;
    }
    why = "document exceeds a limit: entity references expand its text by more than " +
          std::to_string(PelixUtils::XMLParser::kMaxEntityExpansionBytes) + " bytes";
    return false;
}

}  // namespace verdles::detail
