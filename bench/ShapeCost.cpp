// shape-cost — reads one generated input of a given shape and size once,
// so that scripts/shape-costs.sh can compare what hostile shapes cost with
// what a plain input of the same size costs (instruction counts under
// callgrind, and CPU time).
//
//   shape-cost SHAPE BYTES          reads it once
//   shape-cost --time SHAPE BYTES   prints the least CPU seconds of 3 reads
//   shape-cost --list               prints the shape names
#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/XMLParser.h>

#include <iconv.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

// Builds a text of a chosen shape and passes it once through the XML parser or the Unicode
// composer. shapes() pairs each name with a maker, which takes the wanted size, and a reader,
// which reports whether the text was accepted. main looks the name up, makes the text first and
// then reads it, so with --time the making is not counted. Sizes are approximate, since makers add
// a fixed frame and whole pieces.
std::string repeated(const std::string& unit, std::size_t count)
{
    std::string out;
    out.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

// `before`N`after` for N from 0 while the text stays under `bytes`.
std::string numberedUpTo(const char* before, const char* after, std::size_t bytes)
{
    std::string out;
    // The size is tested before each piece, so the last one may overshoot: with " a", "=''" and 10
    // bytes, two pieces of 6 give 12. Zero bytes give an empty string.
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        out += before + std::to_string(i) + after;
    }
    return out;
}

std::string plainXml(std::size_t bytes)
{
    return "<r>" + repeated("<e>text</e>", bytes / 11) + "</r>";
}

// Half the size goes to declarations and half to elements of 4 bytes, and each element takes all
// the defaults. At 8000 bytes that is 294 declarations times 1000 elements.
std::string attributeDefaults(std::size_t bytes)
{
    return "<!DOCTYPE r [<!ATTLIST e" + numberedUpTo(" a", " CDATA ''", bytes / 2) + ">]><r>" +
           repeated("<e/>", bytes / 8) + "</r>";
}

// Inside a processing instruction the lone apostrophe opens no literal, so the DTD still ends at
// its bracket and the attributes belong to the root.
std::string apostropheInDtd(std::size_t bytes)
{
    return "<!DOCTYPE r [<?p '?>]><r" + numberedUpTo(" a", "=''", bytes) + "/>";
}

// The attributes stand in the entity's value, so the element appears in the content only once the
// reference is expanded.
std::string attributesInEntity(std::size_t bytes)
{
    return "<!DOCTYPE r [<!ENTITY x \"<e" + numberedUpTo(" a", "=''", bytes) + "/>\">]><r>&x;</r>";
}

std::string ebcdicAttributes(std::size_t bytes)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"IBM037\"?><r" + numberedUpTo(" a", "=''", bytes) + "/>";
    // IBM037 uses one byte per character and the text is plain ASCII, so the output is exactly as
    // long as the input.
    std::string out(text.size(), '\0');
    iconv_t convert = iconv_open("IBM037", "UTF-8");
    char* in = const_cast<char*>(text.data());
    char* to = &out[0];
    std::size_t inLeft = text.size();
    std::size_t outLeft = out.size();
    iconv(convert, &in, &inLeft, &to, &outLeft);
    iconv_close(convert);
    return out;
}

std::string defaultedNamespaces(std::size_t bytes)
{
    return "<!DOCTYPE r [<!ATTLIST e" + numberedUpTo(" xmlns:p", " CDATA 'u'", bytes - 3000) + ">]><r>" +
           repeated("<e>", 200) + repeated("</e>", 200) + "</r>";
}

std::string distinctNames(std::size_t bytes)
{
    return "<r>" + numberedUpTo("<n", "/>", bytes) + "</r>";
}

// Blank text after text is kept by the parser and removed afterwards, one
// node at a time, 250 elements of 60 attributes deep.
std::string blanksUnderAttributes(std::size_t bytes)
{
    std::string open = "<e";
    for (int i = 0; i < 60; ++i) {
        open += " a" + std::to_string(i) + "=''";
    }
    const std::string prefix = repeated(open + ">", 250) + "x";
    // The prefix alone is 250 * 413 + 1 = 103,251 bytes. std::min keeps the unsigned subtraction
    // from wrapping when fewer bytes are asked for; the count is then 0.
    return prefix + repeated(" <b/>", (bytes - std::min(bytes, prefix.size())) / 5) + repeated("</e>", 250);
}

std::string combiningMarks(std::size_t bytes)
{
    // All marks hang on one letter. U+0316 has the lower combining class, so canonical ordering
    // has to bring those marks ahead of every U+0301.
    return "a" + repeated("\xCC\x81\xCC\x96", bytes / 4);  // U+0301 U+0316 alternating
}

std::string plainAccents(std::size_t bytes)
{
    return repeated("e\xCC\x81x", bytes / 4);  // each accent on its own letter
}

bool readXml(const std::string& text)
{
    PelixUtils::XMLParser xml;
    std::string all;
    return xml.initWithXMLString(text) && xml.stringValueForXQuery("/*", all);
}

bool compose(const std::string& text)
{
    std::string out;
    return StringUtils::UTF8ToNFCNative(text, out, nullptr);
}

struct Shape {
    std::function<std::string(std::size_t)> make;
    std::function<bool(const std::string&)> read;
};

const std::map<std::string, Shape>& shapes()
{
    static const std::map<std::string, Shape> all = {
        {"plain-xml", {plainXml, readXml}},
        {"attribute-defaults", {attributeDefaults, readXml}},
        {"apostrophe-in-dtd", {apostropheInDtd, readXml}},
        {"attributes-in-entity", {attributesInEntity, readXml}},
        {"ebcdic-attributes", {ebcdicAttributes, readXml}},
        {"defaulted-namespaces", {defaultedNamespaces, readXml}},
        {"distinct-names", {distinctNames, readXml}},
        {"blanks-under-attributes", {blanksUnderAttributes, readXml}},
        {"plain-text", {plainAccents, compose}},
        {"combining-marks", {combiningMarks, compose}},
    };
    return all;
}

double cpuSeconds(const std::function<void()>& work)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        timespec start{};
        timespec end{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        work();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        // The nanosecond part may be negative and the sum still holds: from 1.9 s to 2.1 s it is 1
        // - 0.8 = 0.2.
        best = std::min(best, static_cast<double>(end.tv_sec - start.tv_sec) +
                                  static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& entry : shapes()) {
            std::printf("%s\n", entry.first.c_str());
        }
        return 0;
    }
    // With --time the shape and size move one place to the right, hence the index choices below. A
    // refused text still exits with 0; 2 means wrong usage or an unknown shape.
    const bool timed = argc == 4 && std::strcmp(argv[1], "--time") == 0;
    if (argc != 3 && !timed) {
        std::fprintf(stderr, "usage: shape-cost [--time] SHAPE BYTES | --list\n");
        return 2;
    }
    const auto found = shapes().find(argv[timed ? 2 : 1]);
    if (found == shapes().end()) {
        std::fprintf(stderr, "shape-cost: no shape %s (see --list)\n", argv[timed ? 2 : 1]);
        return 2;
    }
    const std::string text = found->second.make(std::strtoul(argv[timed ? 3 : 2], nullptr, 10));
    if (timed) {
        bool accepted = false;
        const double seconds = cpuSeconds([&] { accepted = found->second.read(text); });
        std::printf("%.6f %s\n", seconds, accepted ? "accepted" : "refused");
    } else {
        found->second.read(text);
    }
    return 0;
}
