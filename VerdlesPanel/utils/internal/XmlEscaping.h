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
#include <string>

namespace verdles::detail {

// What a byte becomes, with its length: an empty text for itself.
struct XmlEscape {
    const char* text = nullptr;
    std::size_t length = 0;
};

class XmlEscapeTables {
    template <std::size_t N>
    static constexpr void set(XmlEscape (&table)[256], char c, const char (&escaped)[N])
    {
        table[static_cast<unsigned char>(c)] = XmlEscape{escaped, N - 1};
    }

public:
    XmlEscape text[256] = {};       // in element text
    XmlEscape attribute[256] = {};  // in attribute values

    constexpr XmlEscapeTables()
    {
        set(text, '<', "&lt;");
        set(text, '>', "&gt;");
        set(text, '&', "&amp;");
        set(text, '\r', "&#13;");
        for (int c = 0; c < 256; ++c) {
            attribute[c] = text[c];
        }
        set(attribute, '"', "&quot;");
        set(attribute, '\n', "&#10;");
        set(attribute, '\t', "&#9;");
    }
};

inline constexpr XmlEscapeTables kXmlEscapes;

// Appends the NUL-terminated `text` to `out`, each byte as `escapes` has
// it; runs of bytes written as they are go in one append.
template <typename Out>
void AppendEscaped(const char* text, const XmlEscape (&escapes)[256], Out& out)
{
    const char* run = text;
    const char* at = text;
    for (; *at != 0; ++at) {
        const XmlEscape& escape = escapes[static_cast<unsigned char>(*at)];
        if (escape.length != 0) {
            out.append(run, static_cast<std::size_t>(at - run));
            out.append(escape.text, escape.length);
            run = at + 1;
        }
    }
    out.append(run, static_cast<std::size_t>(at - run));
}

// Appends the NUL-terminated `text`, escaped as element text.
void AppendEscapedText(const char* text, std::string& out);

// Appends the NUL-terminated `text`, escaped as an attribute value.
void AppendEscapedAttribute(const char* text, std::string& out);

}  // namespace verdles::detail

#endif
