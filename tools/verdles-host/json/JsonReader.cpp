/*
 * Parses JSON text into a tree of JsonValue by recursive descent and offers typed lookups on the
 * result. ParseJson resets the target and runs a one-use Reader, whose methods share a position,
 * at, and a message, problem. parse looks at the first character and picks the method for that
 * kind of value; objects and arrays call parse again with a greater depth. A false return goes
 * straight up to document, which builds the error from the position and message left behind. The
 * lookups never fail: a missing or mistyped member gives a fallback, false or an empty list.
 */
#include "JsonReader.h"

#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace VerdlesHost {

namespace {

// Bounds the recursion and with it the stack that hostile or broken input can use. The outermost
// value has depth 0, so 65 arrays can be nested, and a value inside the innermost one, at depth
// 65, is refused.
const int kMaxDepth = 64;

// The parsing methods share a convention: at stands on the first byte to read, and moves past what
// was accepted. After a false return the position is not restored, because it serves as the place
// of the error.
class Reader {
public:
    explicit Reader(const std::string& textIn) : text(textIn) {}

    bool document(JsonValue& value, std::string& error)
    {
        // The comma operator skips trailing space before the end is tested, so "1 " passes and "1
        // 2" fails. In the second case no method has set problem, and the error names just the
        // byte.
        if (!parse(value, 0) || (skipSpace(), at != text.size())) {
            error = "invalid JSON at byte " + std::to_string(at) + (problem.empty() ? "" : ": " + problem);
            return false;
        }
        return true;
    }

private:
    void skipSpace()
    {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            ++at;
        }
    }

    bool literal(const char* word)
    {
        // Matches a prefix and does not look at what follows: "trueish" passes here and fails
        // later, when the caller finds "ish" where a separator or the end should be.
        const std::string expected(word);
        if (text.compare(at, expected.size(), expected) != 0) {
            return false;
        }
        at += expected.size();
        return true;
    }

    bool parse(JsonValue& value, int depth)
    {
        if (depth > kMaxDepth) {
            problem = "nested too deeply";
            return false;
        }
        skipSpace();
        if (at >= text.size()) {
            problem = "unexpected end";
            return false;
        }
        const char c = text[at];
        if (c == '{') {
            return object(value, depth);
        }
        if (c == '[') {
            return array(value, depth);
        }
        if (c == '"') {
            value.type = JsonValue::Type::String;
            return string(value.string);
        }
        if (literal("true") || literal("false")) {
            value.type = JsonValue::Type::Bool;
            // literal has already moved at, so the character saved before the match tells true
            // from false.
            value.boolean = c == 't';
            return true;
        }
        if (literal("null")) {
            value.type = JsonValue::Type::Null;
            return true;
        }
        // Whatever starts no other kind of value lands here, so a stray character is reported as
        // "expected a value".
        return numberValue(value);
    }

    bool object(JsonValue& value, int depth)
    {
        // Names must be unique: a reader of a duplicated key could not tell
        // which of the two values is meant.
        std::unordered_set<std::string> names;
        value.type = JsonValue::Type::Object;
        ++at;
        skipSpace();
        if (at < text.size() && text[at] == '}') {
            ++at;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string key;
            // A failure inside string leaves its own message in problem; the next line replaces it
            // with the one about member names.
            if (at >= text.size() || text[at] != '"' || !string(key)) {
                problem = "expected a member name";
                return false;
            }
            skipSpace();
            if (at >= text.size() || text[at++] != ':') {
                problem = "expected ':'";
                return false;
            }
            if (!names.insert(key).second) {
                problem = "the member name \"" + key + "\" twice";
                return false;
            }
            // The member is stored before its value is parsed, so the value is built in place. The
            // reference to back() stays valid during the recursion because nested calls grow the
            // vectors of the new value, not this one. If parsing fails, the half-filled member
            // remains.
            value.members.emplace_back(std::move(key), JsonValue());
            if (!parse(value.members.back().second, depth + 1)) {
                return false;
            }
            skipSpace();
            // After a comma the loop insists on another name, so {"a":1,} is refused.
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == '}') {
                ++at;
                return true;
            }
            problem = "expected ',' or '}'";
            return false;
        }
    }

    bool array(JsonValue& value, int depth)
    {
        value.type = JsonValue::Type::Array;
        ++at;
        skipSpace();
        if (at < text.size() && text[at] == ']') {
            ++at;
            return true;
        }
        for (;;) {
            // The item is added before it is parsed. With [1,] the second pass meets ']' where a
            // value must start and fails, so a trailing comma is refused here too.
            value.items.emplace_back();
            if (!parse(value.items.back(), depth + 1)) {
                return false;
            }
            skipSpace();
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == ']') {
                ++at;
                return true;
            }
            problem = "expected ',' or ']'";
            return false;
        }
    }

    bool hex4(unsigned& code)
    {
        // Checked up front, so the loop below can read four characters without testing for the end
        // each time.
        if (at + 4 > text.size()) {
            return false;
        }
        code = 0;
        for (int digit = 0; digit < 4; ++digit) {
            const char c = text[at++];
            code <<= 4;
            if (c >= '0' && c <= '9') {
                code |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    static void appendUtf8(std::string& out, unsigned code)
    {
        // The length follows from the size of the code point, with six bits in each continuation
        // byte. U+20AC takes three bytes: 0x20AC >> 12 is 2, giving E2; the middle six bits are
        // 0x02, giving 82; the low six are 0x2C, giving AC.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool escape(std::string& out)
    {
        // string has stepped over the backslash and made sure that one more character exists.
        const char c = text[at++];
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': {
            unsigned code = 0;
            if (!hex4(code)) {
                return false;
            }
            if (code >= 0xD800 && code < 0xDC00 && text.compare(at, 2, "\\u") == 0) {
                at += 2;
                unsigned low = 0;
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                    return false;
                }
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC80 && code <= 0xDCFF) {
                out += static_cast<char>(code - 0xDC00);  // a byte JsonBytes kept
                return true;
            } else if (code >= 0xD800 && code <= 0xDFFF) {
                code = 0xFFFD;  // any other lone surrogate
            }
            appendUtf8(out, code);
            return true;
        }
        default: return false;
        }
    }

    // Appends the decoded text to out, so the caller passes an empty string. Bytes of 0x80 and
    // above are copied without a UTF-8 check.
    bool string(std::string& out)
    {
        ++at;  // the opening quote
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                ++at;
                return true;
            }
            // The cast matters where char is signed: a byte such as 0xC3 would be negative there
            // and count as a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                problem = "a control character in a string";
                return false;
            }
            if (c == '\\') {
                ++at;
                if (at >= text.size() || !escape(out)) {
                    problem = "a bad escape";
                    return false;
                }
                continue;
            }
            // The character at this position has passed the tests above, so the run holds at least
            // one byte and the loop advances.
            std::size_t end = at;
            while (end < text.size() && text[end] != '"' && text[end] != '\\' &&
                   static_cast<unsigned char>(text[end]) >= 0x20) {
                ++end;
            }
            out.append(text, at, end - at);
            at = end;
        }
        problem = "an unterminated string";
        return false;
    }

    bool digitAt(std::size_t index) const
    {
        return index < text.size() && text[index] >= '0' && text[index] <= '9';
    }

    /* Skips one or more digits; false when there is none. */
    bool digits()
    {
        if (!digitAt(at)) {
            return false;
        }
        while (digitAt(at)) {
            ++at;
        }
        return true;
    }

    /* number = [ "-" ] ( "0" / digit1-9 *digit ) [ "." 1*digit ] [ ("e" / "E") [ "+" / "-" ] 1*digit ] */
    bool numberValue(JsonValue& value)
    {
        const std::size_t start = at;
        if (at < text.size() && text[at] == '-') {
            ++at;
        }
        // A leading zero is taken alone and further digits are left unread. For "01" the position
        // then stands on '1', which the check near the end reports as a leading zero.
        if (at < text.size() && text[at] == '0') {
            ++at;
        } else if (!digits()) {
            problem = "expected a value";
            return false;
        }
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (!digits()) {
                problem = "a fraction needs a digit after '.'";
                return false;
            }
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
                ++at;
            }
            if (!digits()) {
                problem = "an exponent needs a digit";
                return false;
            }
        }
        // digits() reads as far as it can, so a digit can be left over here just when a lone zero
        // was followed directly by one.
        if (digitAt(at)) {
            problem = "a number with a leading zero";
            return false;
        }
        // The text is a valid number now: strtod reads all of it (a number
        // beyond the range of a double becomes an infinity).
        value.number = std::strtod(text.substr(start, at - start).c_str(), nullptr);
        value.type = JsonValue::Type::Number;
        return true;
    }

    // A reference, not a copy: the text must outlive the Reader.
    const std::string& text;
    std::size_t at = 0;
    // Stays empty until a method has something more exact to say than the position.
    std::string problem;
};

}  // namespace

const JsonValue* JsonValue::find(const std::string& key) const
{
    // A linear search that returns the first match; in a parsed object names are unique. For a
    // value that is not an object, ParseJson leaves members empty, so the result is null and the
    // shortcuts below fall back. The pointer refers into this value and lasts as long as its
    // members are unchanged.
    for (const auto& member : members) {
        if (member.first == key) {
            return &member.second;
        }
    }
    return nullptr;
}

std::string JsonValue::text(const std::string& key, const std::string& fallback) const
{
    const JsonValue* value = find(key);
    return value != nullptr && value->type == Type::String ? value->string : fallback;
}

// Works on the stored double, so 1e3 and 1000.0 both give 1000, and a whole number beyond 2^53 has
// the value it was rounded to in parsing.
long long JsonValue::asInteger(long long fallback) const
{
    // Only a whole number that a long long holds converts; any other value
    // (a fraction, an infinity, 2^63 and beyond) is mistyped.
    if (type != Type::Number || number != std::trunc(number) ||
        !(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        return fallback;
    }
    return static_cast<long long>(number);
}

long long JsonValue::integer(const std::string& key, long long fallback) const
{
    const JsonValue* value = find(key);
    return value != nullptr ? value->asInteger(fallback) : fallback;
}

bool JsonValue::flag(const std::string& key, bool fallback) const
{
    const JsonValue* value = find(key);
    // Types are not converted: a number 1 or the text "true" gives the fallback.
    return value != nullptr && value->type == Type::Bool ? value->boolean : fallback;
}

bool JsonValue::isNull(const std::string& key) const
{
    const JsonValue* value = find(key);
    // True just for a member that is present and null; a missing member gives false, so the two
    // can be told apart.
    return value != nullptr && value->type == Type::Null;
}

std::vector<std::string> JsonValue::texts(const std::string& key) const
{
    std::vector<std::string> list;
    const JsonValue* value = find(key);
    if (value != nullptr && value->type == Type::Array) {
        for (const JsonValue& item : value->items) {
            // Items of another type are skipped, so the list can be shorter than the array and its
            // positions need not match.
            if (item.type == Type::String) {
                list.push_back(item.string);
            }
        }
    }
    return list;
}

bool ParseJson(const std::string& text, JsonValue& value, std::string& error)
{
    // Clears what an earlier parse left, since the Reader appends to members, items and strings.
    // After a failure value may hold a partial tree. error is written on failure alone and keeps
    // its old content on success.
    value = JsonValue();
    return Reader(text).document(value, error);
}

}  // namespace VerdlesHost
