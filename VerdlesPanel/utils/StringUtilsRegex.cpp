/* StringUtilsRegex.cpp — Perl-syntax regular-expression search and
 * replacement, in bounded time whatever the pattern and the text. */

// boost.regex gives up on a search after this many states of its machine
// when it cannot see the text's length in advance, which the stepping
// iterator below arranges (about half a second of backtracking). With the
// text's length known it would allow length times the square of the
// pattern's length instead, without bound. Defined before any boost
// header; only the matcher instantiated here for that iterator uses it.
#define BOOST_REGEX_MAX_STATE_COUNT 20000000

#include <VerdlesPanel/utils/StringUtils.h>

#include <boost/iterator/iterator_adaptor.hpp>
#include <boost/regex.hpp>

#include <cstddef>
#include <iterator>
#include <string>

#include <VerdlesPanel/utils/internal/RegexPattern.h>

namespace StringUtils {

namespace {

/* Steps over the text one call may take, all its searches together: a
   fixed allowance like the per-search state bound, plus a number per byte
   of text that ordinary patterns stay far below. A replacement runs one
   search per match, each with its own state bound, so only this keeps a
   pattern that backtracks at every position from taking hours. */
constexpr std::size_t kFixedSteps = 20000000;
constexpr std::size_t kStepsPerTextByte = 128;

struct StepsExhausted {};

class StepBudget {
public:
    explicit StepBudget(std::size_t textBytes) : left_(kFixedSteps + kStepsPerTextByte * textBytes) {}
    void spend()
    {
        if (left_ == 0) {
            throw StepsExhausted{};
        }
        --left_;
    }

private:
    std::size_t left_;
};

/* A text iterator that charges every read and move to the call's budget.
   Bidirectional only, so that boost applies BOOST_REGEX_MAX_STATE_COUNT. */
class SteppingIterator : public boost::iterator_adaptor<SteppingIterator, std::string::const_iterator,
                                                        boost::use_default, std::bidirectional_iterator_tag> {
public:
    SteppingIterator() = default;
    SteppingIterator(std::string::const_iterator position, StepBudget& budget)
        : iterator_adaptor_(position), budget_(&budget)
    {}

private:
    friend class boost::iterator_core_access;
    reference dereference() const
    {
        budget_->spend();
        return *base_reference();
    }
    void increment()
    {
        budget_->spend();
        ++base_reference();
    }
    void decrement()
    {
        budget_->spend();
        --base_reference();
    }

    StepBudget* budget_ = nullptr;
};

/* False for a refused pattern; throws on one that boost cannot compile. */
bool compile(const std::string& pattern, bool caseSensitive, boost::regex& expression)
{
    std::string prepared;
    if (!verdles::detail::PrepareRegexPattern(pattern, prepared)) {
        return false;
    }
    boost::regex::flag_type flags = boost::regex::perl;
    if (!caseSensitive) {
        flags |= boost::regex::icase;
    }
    expression.assign(prepared, flags);
    return true;
}

}  // namespace

bool MatchRegularExpression(const std::string& pattern, const std::string& text, bool caseSensitive)
{
    // Bad or refused patterns, over-complex matches and allocation
    // failures all throw.
    try {
        boost::regex expression;
        if (!compile(pattern, caseSensitive, expression)) {
            return false;
        }
        StepBudget budget(text.size());
        return boost::regex_search(SteppingIterator(text.begin(), budget),
                                   SteppingIterator(text.end(), budget), expression);
    } catch (...) {
        return false;
    }
}

std::string ReplaceRegularExpression(const std::string& pattern, const std::string& text,
                                     const std::string& replacement, bool caseSensitive)
{
    try {
        boost::regex expression;
        if (!compile(pattern, caseSensitive, expression)) {
            return std::string();
        }
        StepBudget budget(text.size());
        std::string result;
        boost::regex_replace(std::back_inserter(result), SteppingIterator(text.begin(), budget),
                             SteppingIterator(text.end(), budget), expression, replacement);
        return result;
    } catch (...) {
        return std::string();
    }
}

}  // namespace StringUtils
