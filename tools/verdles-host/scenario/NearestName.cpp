#include "NearestName.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace VerdlesHost {

namespace {

/* Names longer than this are not compared: the cost is their product. */
const std::size_t kLongestCompared = 256;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/* Optimal string alignment distance: edits with adjacent swaps. */
std::size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

/* Whether `name` is a shortening of `candidate` ("prefs" of "preferences"):
   the same first two letters, and every letter in order within it. */
bool shortens(const std::string& name, const std::string& candidate)
{
    if (name.size() < 3 || name.size() >= candidate.size() || name.compare(0, 2, candidate, 0, 2) != 0) {
        return false;
    }
    std::size_t at = 0;
    for (const char c : candidate) {
        at += at < name.size() && name[at] == c ? 1 : 0;
    }
    return at == name.size();
}

}  // namespace

std::string NearestName(const std::string& name, const std::vector<std::string>& candidates)
{
    if (name.empty() || name.size() > kLongestCompared) {
        return std::string();
    }
    const std::string wanted = lower(name);
    std::string best;
    std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
    for (const std::string& candidate : candidates) {
        if (candidate.size() > kLongestCompared || candidate == name) {
            continue;
        }
        const std::string known = lower(candidate);
        // A shortening of a long name counts as one edit; any other slip is
        // counted letter by letter.
        const std::size_t distance = shortens(wanted, known) ? 1 : editDistance(wanted, known);
        const std::size_t allowed = std::max<std::size_t>(1, std::max(wanted.size(), known.size()) / 3);
        if (distance <= allowed && distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates)
{
    const std::string nearest = NearestName(name, candidates);
    return nearest.empty() ? std::string() : " (did you mean '" + nearest + "'?)";
}

}  // namespace VerdlesHost
