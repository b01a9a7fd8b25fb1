// XmlEscaping — text made safe to write into a document, escaped exactly
// as libxml2 escapes it when it writes UTF-8: in element text < > & and
// carriage return; in attribute values also the double quote, line feed
// and tab. Other bytes, non-ASCII ones included, are written as they are.
//
//   out += '>';
//   verdles::detail::AppendEscapedText(value, out);
//
// AppendEscaped writes into anything with append(const char*, size_t), so
// a writer with its own output buffer escapes by the same rules.
#ifndef VERDLES_UTILS_INTERNAL_XMLESCAPING_H
#define VERDLES_UTILS_INTERNAL_XMLESCAPING_H

#include <cstddef>
#include <cstring>
#include <string>

namespace verdles::detail {

// What a byte becomes, with its length: an empty text for itself.
struct XmlEscape {
    const char* text = nullptr;
    std::size_t length = 0;
};

// One place's rule: which bytes are escaped, and as what.
class XmlEscapeRule {
    template <std::size_t N>
    constexpr void set(char c, const char (&escaped)[N])
    {
        escapes[static_cast<unsigned char>(c)] = XmlEscape{escaped, N - 1};
    }

public:
    // The rule of attribute values, or else of element text.
    explicit constexpr XmlEscapeRule(bool forAttributes) : special(forAttributes ? "<>&\r\"\n\t" : "<>&\r")
    {
        set('<', "&lt;");
        set('>', "&gt;");
        set('&', "&amp;");
        set('\r', "&#13;");
        if (forAttributes) {
            set('"', "&quot;");
            set('\n', "&#10;");
            set('\t', "&#9;");
        }
    }

    const char* special;          // the escaped bytes, as one text
    XmlEscape escapes[256] = {};  // what each byte becomes
};

inline constexpr XmlEscapeRule kTextEscapes{false};
inline constexpr XmlEscapeRule kAttributeEscapes{true};

// Appends the NUL-terminated `text` to `out`, escaped by `rule`. Runs of
// bytes written as they are go in one append, found by the C library's
// scan.
template <typename Out>
void AppendEscaped(const char* text, const XmlEscapeRule& rule, Out& out)
{
    for (;;) {
        const std::size_t run = std::strcspn(text, rule.special);
        out.append(text, run);
        text += run;
        if (*text == 0) {
            return;
        }
        const XmlEscape& escape = rule.escapes[static_cast<unsigned char>(*text)];
        out.append(escape.text, escape.length);
        ++text;
    }
}

// Appends the NUL-terminated `text`, escaped as element text.
void AppendEscapedText(const char* text, std::string& out);

// Appends the NUL-terminated `text`, escaped as an attribute value.
void AppendEscapedAttribute(const char* text, std::string& out);

}  // namespace verdles::detail

#endif
