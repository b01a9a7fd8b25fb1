/* StringUtils.cpp — text conversion, numbers, bounded copies, error texts,
 * editing, formatting and package versions. Base64, GUIDs, URLs and NFC
 * live in StringUtilsEncoding.cpp; regular expressions and gzip in
 * StringUtilsRegex.cpp and StringUtilsGzip.cpp. */
#include <VerdlesPanel/utils/StringUtils.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/internal/LogForwarding.h>

namespace StringUtils {

namespace {

// Stateless string helpers that turn exceptions into results: an allocation failure comes back as
// false, an empty string or an unchanged argument. Small private helpers hold the shared rules:
// copyText and copyOf carry the native/UTF-8 conversions, parseDecimal and saturateToInt the
// number parsers. Later functions build on earlier ones: version parsing splits on "." and reads
// each piece with NativeStringToInt, and GetLastErrorString formats through
// StdStringFromStringWithFormat. StringCopy alone logs, because it refuses bad arguments and
// reports truncation.
constexpr const char* kComponent = "StringUtils";

/* atoi/atoll without their undefined behaviour on overflow: strtoll
   accepts the same leading white space, sign and digits and saturates. */
long long parseDecimal(const std::string& s)
{
    // Overflow also sets errno to ERANGE, which a later GetLastErrorString(-1) on the same thread
    // would pick up.
    return std::strtoll(s.c_str(), nullptr, 10);
}

// Clamps instead of narrowing: 3000000000 becomes 2147483647, where a plain cast to a 32-bit int
// would wrap to -1294967296.
int saturateToInt(long long value)
{
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// The prefix must be at position 0, so "-0x10" is read as decimal and stops at the "x", giving 0.
bool startsWithHexPrefix(const std::string& s)
{
    return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

bool copyText(const char* in, std::string& out)
{
    try {
        // A std::string must not be assigned from a null pointer, hence the substitution.
        out = in != nullptr ? in : "";
        return true;
    } catch (...) {
        return false;
    }
}

bool copyText(const std::string& in, std::string& out)
{
    try {
        out = in;
        return true;
    } catch (...) {
        return false;
    }
}

// A failed copy looks the same as an empty input; the bool overloads can tell them apart.
std::string copyOf(const std::string& in)
{
    try {
        return in;
    } catch (...) {
        return std::string();
    }
}

char asciiLower(char c)
{
    // Plain range tests keep the locale out of it and leave the bytes of multi-byte UTF-8
    // characters alone.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// --- native text and UTF-8 ------------------------------------------------

bool NativeToUTF8(const char* in, std::string& out, void*)
{
    return copyText(in, out);
}

bool NativeToUTF8(const std::string& in, std::string& out, void*)
{
    return copyText(in, out);
}

std::string NativeToUTF8(const std::string& in, void*)
{
    return copyOf(in);
}

bool UTF8ToNative(const char* in, std::string& out, void*)
{
    return copyText(in, out);
}

bool UTF8ToNative(const std::string& in, std::string& out, void*)
{
    return copyText(in, out);
}

std::string UTF8ToNative(const std::string& in, void*)
{
    return copyOf(in);
}

// --- numbers --------------------------------------------------------------

int UTF8ToInt(const std::string& s, void*)
{
    return saturateToInt(parseDecimal(s));
}

int NativeStringToInt(const std::string& s, void*)
{
    return saturateToInt(parseDecimal(s));
}

std::int64_t UTF8ToLong(const std::string& s, void*)
{
    return static_cast<std::int64_t>(parseDecimal(s));
}

// The base is 10 rather than 0 for unprefixed text, so a leading zero does not mean octal: "010"
// gives 10.
long long NativeStringToLong(const std::string& s, void*)
{
    // strtoll with base 16 skips the "0x" itself.
    return std::strtoll(s.c_str(), nullptr, startsWithHexPrefix(s) ? 16 : 10);
}

void* NativeStrToPtr(const std::string& s, void*)
{
    std::uintptr_t value = 0;
    if (startsWithHexPrefix(s)) {
        // The unsigned parser keeps addresses with the top bit set; strtoll would saturate
        // "0xFFFFFFFFFFFFFFFF" to LLONG_MAX.
        value = static_cast<std::uintptr_t>(std::strtoull(s.c_str(), nullptr, 16));
    } else {
        // A negative number wraps modulo the pointer width, so "-1" becomes the pointer with all
        // bits set.
        value = static_cast<std::uintptr_t>(parseDecimal(s));
    }
    return reinterpret_cast<void*>(value);
}

// std::to_string is defined as the matching printf conversion ("%d",
// "%ld", "%lld", "%f").
bool IntToNativeString(int n, std::string& out, void*)
{
    try {
        out = std::to_string(n);
        return true;
    } catch (...) {
        return false;
    }
}

std::string IntToNativeString(int n)
{
    try {
        return std::to_string(n);
    } catch (...) {
        return std::string();
    }
}

std::string IntToUTF8(int n)
{
    return IntToNativeString(n);
}

std::string LongToUTF8(long n)
{
    try {
        return std::to_string(n);
    } catch (...) {
        return std::string();
    }
}

bool LongToNativeString(long long n, std::string& out)
{
    try {
        out = std::to_string(n);
        return true;
    } catch (...) {
        return false;
    }
}

bool DoubleToNativeString(double d, std::string& out)
{
    try {
        // Six decimals are fixed, so 1.5 becomes "1.500000" and 1e-7 becomes "0.000000".
        out = std::to_string(d);
        return true;
    } catch (...) {
        return false;
    }
}

bool PtrToNativeStr(const void* p, std::string& out, void*)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return copyText(buffer, out);
}

// --- copying and errors ---------------------------------------------------

bool StringCopy(char* dst, int dstSize, const char* src, int srcLen, void* logger)
{
    if (dst == nullptr || src == nullptr) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "srcPtr or dstPtr is NULL");
        return false;
    }
    // Tested before the casts to size_t, where a negative value would become a huge bound. A
    // srcLen of 0 is refused with dst untouched, while "" with a srcLen of 1 succeeds and stores
    // an empty string.
    if (dstSize <= 0 || srcLen <= 0) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "destination or source length is zero");
        return false;
    }
    // The source is read no further than its terminator or srcLen bytes,
    // whichever comes first, so an unterminated buffer is never overrun.
    const size_t sourceLength = strnlen(src, static_cast<size_t>(srcLen));
    // One byte is kept for the terminator: "hello" with srcLen 5 into 4 bytes leaves "hel" and
    // returns false.
    const size_t room = static_cast<size_t>(dstSize) - 1;
    const size_t copied = sourceLength < room ? sourceLength : room;
    // memmove allows src and dst to overlap.
    std::memmove(dst, src, copied);
    dst[copied] = '\0';
    // Compared with the measured length, not srcLen, so a generous srcLen on a short text is no
    // truncation.
    if (copied < sourceLength) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent,
                        "Failed to Copy SrcStr to DestStr, error: destination buffer is small");
        return false;
    }
    return true;
}

std::string GetLastErrorString(int err)
{
    // errno is read first, before any library call here can change it.
    const int number = err == -1 ? errno : err;
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling buffer.
    const char* text = strerror_r(number, buffer, sizeof buffer);
    // text may point into the local buffer, so it has to be formatted into the result before
    // returning.
    return StdStringFromStringWithFormat("Error %d %s", number, text);
}

// --- editing and composing ---------------------------------------------

void Replace(std::string& s, const std::string& what, const std::string& with)
{
    // An empty pattern matches at every position without advancing `from`, so the loop below would
    // never end.
    if (what.empty()) {
        return;
    }
    try {
        std::string result;
        size_t from = 0;
        // Build a copy so that a failed allocation leaves `s` as it was; the
        // search resumes after the inserted text, which is never rescanned.
        for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, from)) {
            // Copies the untouched stretch, then the replacement. "banana" with "an" -> "x"
            // appends "b" "x", then "" "x", and the tail "a" makes "bxxa".
            result.append(s, from, p - from).append(with);
            from = p + what.size();
        }
        // `what` is not empty, so `from` is still 0 only when nothing matched.
        if (from == 0) {
            return;
        }
        result.append(s, from, std::string::npos);
        s.swap(result);
    } catch (...) {
        // Out of memory: `s` stays unchanged.
    }
}

int SplitStrings(std::vector<std::string>& parts, const std::string& s, const std::string& delimiter)
{
    // Clearing comes before `s` and `delimiter` are read, so neither may be an element of `parts`.
    parts.clear();
    // Without this exit, the final push_back would report one empty piece for an empty text.
    if (s.empty()) {
        return 0;
    }
    try {
        if (delimiter.empty()) {
            parts.push_back(s);
            return 1;
        }
        size_t start = 0;
        for (size_t p = s.find(delimiter); p != std::string::npos; p = s.find(delimiter, start)) {
            parts.push_back(s.substr(start, p - start));
            start = p + delimiter.size();
        }
        // After a trailing delimiter `start` equals s.size(), which substr accepts and turns into
        // the last, empty piece.
        parts.push_back(s.substr(start));
    } catch (...) {
        // No partial list survives a failure; the result is 0, as for an empty text.
        parts.clear();
    }
    return static_cast<int>(parts.size());
}

namespace {

/* Cuts `last` at the first delimiter of the list that occurs in it. Returns
   false when none does; otherwise `last` keeps the text before the cut and
   `rest` receives the text after it. */
bool cutAtFirstListedDelimiter(std::string& last, std::string& rest,
                               const std::vector<std::string>& delimiters)
{
    for (const std::string& delimiter : delimiters) {
        // An empty delimiter would be found at 0 and move the whole text into `rest` each time, so
        // the caller's loop would not end.
        if (delimiter.empty()) {
            continue;
        }
        const size_t p = last.find(delimiter);
        if (p != std::string::npos) {
            // The tail must be saved before erase removes it from `last`.
            rest = last.substr(p + delimiter.size());
            last.erase(p);
            return true;
        }
    }
    return false;
}

}  // namespace

int SplitStrings(std::vector<std::string>& parts, const std::string& s,
                 const std::vector<std::string>& delimiters)
{
    // Marks where this call's pieces start, so a failure removes only those and the count covers
    // only those.
    const size_t before = parts.size();
    try {
        // An empty `s` therefore counts as one piece here, unlike in the single-delimiter
        // overload.
        parts.push_back(s);
        std::string rest;
        // Every round shortens the last piece, so this ends.
        while (cutAtFirstListedDelimiter(parts.back(), rest, delimiters)) {
            // With an empty rest, the next round searches the shortened piece again: "a,b;" with
            // ";" then "," is cut to "a,b", then to "a" and "b". A non-empty rest becomes the new
            // last piece, and the text before it is never searched again.
            if (!rest.empty()) {
                parts.push_back(rest);
            }
        }
    } catch (...) {
        parts.resize(before);
    }
    return static_cast<int>(parts.size() - before);
}

std::string CombineStrings(const std::vector<std::string>& parts, const std::string& separator)
{
    try {
        std::string joined;
        for (size_t i = 0; i < parts.size(); ++i) {
            // Empty parts still get their separators, so "a", "", "b" with "," gives "a,,b", which
            // SplitStrings takes apart again.
            if (i > 0) {
                joined += separator;
            }
            joined += parts[i];
        }
        return joined;
    } catch (...) {
        return std::string();
    }
}

std::string Trim(const std::string& s, const std::string& characters)
{
    // `characters` is a set of bytes, so a multi-byte UTF-8 character in it is matched byte by
    // byte, not as a unit.
    const size_t first = s.find_first_not_of(characters);
    if (first == std::string::npos) {
        return std::string();
    }
    // At least one byte is kept from here on, so last >= first: "  ab " trimmed of spaces has
    // first 2, last 3 and length 2.
    const size_t last = s.find_last_not_of(characters);
    try {
        return s.substr(first, last - first + 1);
    } catch (...) {
        return std::string();
    }
}

std::string ToLower(const std::string& s)
{
    std::string result = copyOf(s);
    for (char& c : result) {
        c = asciiLower(c);
    }
    return result;
}

std::string ToUpper(const std::string& s)
{
    std::string result = copyOf(s);
    for (char& c : result) {
        c = asciiUpper(c);
    }
    return result;
}

bool IsMultiByte(const std::wstring& s)
{
    for (wchar_t c : s) {
        if (static_cast<std::uint32_t>(c) >= 256u) {
            return true;
        }
    }
    return false;
}

std::string StdStringFromStringWithFormat(const char* format, ...)
{
    if (format == nullptr) {
        return std::string();
    }
    char buffer[kMaxFormattedLength + 1];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) {
        return std::string();
    }
    try {
        // vsnprintf returns the length of the uncut text, which can exceed the buffer: 5000 is
        // clamped to the 4095 characters really stored.
        return std::string(buffer, length < kMaxFormattedLength ? static_cast<size_t>(length)
                                                                : size_t{kMaxFormattedLength});
    } catch (...) {
        return std::string();
    }
}

std::string& AppendQuotedString(std::string& list, const std::string& item)
{
    try {
        // The item is built apart from `list`, so running out of memory midway cannot leave an
        // unclosed quote in it.
        std::string quoted = list.empty() ? "'" : ",'";
        for (char c : item) {
            quoted += c;
            if (c == '\'') {
                quoted += '\'';
            }
        }
        quoted += '\'';
        list += quoted;
    } catch (...) {
        // Out of memory: the list stays as it was.
    }
    return list;
}

// --- package versions -----------------------------------------------------

bool GetPackageVersionFromPackageVersionString(const std::string& s, PackageVersion& v)
{
    std::vector<std::string> pieces;
    SplitStrings(pieces, s, ".");
    std::int32_t* const fields[] = {&v.major, &v.minor, &v.revision, &v.build};
    // Pieces after the fourth are ignored. An empty piece still sets its field to 0: "9..1" zeroes
    // minor, while "9" leaves minor, revision and build as they were.
    for (size_t i = 0; i < pieces.size() && i < 4; ++i) {
        *fields[i] = NativeStringToInt(pieces[i]);
    }
    return true;
}

int ComparePackageVersion(const PackageVersion& a, const PackageVersion& b)
{
    const std::int32_t left[] = {a.major, a.minor, a.revision, a.build};
    const std::int32_t right[] = {b.major, b.minor, b.revision, b.build};
    for (size_t i = 0; i < 4; ++i) {
        if (left[i] != right[i]) {
            return left[i] < right[i] ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace StringUtils
