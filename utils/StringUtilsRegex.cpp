/* StringUtilsRegex.cpp — Perl-syntax regular-expression search and
 * replacement. */
#include <VerdlesPanel/utils/StringUtils.h>

#include <boost/regex.hpp>

namespace StringUtils {

namespace {

const std::string kEmptyGroup = "(?:)";

// boost.regex 1.74 loops forever while compiling a possessive repeat that is
// followed by a comment group and further text ("a?+(?#note)b"). A comment
// group matches nothing, so each one is replaced by an empty group, which
// means the same and also keeps its neighbours apart ("\1(?#)0" stays a
// back reference followed by a digit). Escaped characters, character
// classes and \Q...\E quotes are copied as they are.
std::string withoutCommentGroups(const std::string& pattern)
{
    std::string result;
    result.reserve(pattern.size());
    bool inClass = false;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const bool hasNext = i + 1 < pattern.size();
        if (c == '\\' && hasNext) {
            const char escaped = pattern[++i];
            result += c;
            result += escaped;
            if (escaped == 'Q' && !inClass && !quoted) {
                quoted = true;
            } else if (escaped == 'E' && quoted) {
                quoted = false;
            }
            continue;
        }
        if (quoted) {
            result += c;
        } else if (inClass) {
            inClass = c != ']';
            result += c;
        } else if (c == '[') {
            inClass = true;
            result += c;
            // A ']' right after "[" or "[^" is a member, not the end.
            if (hasNext && pattern[i + 1] == '^') {
                result += pattern[++i];
            }
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') {
                result += pattern[++i];
            }
        } else if (pattern.compare(i, 3, "(?#") == 0) {
            const std::size_t close = pattern.find(')', i + 3);
            if (close == std::string::npos) {
                result.append(pattern, i, std::string::npos);  // unterminated: runs to the end
                break;
            }
            result += kEmptyGroup;
            i = close;
        } else {
            result += c;
        }
    }
    return result;
}

boost::regex compile(const std::string& pattern, bool caseSensitive)
{
    boost::regex::flag_type flags = boost::regex::perl;
    if (!caseSensitive) {
        flags |= boost::regex::icase;
    }
    return boost::regex(withoutCommentGroups(pattern), flags);
}

}  // namespace

bool MatchRegularExpression(const std::string& pattern, const std::string& text,
                            bool caseSensitive)
{
    // Bad patterns, over-complex matches and allocation failures all throw.
    try {
        return boost::regex_search(text, compile(pattern, caseSensitive));
    } catch (...) {
        return false;
    }
}

std::string ReplaceRegularExpression(const std::string& pattern, const std::string& text,
                                     const std::string& replacement, bool caseSensitive)
{
    try {
        return boost::regex_replace(text, compile(pattern, caseSensitive), replacement);
    } catch (...) {
        return std::string();
    }
}

}  // namespace StringUtils
