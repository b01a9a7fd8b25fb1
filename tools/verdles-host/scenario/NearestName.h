// NearestName.h — the valid name nearest to a misspelt one, for messages
// that say what was meant: no target "prefs" (did you mean 'preferences'?).
//
//   NearestName("prefs", {"core", "preferences", "ui"});   // "preferences"
//   DidYouMean("prefs", {"core", "preferences", "ui"});    // " (did you mean 'preferences'?)"
#ifndef VERDLES_TOOLS_VERDLESHOST_SCENARIO_NEARESTNAME_H
#define VERDLES_TOOLS_VERDLESHOST_SCENARIO_NEARESTNAME_H

#include <string>
#include <vector>

namespace VerdlesHost {

/* The candidate with the fewest edits (insertions, deletions, changes and
   swaps of two neighbours, letter case ignored) from `name`, a shortening
   counting as one ("prefs": same first letters, the rest in order); empty
   when none is near enough to be a likely slip (at most a third of the
   longer name's letters edited). The first of equally near ones wins. */
std::string NearestName(const std::string& name, const std::vector<std::string>& candidates);

/* " (did you mean 'X'?)" for the nearest candidate, or empty. */
std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SCENARIO_NEARESTNAME_H
