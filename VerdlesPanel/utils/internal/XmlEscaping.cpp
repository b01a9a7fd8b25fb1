#include <VerdlesPanel/utils/internal/XmlEscaping.h>

namespace verdles::detail {

namespace {

// What a byte becomes in element text and in attribute values: null for
// itself.
struct EscapeTables {
    const char* text[256] = {};
    const char* attribute[256] = {};
    constexpr EscapeTables()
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
    static constexpr void set(const char* (&table)[256], char c, const char* escaped)
    {
        table[static_cast<unsigned char>(c)] = escaped;
    }
};
constexpr EscapeTables kEscapes;

void appendEscaped(const char* text, const char* const (&escapes)[256], std::string& out)
{
    const char* run = text;
    for (const char* at = text; *at != 0; ++at) {
        const char* escaped = escapes[static_cast<unsigned char>(*at)];
        if (escaped != nullptr) {
            out.append(run, static_cast<std::size_t>(at - run));
            out += escaped;
            run = at + 1;
        }
    }
    out += run;
}

}  // namespace

void AppendEscapedText(const char* text, std::string& out)
{
    appendEscaped(text, kEscapes.text, out);
}

void AppendEscapedAttribute(const char* text, std::string& out)
{
    appendEscaped(text, kEscapes.attribute, out);
}

}  // namespace verdles::detail
