/*
 * Turns the text of a numeric option into a double in two stages: a strict syntax check, then
 * std::from_chars and the range test. The syntax check comes first because from_chars alone would
 * also take "inf" and "nan". A refusal at either stage gives the same message, built from the
 * range itself.
 */
#include "OptionNumber.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace VerdlesHost {

namespace {

std::string shown(double value)
{
    // Twelve digits keep the largest limits whole: 134217728 would print as 1.34218e+08 at the
    // stream's default of six.
    std::ostringstream text;
    text.precision(12);
    text << value;
    return text.str();
}

bool digitsAt(const std::string& text, std::size_t& at)
{
    // Moves `at` past the digits and fails if there were none, which is how "5." and "1e" are
    // refused.
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
    }
    return at > start;
}

/* -?digits(.digits)?([eE][+-]?digits)?, the fraction and exponent only
   when the range allows a fraction. */
bool decimalSyntax(const std::string& text, bool whole)
{
    std::size_t at = 0;
    if (!whole && at < text.size() && text[at] == '-') {
        ++at;
    }
    if (!digitsAt(text, at)) {
        return false;
    }
    if (!whole && at < text.size() && text[at] == '.') {
        ++at;
        if (!digitsAt(text, at)) {
            return false;
        }
    }
    if (!whole && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (!digitsAt(text, at)) {
            return false;
        }
    }
    return at == text.size();
}

}  // namespace

std::string DescribeOptionRange(const OptionRange& range)
{
    std::string text = range.whole ? "a whole number" : "a number";
    if (range.unit[0] != '\0') {
        text += std::string(" of ") + range.unit;
    }
    return text + " from " + shown(range.least) + " to " + shown(range.most);
}

bool ParseOptionNumber(const std::string& text, const OptionRange& range, double& value, std::string& why)
{
    double parsed = 0;
    bool readable = decimalSyntax(text, range.whole);
    if (readable) {
        const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // Out of the double's range reads as infinity or zero: out of ours too.
        readable = result.ptr == text.data() + text.size() &&
                   (result.ec == std::errc() || result.ec == std::errc::result_out_of_range);
        // from_chars leaves `parsed` at 0 on this result, and 0 lies inside a range such as
        // kSeedRange. Infinity makes the test below refuse it.
        if (result.ec == std::errc::result_out_of_range) {
            parsed = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        }
    }
    if (!readable || !std::isfinite(parsed) || parsed < range.least || parsed > range.most) {
        why = "\"" + text + "\" is not " + DescribeOptionRange(range);
        return false;
    }
    // Written only on success, so a refused text leaves the caller's value as it was.
    value = parsed;
    return true;
}

}  // namespace VerdlesHost
