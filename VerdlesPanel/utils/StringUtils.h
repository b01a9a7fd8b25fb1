/* StringUtils.h — free functions over 8-bit strings: native/UTF-8 text,
 * numbers, GUIDs, base64, URL escaping, bounded copies, error texts, search
 * and replace, splitting and joining, trimming, case mapping, formatting,
 * quoted lists, regular expressions, gzip inflation and dotted versions.
 *
 *   std::vector<std::string> parts;
 *   StringUtils::SplitStrings(parts, "9.0.1.12", ".");          // 4 pieces
 *   std::string id;
 *   StringUtils::GUIDString(id);                                // "3F2504E0-4F89-..."
 *
 * Texts are UTF-8 byte strings; the platform's native 8-bit encoding is
 * UTF-8 too, so the native/UTF-8 conversions copy.
 *
 * A trailing `void* logger` is a PelixUtils::UtilsLogger* that receives the
 * function's log lines (component "StringUtils"); null sends them to the
 * utility log globals. Functions that never log ignore it. No function
 * throws: failures are reported by the result, and output arguments are
 * changed only on success unless stated otherwise.
 */
#ifndef VERDLES_UTILS_STRINGUTILS_H
#define VERDLES_UTILS_STRINGUTILS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <VerdlesPanel/utils/VerdlesExport.h>

namespace StringUtils {

/* A dotted four-part version such as 9.0.1.12. Plain aggregate: callers
   initialise it; parsing leaves components absent from the text alone. */
struct VERDLES_EXPORT PackageVersion {
    std::int32_t major;     // the first number
    std::int32_t minor;     // the second
    std::int32_t revision;  // the third
    std::int32_t build;     // the fourth
};

// --- native text and UTF-8 (both UTF-8 here: these copy; always true) ---
/* A null `in` gives an empty `out`. */
VERDLES_EXPORT bool NativeToUTF8(const char* in, std::string& out, void* logger = nullptr);
VERDLES_EXPORT bool NativeToUTF8(const std::string& in, std::string& out, void* logger = nullptr);
VERDLES_EXPORT std::string NativeToUTF8(const std::string& in, void* logger = nullptr);
/* A null `in` gives an empty `out`. */
VERDLES_EXPORT bool UTF8ToNative(const char* in, std::string& out, void* logger = nullptr);
VERDLES_EXPORT bool UTF8ToNative(const std::string& in, std::string& out, void* logger = nullptr);
VERDLES_EXPORT std::string UTF8ToNative(const std::string& in, void* logger = nullptr);
/* `out` = the canonical composition (NFC) of `in` (a null `in` gives an
   empty `out`). False, with `out` unchanged, when `in` is not valid UTF-8. */
VERDLES_EXPORT bool UTF8ToNFCNative(const char* in, std::string& out, void* logger = nullptr);
VERDLES_EXPORT bool UTF8ToNFCNative(const std::string& in, std::string& out, void* logger = nullptr);

// --- numbers --------------------------------------------------------------
/* As atoi: leading white space, optional sign, decimal digits up to the
   first other character; 0 when there are none. Out-of-range values
   saturate. */
VERDLES_EXPORT int UTF8ToInt(const std::string& s, void* logger = nullptr);
VERDLES_EXPORT int NativeStringToInt(const std::string& s, void* logger = nullptr);
/* As atoll (saturating). */
VERDLES_EXPORT std::int64_t UTF8ToLong(const std::string& s, void* logger = nullptr);
/* "0x"/"0X" at position 0 reads hexadecimal, anything else decimal; empty
   or unparsable text gives 0. */
VERDLES_EXPORT long long NativeStringToLong(const std::string& s, void* logger = nullptr);
/* "0x"/"0X" reads a hexadecimal pointer value, anything else a decimal
   number narrowed to pointer width; unparsable text gives null. */
VERDLES_EXPORT void* NativeStrToPtr(const std::string& s, void* logger = nullptr);
/* "%d"; always true. */
VERDLES_EXPORT bool IntToNativeString(int n, std::string& out, void* logger = nullptr);
VERDLES_EXPORT std::string IntToNativeString(int n);
VERDLES_EXPORT std::string IntToUTF8(int n);
/* "%ld". */
VERDLES_EXPORT std::string LongToUTF8(long n);
/* "%lld"; always true. */
VERDLES_EXPORT bool LongToNativeString(long long n, std::string& out);
/* "%f" (six decimals); always true. */
VERDLES_EXPORT bool DoubleToNativeString(double d, std::string& out);
/* "%p"; always true. */
VERDLES_EXPORT bool PtrToNativeStr(const void* p, std::string& out, void* logger = nullptr);

// --- GUIDs, base64, URLs, copying, errors ------------------------------
/* A new random UUID: 36 upper-case hex digits and hyphens (8-4-4-4-12), no
   braces. True, or false (and `out` unchanged) if it cannot be stored. */
VERDLES_EXPORT bool GUIDString(std::string& out);
/* Replaces a GUID text (braces and hyphens allowed) by its compact form: the
   bytes of its hex digit pairs in base64 with "-" for "+" and "_" for "/",
   without the last two characters (22 characters for a GUID). False, with
   `guid` unchanged, when no byte results. */
VERDLES_EXPORT bool GUIDToBase64(std::string& guid, void* logger = nullptr);
/* Appends (does not clear) the padded standard base64 text of `len` bytes.
   False for null data or a length that is not positive. */
VERDLES_EXPORT bool EncodeDataInBase64(const char* data, int len, std::string& out, void* logger = nullptr);
/* Decodes `len` characters of base64, skipping bytes that cannot belong to
   it (white space, line breaks, "-", "."). On success `out` is replaced by
   the bytes. False for null text, a length that is not positive, or
   malformed groups. */
VERDLES_EXPORT bool DecodeBase64Data(const char* text, int len, std::string& out, void* logger = nullptr);
/* As above; on success `count` receives the number of bytes and, when
   `bytes` is non-null and the count positive, *bytes receives a new array of
   them, which the caller releases with delete[]. */
VERDLES_EXPORT bool DecodeBase64Data(const char* text, int len, unsigned char** bytes, int& count,
                                     void* logger = nullptr);
/* Percent-encodes (upper-case hex, byte by byte) everything except ASCII
   letters, digits and "-", ".", "_", "~". False, `s` unchanged, when `s` is
   not valid UTF-8. */
VERDLES_EXPORT bool GetURLEncodedString(std::string& s);
/* Turns "+" into a space, then %XX escapes into bytes. False, `s`
   unchanged, when `s` or the decoded bytes are not valid UTF-8. */
VERDLES_EXPORT bool GetURLDecodedString(std::string& s);
/* Copies `src` into the `dstSize`-byte `dst` like strlcpy (always
   terminated). True when all of it fitted; a cut copy is left in `dst` and
   reported false. Null pointers and sizes or lengths that are not positive
   are refused. */
VERDLES_EXPORT bool StringCopy(char* dst, int dstSize, const char* src, int srcLen, void* logger = nullptr);
/* "Error <n> <system text>"; -1 means the calling thread's errno. */
VERDLES_EXPORT std::string GetLastErrorString(int err);

// --- editing and composing ---------------------------------------------
/* Replaces every occurrence of `what`, left to right, never rescanning the
   inserted text (so "a" -> "aa" terminates). An empty `what` leaves `s`
   unchanged. */
VERDLES_EXPORT void Replace(std::string& s, const std::string& what, const std::string& with);
/* A copy of `s` with the replacements of Replace (empty if the copy cannot
   be made). Defined for char; inline, so it adds no symbol to the ABI. */
template <typename CharT>
std::basic_string<CharT> StringFindAndReplace(const std::basic_string<CharT>& s,
                                              const std::basic_string<CharT>& what,
                                              const std::basic_string<CharT>& with);
/* The char version. */
template <>
inline std::string StringFindAndReplace<char>(const std::string& s, const std::string& what,
                                              const std::string& with)
{
    try {
        std::string result(s);
        Replace(result, what, with);
        return result;
    } catch (...) {
        return std::string();
    }
}
/* Clears `parts` and fills it with the pieces of `s` between delimiters,
   empty pieces included ("a,,b" -> a, "", b; "a," -> a, ""). An empty text
   gives no pieces; an empty delimiter gives `s` as the one piece. Returns
   the number of pieces. */
VERDLES_EXPORT int SplitStrings(std::vector<std::string>& parts, const std::string& s,
                                const std::string& delimiter);
/* Appends (does not clear) the pieces of `s`: the last piece is cut at the
   first occurrence of the first delimiter of the list that it contains, and
   so on, so list order decides ("a,b;c" with ";" then "," gives "a,b", "c").
   A cut at the very end leaves the text before it as the last piece. Empty
   delimiters are ignored. Returns the number appended. */
VERDLES_EXPORT int SplitStrings(std::vector<std::string>& parts, const std::string& s,
                                const std::vector<std::string>& delimiters);
/* The parts joined with `separator` between neighbours. */
VERDLES_EXPORT std::string CombineStrings(const std::vector<std::string>& parts,
                                          const std::string& separator);
/* `s` without leading and trailing bytes that occur in `characters`. */
VERDLES_EXPORT std::string Trim(const std::string& s, const std::string& characters);
/* ASCII letters mapped; other bytes unchanged. */
VERDLES_EXPORT std::string ToLower(const std::string& s);
VERDLES_EXPORT std::string ToUpper(const std::string& s);
/* True when some character's code is 256 or more. */
VERDLES_EXPORT bool IsMultiByte(const std::wstring& s);
/* printf-style text, cut to at most kMaxFormattedLength characters. */
inline constexpr int kMaxFormattedLength = 4095;
VERDLES_EXPORT std::string StdStringFromStringWithFormat(const char* format, ...) VERDLES_PRINTF(1, 2);
/* Appends "," (for a non-empty list), then the item in single quotes with
   every "'" doubled; returns `list`. "a" then "b'c" give 'a','b''c'. */
VERDLES_EXPORT std::string& AppendQuotedString(std::string& list, const std::string& item);

// --- regular expressions (Perl syntax), gzip, versions -----------------
/* Regular expressions: a search has a budget of steps (20,000,000 plus
   128 per byte of text) and of memory for the states it may come back to
   (256 MiB); ordinary patterns stay far below both on texts of a megabyte.
   A bad pattern, or a search past its budget, is refused with a log line
   (component "StringUtils") naming the function, the pattern and why. */
/* True when `pattern` matches somewhere in `text`; false also for a
   refused pattern or search. */
VERDLES_EXPORT bool MatchRegularExpression(const std::string& pattern, const std::string& text,
                                           bool caseSensitive = true);
/* `text` with every match replaced by `replacement` read as a Perl format
   ($&, $1, $$ ...); empty for a refused pattern or search. */
VERDLES_EXPORT std::string ReplaceRegularExpression(const std::string& pattern, const std::string& text,
                                                    const std::string& replacement,
                                                    bool caseSensitive = true);
/* The most GunzipString inflates when the caller names no bound. */
constexpr std::size_t kGunzipDefaultMaxBytes = std::size_t{64} * 1024 * 1024;
/* Inflates gzip data up to the end of its (first) gzip stream, at most
   `maxOutputBytes` of output (kGunzipDefaultMaxBytes in the two-argument
   form): inflating stops as soon as the output would pass that bound.
   Empty input gives empty output. False, `out` unchanged, for corrupt
   data, data that ends before the end of the stream, or a stream that
   inflates to more than the bound. */
VERDLES_EXPORT bool GunzipString(const std::string& gzipped, std::string& out);
VERDLES_EXPORT bool GunzipString(const std::string& gzipped, std::string& out, std::size_t maxOutputBytes);
/* Sets major, minor, revision, build from the first four "."-separated
   pieces (atoi) that exist; always true. */
VERDLES_EXPORT bool GetPackageVersionFromPackageVersionString(const std::string& s, PackageVersion& v);
/* -1 when `a` is older, 1 when newer, 0 when equal. */
VERDLES_EXPORT int ComparePackageVersion(const PackageVersion& a, const PackageVersion& b);

}  // namespace StringUtils

#endif  // VERDLES_UTILS_STRINGUTILS_H
