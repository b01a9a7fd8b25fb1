/* StringUtilsEncoding.cpp — GUIDs, base64, URL percent-encoding and the
 * UTF-8 checks and NFC composition behind them. */
#include <VerdlesPanel/utils/StringUtils.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include <utf8proc.h>
#include <uuid/uuid.h>

#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/internal/LogForwarding.h>
#include <VerdlesPanel/utils/internal/Utf8Validation.h>

namespace StringUtils {

namespace {

constexpr const char* kComponent = "StringUtils";

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/* 6-bit value of every byte: the alphabet maps to 0-63, anything else to 0. */
struct Base64DecodeTable {
    unsigned char value[256] = {};
    constexpr Base64DecodeTable()
    {
        for (int i = 0; i < 64; ++i) {
            value[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
        }
    }
};
constexpr Base64DecodeTable kBase64Decode;

/* Bytes the decoder keeps: "0" to "z" (which takes in "=" and some
   punctuation) and "+", "/". Everything else is skipped. */
bool isKeptBase64Byte(unsigned char c)
{
    return (c >= 0x30 && c <= 0x7A) || c == '+' || c == '/';
}

/* Decodes into `out`; false for a malformed group or a partial last one. */
bool decodeBase64(const char* text, int len, std::string& out)
{
    unsigned char group[4];
    int filled = 0;
    for (int i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!isKeptBase64Byte(c)) {
            continue;
        }
        group[filled++] = c;
        if (filled < 4) {
            continue;
        }
        filled = 0;
        if (group[0] == '=' || group[1] == '=' || (group[2] == '=' && group[3] != '=')) {
            return false;
        }
        const unsigned long bits = (static_cast<unsigned long>(kBase64Decode.value[group[0]]) << 18) |
                                   (static_cast<unsigned long>(kBase64Decode.value[group[1]]) << 12) |
                                   (static_cast<unsigned long>(kBase64Decode.value[group[2]]) << 6) |
                                   kBase64Decode.value[group[3]];
        out += static_cast<char>((bits >> 16) & 0xFF);
        if (group[2] != '=') {
            out += static_cast<char>((bits >> 8) & 0xFF);
        }
        if (group[3] != '=') {
            out += static_cast<char>(bits & 0xFF);
        }
    }
    return filled == 0;
}

/* Decodes with the argument checks and log lines shared by both forms. */
bool decodeBase64Checked(const char* text, int len, std::string& out, void* logger)
{
    if (text == nullptr || len <= 0) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "Invalid arguments to utilDecodeBase64Data.");
        return false;
    }
    bool decoded = false;
    try {
        out.reserve(static_cast<size_t>(len) / 4 * 3);
        decoded = decodeBase64(text, len, out);
    } catch (...) {
        decoded = false;
    }
    if (!decoded) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "Failed to decode from base 64.");
    }
    return decoded;
}

bool isUnreservedURLByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

/* The bytes of a GUID text's hex pairs, each pair read as strtol reads it. */
std::string guidBytes(const std::string& guid)
{
    std::string digits = guid;
    for (const char* removed : {"}", "{", "-"}) {
        Replace(digits, removed, "");
    }
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const std::string pair = digits.substr(i, 2);
        bytes += static_cast<char>(std::strtol(pair.c_str(), nullptr, 16));
    }
    return bytes;
}

// Canonical composition keeping compatibility characters as they are.
constexpr int kComposeOptions = UTF8PROC_STABLE | UTF8PROC_COMPOSE;

int combiningClass(utf8proc_int32_t point)
{
    return utf8proc_get_property(point)->combining_class;
}

/* `in` decomposed into code points in canonical order, with one spare
   element at the end. utf8proc orders the marks of a whole string by
   swapping neighbours, which costs the square of a run's length; each run
   of combining marks is sorted here instead (stably, by combining class:
   the canonical ordering), so that utf8proc finds nothing left to move.
   False for invalid UTF-8. */
bool canonicalOrder(const std::string& in, std::vector<utf8proc_int32_t>& points)
{
    points.reserve(in.size() + 1);
    const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(in.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(in.size());
    utf8proc_int32_t parts[32];
    while (left > 0) {
        utf8proc_int32_t point = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(at, left, &point);
        if (used <= 0 || point < 0) {
            return false;
        }
        int boundary = 0;
        const utf8proc_ssize_t count = utf8proc_decompose_char(
            point, parts, 32, static_cast<utf8proc_option_t>(kComposeOptions), &boundary);
        if (count < 0 || count > 32) {
            return false;
        }
        points.insert(points.end(), parts, parts + count);
        at += used;
        left -= used;
    }
    for (auto run = points.begin(); run != points.end();) {
        if (combiningClass(*run) == 0) {
            ++run;
            continue;
        }
        auto end = run;
        while (end != points.end() && combiningClass(*end) != 0) {
            ++end;
        }
        std::stable_sort(run, end, [](utf8proc_int32_t a, utf8proc_int32_t b) {
            return combiningClass(a) < combiningClass(b);
        });
        run = end;
    }
    points.push_back(0);
    return true;
}

}  // namespace

// --- GUIDs ----------------------------------------------------------------

bool GUIDString(std::string& out)
{
    uuid_t uuid;
    char text[37];
    uuid_generate_random(uuid);
    uuid_unparse_upper(uuid, text);
    try {
        out.assign(text, 36);
        return true;
    } catch (...) {
        return false;
    }
}

bool GUIDToBase64(std::string& guid, void* logger)
{
    try {
        const std::string bytes = guidBytes(guid);
        std::string encoded;
        // The argument check's own line goes to the globals only.
        if (!EncodeDataInBase64(bytes.data(), static_cast<int>(bytes.size()), encoded, nullptr)) {
            PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "Failed to convert GUID to Base64");
            return false;
        }
        // URL- and file-name-safe alphabet, without the padding of 16 bytes.
        for (char& c : encoded) {
            if (c == '/') {
                c = '_';
            } else if (c == '+') {
                c = '-';
            }
        }
        encoded.resize(encoded.size() - 2);
        guid.swap(encoded);
        return true;
    } catch (...) {
        return false;
    }
}

// --- base64 ---------------------------------------------------------------

bool EncodeDataInBase64(const char* data, int len, std::string& out, void* logger)
{
    if (data == nullptr || len <= 0) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "Invalid arguments to utilEncodeDataInBase64.");
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const size_t count = static_cast<size_t>(len);
    try {
        out.reserve(out.size() + (count + 2) / 3 * 4);
    } catch (...) {
        return false;
    }
    // With the room reserved, the appends below cannot throw.
    for (size_t i = 0; i < count; i += 3) {
        const size_t left = count - i;
        const unsigned long bits = (static_cast<unsigned long>(bytes[i]) << 16) |
                                   (left > 1 ? static_cast<unsigned long>(bytes[i + 1]) << 8 : 0) |
                                   (left > 2 ? bytes[i + 2] : 0);
        out += kBase64Alphabet[(bits >> 18) & 0x3F];
        out += kBase64Alphabet[(bits >> 12) & 0x3F];
        out += left > 1 ? kBase64Alphabet[(bits >> 6) & 0x3F] : '=';
        out += left > 2 ? kBase64Alphabet[bits & 0x3F] : '=';
    }
    return true;
}

bool DecodeBase64Data(const char* text, int len, std::string& out, void* logger)
{
    std::string decoded;
    if (!decodeBase64Checked(text, len, decoded, logger)) {
        return false;
    }
    out.swap(decoded);
    return true;
}

bool DecodeBase64Data(const char* text, int len, unsigned char** bytes, int& count, void* logger)
{
    std::string decoded;
    if (!decodeBase64Checked(text, len, decoded, logger)) {
        return false;
    }
    if (bytes != nullptr && !decoded.empty()) {
        auto* array = new (std::nothrow) unsigned char[decoded.size()];
        if (array == nullptr) {
            return false;
        }
        std::copy(decoded.begin(), decoded.end(), array);
        *bytes = array;
    }
    count = static_cast<int>(decoded.size());
    return true;
}

// --- URLs -----------------------------------------------------------------

bool GetURLEncodedString(std::string& s)
{
    if (!verdles::detail::IsValidUtf8(s)) {
        return false;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    try {
        std::string encoded;
        encoded.reserve(s.size());
        for (char c : s) {
            const auto byte = static_cast<unsigned char>(c);
            if (isUnreservedURLByte(byte)) {
                encoded += c;
            } else {
                encoded += '%';
                encoded += kHex[byte >> 4];
                encoded += kHex[byte & 0x0F];
            }
        }
        s.swap(encoded);
        return true;
    } catch (...) {
        return false;
    }
}

bool GetURLDecodedString(std::string& s)
{
    if (!verdles::detail::IsValidUtf8(s)) {
        return false;
    }
    try {
        std::string decoded;
        decoded.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '+') {
                decoded += ' ';
                continue;
            }
            // A "%" without two hex digits after it is kept as it is.
            const int high = (c == '%' && i + 2 < s.size()) ? hexDigitValue(s[i + 1]) : -1;
            const int low = high >= 0 ? hexDigitValue(s[i + 2]) : -1;
            if (low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
            } else {
                decoded += c;
            }
        }
        if (!verdles::detail::IsValidUtf8(decoded)) {
            return false;
        }
        s.swap(decoded);
        return true;
    } catch (...) {
        return false;
    }
}

// --- NFC ------------------------------------------------------------------

bool UTF8ToNFCNative(const std::string& in, std::string& out, void*)
{
    try {
        std::vector<utf8proc_int32_t> points;
        if (!canonicalOrder(in, points)) {
            return false;
        }
        // Composed and written back as UTF-8 in place (never longer than
        // the code points it comes from, plus its terminating NUL).
        const utf8proc_ssize_t length =
            utf8proc_reencode(points.data(), static_cast<utf8proc_ssize_t>(points.size() - 1),
                              static_cast<utf8proc_option_t>(kComposeOptions));
        if (length < 0) {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(points.data()), static_cast<size_t>(length));
        return true;
    } catch (...) {
        return false;
    }
}

bool UTF8ToNFCNative(const char* in, std::string& out, void* logger)
{
    try {
        return UTF8ToNFCNative(std::string(in != nullptr ? in : ""), out, logger);
    } catch (...) {
        return false;
    }
}

}  // namespace StringUtils
