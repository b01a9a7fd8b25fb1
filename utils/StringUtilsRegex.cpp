/* StringUtilsRegex.cpp — Perl-syntax regular-expression search and
 * replacement. */
#include "utils/StringUtils.h"

#include <boost/regex.hpp>

namespace StringUtils {

namespace {

boost::regex compile(const std::string& pattern, bool caseSensitive)
{
    boost::regex::flag_type flags = boost::regex::perl;
    if (!caseSensitive) {
        flags |= boost::regex::icase;
    }
    return boost::regex(pattern, flags);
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
