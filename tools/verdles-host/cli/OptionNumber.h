// OptionNumber.h — the numbers the command line takes, each with its range:
// decimal only (no sign but a minus, no hexadecimal or octal, no "inf" or
// "nan"), whole where a fraction makes no sense, and within limits the tool
// can apply without overflow.
//
//   double seconds = 0;
//   std::string why;
//   ParseOptionNumber("1e10", kSecondsRange, seconds, why);
//   // false; why == "\"1e10\" is not a number of seconds from 0.001 to 86400"
#ifndef VERDLES_TOOLS_VERDLESHOST_CLI_OPTIONNUMBER_H
#define VERDLES_TOOLS_VERDLESHOST_CLI_OPTIONNUMBER_H

#include <string>

namespace VerdlesHost {

struct OptionRange {
    double least;
    double most;
    bool whole;        // no fraction, no exponent
    const char* unit;  // "seconds", "MiB", or empty
};

/* Wall and CPU time: a day at most, so that a check's multiple of it still
   counts in milliseconds without overflow. */
constexpr OptionRange kSecondsRange{0.001, 86400, false, "seconds"};
/* Resident memory and output: 1 TiB at most. */
constexpr OptionRange kMemoryRange{1, 1024.0 * 1024.0, true, "MiB"};
/* Address space: the 128 TiB a 64-bit process can map at most. */
constexpr OptionRange kAddressSpaceRange{1, 128.0 * 1024.0 * 1024.0, true, "MiB"};
constexpr OptionRange kSeedRange{0, 2147483647.0, true, ""};
constexpr OptionRange kJobsRange{1, 1024, true, ""};

/* "a whole number of MiB from 1 to 1048576". */
std::string DescribeOptionRange(const OptionRange& range);

/* Reads `text` as a number in `range`. False with why, naming the text and
   the range. */
bool ParseOptionNumber(const std::string& text, const OptionRange& range, double& value, std::string& why);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_CLI_OPTIONNUMBER_H
