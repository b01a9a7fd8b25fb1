// RegexPattern — a Perl-syntax pattern made safe to hand to boost.regex
// 1.74, whose compiler loops forever on a possessive repeat followed by a
// comment group and further text ("a?+(?#note)b"), and whose compile time
// grows with the square of the count of some constructs (recursions, named
// groups, back references by name, option switches).
//
//   std::string prepared;
//   if (verdles::detail::PrepareRegexPattern(pattern, prepared))
//       boost::regex expression(prepared, boost::regex::perl);
//
// Not installed: for the string utilities' own sources only.
#ifndef VERDLES_UTILS_INTERNAL_REGEXPATTERN_H
#define VERDLES_UTILS_INTERNAL_REGEXPATTERN_H

#include <cstddef>
#include <string>

namespace verdles::detail {

// Longer patterns are refused: at this length the slowest constructs
// compile in well under a second, and real patterns are far shorter.
inline constexpr std::size_t kMaxRegexPatternBytes = std::size_t{16} * 1024;

// `prepared` = `pattern` with every comment group replaced by an empty
// group, which matches the same and keeps its neighbours apart ("\1(?#)0"
// stays a back reference followed by a digit). Escapes, \Q...\E quotes,
// character classes (with [:name:] inside) and group names ("(?'n'",
// "(?<n>", "(?P<n>", "(?P=n)", "(?P>n)", "(?&n)", "\k<n>", ...) are copied
// as they are. False for a pattern longer than kMaxRegexPatternBytes, and
// for one in which a comment group that the copy left in place (where it
// read a class, a quote or a name) follows a "+" and ends before the
// pattern does: boost might take it for a comment after a possessive repeat.
bool PrepareRegexPattern(const std::string& pattern, std::string& prepared);

}  // namespace verdles::detail

#endif
