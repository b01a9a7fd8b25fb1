// PayloadFormatter.h — how payloads, replies and log lines appear in every
// output of the tool: secrets masked, XML compact for one-line traces and
// indented for --verbose.
//
//   PayloadFormatter formatter(/*showSecrets=*/false);
//   PayloadText text = formatter.format("<p><proxyPassword>pw</proxyPassword></p>");
//   // text.full == "<p><proxyPassword>***</proxyPassword></p>"
//
// A secret is the text of any element, and the value of any attribute,
// whose name contains "password", "token" or "secret" in any letter case.
// A payload that is not XML but names a secret is hidden whole: its
// structure is unknown, so nothing of it is safe to show; so is a text over
// 1 MiB that names one.
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_PAYLOADFORMATTER_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_PAYLOADFORMATTER_H

#include <cstddef>
#include <string>

namespace VerdlesHost {

struct PayloadText {
    std::string full;     // masked; the original text when nothing was masked
    std::string compact;  // masked, on one line
    std::string pretty;   // masked, indented when it is XML
    bool isXml = false;
};

class PayloadFormatter {
public:
    static constexpr const char* kMask = "***";
    /* Texts beyond this are not laid out: shown by their first 4 KiB. */
    static constexpr std::size_t kLargeText = std::size_t{1024} * 1024;

    explicit PayloadFormatter(bool showSecrets);

    PayloadText format(const std::string& text) const;
    /* Masks secret elements, attributes and name=value pairs inside a log
       line or message that may quote XML. */
    std::string maskLine(const std::string& line) const;
    bool masking() const { return !showSecrets; }

    /* Whether `text` contains a secret word in any letter case. */
    static bool NamesSecret(const std::string& text);
    /* At most `limit` bytes of `text` (cut at a character boundary) with
       "..." appended when it was cut. */
    static std::string Shorten(const std::string& text, std::size_t limit);
    /* `text` with &, <, >, " and ' as character references: safe as XML or
       HTML text and as a quoted attribute value. */
    static std::string EscapeMarkup(const std::string& text);

private:
    bool showSecrets;
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_PAYLOADFORMATTER_H
