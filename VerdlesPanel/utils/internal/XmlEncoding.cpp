#include <VerdlesPanel/utils/internal/XmlEncoding.h>

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace verdles::detail {

namespace {

// What the first bytes of a document tell about its encoding.
struct Signature {
    const char* bytes;
    std::size_t length;
    const char* encoding;    // null: read the encoding from the declaration
    std::size_t markLength;  // a byte-order mark to leave out
};

// Longer signatures first: "FF FE 00 00" is UTF-32, "FF FE" UTF-16.
const Signature kSignatures[] = {
    {"\x00\x00\xFE\xFF", 4, "UTF-32BE", 4}, {"\xFF\xFE\x00\x00", 4, "UTF-32LE", 4},
    {"\x00\x00\x00\x3C", 4, "UTF-32BE", 0}, {"\x3C\x00\x00\x00", 4, "UTF-32LE", 0},
    {"\x00\x3C\x00\x3F", 4, "UTF-16BE", 0}, {"\x3C\x00\x3F\x00", 4, "UTF-16LE", 0},
    {"\x4C\x6F\xA7\x94", 4, nullptr, 0},  // "<?xm" in EBCDIC
    {"\xFE\xFF", 2, "UTF-16BE", 2},         {"\xFF\xFE", 2, "UTF-16LE", 2},
};

// The EBCDIC code page whose invariant characters spell the declaration.
constexpr const char* kEbcdicDeclaration = "IBM037";

// How far into the text the declaration's encoding name is looked for.
constexpr std::size_t kDeclarationBytes = 256;

bool sameNameIgnoringCase(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The encoding named by an XML declaration at the start of `text`, or empty.
std::string declaredEncoding(const char* text, std::size_t size)
{
    const std::string_view head(text, std::min(size, kDeclarationBytes));
    const std::size_t start = head.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    if (head.compare(start, 5, "<?xml") != 0) {
        return std::string();
    }
    const std::size_t end = head.find("?>", start);
    std::size_t at = head.find("encoding", start);
    if (at == std::string_view::npos || (end != std::string_view::npos && at > end)) {
        return std::string();
    }
    at = head.find_first_of("\"'", at);
    if (at == std::string_view::npos) {
        return std::string();
    }
    const std::size_t close = head.find(head[at], at + 1);
    return close == std::string_view::npos ? std::string() : std::string(head.substr(at + 1, close - at - 1));
}

bool isUtf8Compatible(const std::string& encoding)
{
    for (const char* name : {"UTF-8", "UTF8", "US-ASCII", "ASCII"}) {
        if (sameNameIgnoringCase(encoding, name)) {
            return true;
        }
    }
    return false;
}

class Converter {
public:
    explicit Converter(const char* from) : handle_(iconv_open("UTF-8", from)) {}
    ~Converter()
    {
        if (ready()) {
            iconv_close(handle_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ready() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // All of `size` bytes as UTF-8 into `out`; false for bytes the
    // encoding does not allow or a text that stops inside a character.
    bool convert(const char* data, std::size_t size, std::string& out)
    {
        out.resize(size + size / 2 + 16);
        char* in = const_cast<char*>(data);
        std::size_t inLeft = size;
        std::size_t produced = 0;
        for (;;) {
            char* to = &out[produced];
            std::size_t room = out.size() - produced;
            const std::size_t result = iconv(handle_, &in, &inLeft, &to, &room);
            produced = out.size() - room;
            if (result != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno != E2BIG) {
                return false;
            }
            out.resize(out.size() * 2);
        }
        out.resize(produced);
        return true;
    }

private:
    iconv_t handle_;
};

}  // namespace

XmlText AsUtf8Document(const char* data, std::size_t size, std::string& utf8, std::string& why)
{
    std::string encoding;
    std::size_t skip = 0;
    const Signature* signature = nullptr;
    for (const Signature& candidate : kSignatures) {
        if (size >= candidate.length && std::memcmp(data, candidate.bytes, candidate.length) == 0) {
            signature = &candidate;
            break;
        }
    }
    if (signature != nullptr && signature->encoding != nullptr) {
        encoding = signature->encoding;
        skip = signature->markLength;
    } else if (signature != nullptr) {
        // EBCDIC: the declaration says which code page.
        std::string head;
        Converter invariant(kEbcdicDeclaration);
        if (invariant.ready() && invariant.convert(data, std::min(size, kDeclarationBytes), head)) {
            encoding = declaredEncoding(head.data(), head.size());
        }
        if (encoding.empty()) {
            why = "document could not be parsed: EBCDIC text without an encoding declaration";
            return XmlText{};
        }
    } else {
        encoding = declaredEncoding(data, size);
        if (encoding.empty() || isUtf8Compatible(encoding)) {
            return XmlText{data, size, false};
        }
    }
    Converter converter(encoding.c_str());
    if (!converter.ready()) {
        why = "document could not be parsed: unsupported encoding " + encoding;
        return XmlText{};
    }
    if (!converter.convert(data + skip, size - skip, utf8)) {
        why = "document could not be parsed: text invalid in its encoding " + encoding;
        return XmlText{};
    }
    return XmlText{utf8.data(), utf8.size(), true};
}

}  // namespace verdles::detail
