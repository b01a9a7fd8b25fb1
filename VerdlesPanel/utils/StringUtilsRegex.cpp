/* StringUtilsRegex.cpp — Perl-syntax regular-expression search and
 * replacement, in bounded time whatever the pattern and the text. */

// boost.regex gives up on a search after this many states of its machine
// when it cannot see the text's length in advance, which the stepping
// iterator below arranges (about half a second of backtracking). With the
// text's length known it would allow length times the square of the
// pattern's length instead, without bound. Defined before any boost
// header; only the matcher instantiated here for that iterator uses it.
#define BOOST_REGEX_MAX_STATE_COUNT 20000000
// The memory one search may take for the states it may come back to, in
// blocks of 4 KiB (256 MiB): ordinary patterns over a megabyte of text
// keep about a hundred bytes per byte (boost's default of 4 MiB refuses
// "(a|b)*c" at 40 KB).
#define BOOST_REGEX_MAX_BLOCKS 65536

#include <VerdlesPanel/utils/StringUtils.h>

#include <boost/iterator/iterator_adaptor.hpp>
#include <boost/regex.hpp>

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>

#include <VerdlesPanel/utils/internal/LogForwarding.h>
#include <VerdlesPanel/utils/internal/RegexPattern.h>

namespace StringUtils {

namespace {

constexpr const char* kComponent = "StringUtils";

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

/* Throws for a refused pattern or one that boost cannot compile. */
void compile(const std::string& pattern, bool caseSensitive, boost::regex& expression)
{
    std::string prepared;
    if (!verdles::detail::PrepareRegexPattern(pattern, prepared)) {
        throw std::invalid_argument("pattern not accepted");
    }
    boost::regex::flag_type flags = boost::regex::perl;
    if (!caseSensitive) {
        flags |= boost::regex::icase;
    }
    expression.assign(prepared, flags);
}

/* Runs `search` with a step budget for `text`. A failure of any kind (a
   bad pattern, a search past its steps or its memory, no memory at all)
   gives `failed` and a log line naming `caller`: a refusal is never a
   silent "no match". */
template <typename Result, typename Search>
Result searchOrRefuse(const char* caller, const std::string& pattern, const std::string& text,
                      bool caseSensitive, Result failed, Search search)
{
    std::string why = "unknown failure";
    try {
        boost::regex expression;
        compile(pattern, caseSensitive, expression);
        StepBudget budget(text.size());
        return search(expression, SteppingIterator(text.begin(), budget),
                      SteppingIterator(text.end(), budget));
    } catch (const StepsExhausted&) {
        why = "the search took more steps than its budget";
    } catch (const std::exception& e) {
        try {
            why = e.what();
        } catch (...) {
        }
    } catch (...) {
    }
    PELIX_UTILS_LOG(nullptr, kHostLogError, kComponent, "%s refused pattern \"%.100s\" on %zu bytes: %s",
                    caller, pattern.c_str(), text.size(), why.c_str());
    return failed;
}

}  // namespace

bool MatchRegularExpression(const std::string& pattern, const std::string& text, bool caseSensitive)
{
    return searchOrRefuse("MatchRegularExpression", pattern, text, caseSensitive, false,
                          [](const boost::regex& expression, SteppingIterator begin, SteppingIterator end) {
                              return boost::regex_search(begin, end, expression);
                          });
}

std::string ReplaceRegularExpression(const std::string& pattern, const std::string& text,
                                     const std::string& replacement, bool caseSensitive)
{
    return searchOrRefuse("ReplaceRegularExpression", pattern, text, caseSensitive, std::string(),
                          [&](const boost::regex& expression, SteppingIterator begin, SteppingIterator end) {
                              std::string result;
                              boost::regex_replace(std::back_inserter(result), begin, end, expression,
                                                   replacement);
                              return result;
                          });
}

}  // namespace StringUtils
