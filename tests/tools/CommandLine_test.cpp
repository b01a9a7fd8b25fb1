// The tool's command line read in this process: what each form of a value
// gives, the one-line usage errors, and the help and man page in step with
// the options.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/verdles-host/cli/CommandLine.h"
#include "tools/verdles-host/cli/OptionNumber.h"
#include "tools/verdles-host/scenario/NearestName.h"

namespace {

using VerdlesHost::Invocation;
using VerdlesHost::Mode;

// What one command line gave: the parsed invocation and the text written to each of the two output
// streams.
struct Parsed {
    Invocation invocation;
    std::string out;
    std::string err;
};

// Splits the line at white space only. Quotes have no special meaning, so an argument in these
// tests can't contain a space, and an empty value can only be written in the form "--diagram=".
Parsed parse(const std::string& line)
{
    std::vector<std::string> words = {"verdles-host"};
    std::istringstream split(line);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    // The pointers refer into the strings of words, so that list has to be complete before the
    // first one is taken. No null pointer ends the array; the parser has to go by the count.
    std::vector<const char*> argv;
    argv.reserve(words.size());
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    Parsed parsed;
    parsed.invocation = VerdlesHost::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

// Gives an empty string when the file can't be opened, so callers must check for that themselves.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CommandLine, EveryModeTakesItsOptionsInEitherFormAndInAnyOrder)
{
    // Flags stand before and after the plug-in, and values are given both with '=' and as the next
    // word, so no option depends on its place or form.
    const Parsed session = parse("--verbose p.so --timeout=2.5 --memory-limit 100 --faults=7 --diagram d.svg "
                                 "--in-process --scenario s.xml");
    ASSERT_EQ(session.invocation.mode, Mode::Session) << session.err;
    const VerdlesHost::SessionArguments& s = session.invocation.session;
    EXPECT_EQ(s.selection.plugin, "p.so");
    EXPECT_EQ(s.selection.scenario, "s.xml");
    EXPECT_TRUE(s.verbose);
    EXPECT_TRUE(s.inProcess);
    EXPECT_EQ(s.limits.timeoutSeconds, 2.5);
    EXPECT_EQ(s.limits.memoryMiB, 100u);
    EXPECT_EQ(s.faultSeed, 7);
    EXPECT_EQ(s.diagram.front(), '/');  // absolute before any plug-in can change directory
    EXPECT_NE(s.diagram.find("/d.svg"), std::string::npos);

    // "--check" may be repeated and its names are collected in order, unlike "--timeout", which is
    // an error when given twice.
    const Parsed validate =
        parse("validate --check exports -j3 p.so --check=session-passes --skip record-versions --json");
    ASSERT_EQ(validate.invocation.mode, Mode::Validate) << validate.err;
    const VerdlesHost::ValidateArguments& v = validate.invocation.validate;
    EXPECT_EQ(v.selection.plugin, "p.so");  // not taken as a second check name
    EXPECT_EQ(v.checks, (std::vector<std::string>{"exports", "session-passes"}));
    EXPECT_EQ(v.skips, std::vector<std::string>{"record-versions"});
    EXPECT_EQ(v.jobs, 3u);
    EXPECT_TRUE(v.json);
    // With "-j3" above and "-j 2" below, this covers the attached, the separate and the long form
    // of the same option.
    EXPECT_EQ(parse("validate p.so --jobs=12").invocation.validate.jobs, 12u);
    EXPECT_EQ(parse("validate p.so -j 2 --cpu-limit 0.5").invocation.validate.limits.cpuSeconds, 0.5);
    // Listing the checks needs no plug-in, whereas "validate" alone is a usage error.
    EXPECT_EQ(parse("validate --list").invocation.mode, Mode::Validate);

    // The first plain argument is the recording and the second the plug-in, even with an option
    // standing between them.
    const Parsed compare = parse("compare r.jsonl --json p.so --output-limit=3");
    ASSERT_EQ(compare.invocation.mode, Mode::Compare) << compare.err;
    EXPECT_EQ(compare.invocation.compare.recording, "r.jsonl");
    EXPECT_EQ(compare.invocation.compare.plugin, "p.so");
    EXPECT_EQ(compare.invocation.compare.limits.outputMiB, 3u);
}

TEST(CommandLine, AUsageErrorIsOneLineNamingTheFaultAndPointingToHelp)
{
    // Each "says" is the beginning of the message after the program's name, not all of it. A
    // negative number after an option is read as its value and then refused by range, not taken
    // for another option. The short "-j" is reported under its long name, "--jobs".
    const struct {
        const char* line;
        const char* says;
        const char* help;  // the help pointed to
    } cases[] = {
        {"p.so --timeout 1e10", "--timeout: \"1e10\" is not a number of seconds from 0.001 to 86400", ""},
        {"p.so --timeout=0", "--timeout: \"0\" is not a number of seconds from 0.001", ""},
        {"p.so --timeout -1", "--timeout: \"-1\" is not", ""},
        {"p.so --timeout inf", "--timeout: \"inf\" is not", ""},
        {"p.so --cpu-limit 1e400", "--cpu-limit: \"1e400\" is not", ""},
        {"p.so --memory-limit 1e30",
         "--memory-limit: \"1e30\" is not a whole number of MiB from 1 to 1048576", ""},
        {"p.so --memory-limit 0.5", "--memory-limit: \"0.5\" is not a whole number", ""},
        {"p.so --memory-limit=0", "--memory-limit: \"0\" is not a whole number", ""},
        {"p.so --address-space-limit 0x100", "--address-space-limit: \"0x100\" is not a whole number", ""},
        {"p.so --output-limit 99999999999999999999", "--output-limit: \"99999999999999999999\" is not", ""},
        {"p.so --faults -3", "--faults: \"-3\" is not a whole number from 0 to 2147483647", ""},
        {"p.so --faults 2147483648", "--faults: \"2147483648\" is not", ""},
        {"validate p.so -j0", "--jobs: \"0\" is not a whole number from 1 to 1024", " validate"},
        {"validate p.so -j 1.5", "--jobs: \"1.5\" is not a whole number", " validate"},
        {"p.so --timeout", "--timeout needs a value", ""},
        {"p.so --timeout 1 --timeout 2", "--timeout is given more than once", ""},
        {"p.so --diagram= x.svg", "--diagram needs a value that is not empty", ""},
        {"p.so --timout 3", "unknown option \"--timout\" for a session (did you mean '--timeout'?)", ""},
        {"validate p.so --verbose", "unknown option \"--verbose\" for validate", " validate"},
        {"validate p.so --chek exports", "unknown option \"--chek\" for validate (did you mean '--check'?)",
         " validate"},
        {"validate p.so --check sesion-passes",
         "--check: no check is named \"sesion-passes\" (did you mean 'session-passes'?)", " validate"},
        {"validate p.so --skip nothing-like-it",
         "--skip: no check is named \"nothing-like-it\"; validate --list", " validate"},
        {"validate p.so --check exports --skip exports", "\"exports\" is given to both --check and --skip",
         " validate"},
        {"validate", "validate needs the plug-in to check", " validate"},
        {"validate p.so q.so", "unexpected argument \"q.so\"", " validate"},
        {"--verbose validate p.so", "--verbose is given before \"validate\"; it goes after it", " validate"},
        {"p.so validate", "\"p.so\" is given before \"validate\"", " validate"},
        {"compare", "FILE.jsonl is missing", " compare"},
        {"compare r.jsonl p.so q.so", "unexpected argument \"q.so\"", " compare"},
        {"p.so --scenario s.xml --applet-id X", "--scenario excludes --applet-id", ""},
        {"--version validate", "--version is not an option of validate", " validate"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.line);
        EXPECT_EQ(parsed.invocation.mode, Mode::Exit) << c.line;
        EXPECT_EQ(parsed.invocation.exitStatus, 2) << c.line;
        EXPECT_EQ(parsed.out, "") << c.line;
        // For a validate error this gives " (see verdles-host validate --help)"; for a session the
        // middle part is empty.
        const std::string tail = std::string(" (see verdles-host") + c.help + " --help)\n";
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(parsed.err.rfind("verdles-host: " + std::string(c.says), 0), 0u) << c.line << "\n"
                                                                                   << parsed.err;
        // The first newline is also the last character, so the message is a single finished line.
        EXPECT_EQ(parsed.err.find('\n'), parsed.err.size() - 1) << c.line << "\n" << parsed.err;
        // The length is tested first because the subtraction would wrap around for a message
        // shorter than the tail, and substr would throw instead of the check failing.
        EXPECT_EQ(parsed.err.size() >= tail.size() ? parsed.err.substr(parsed.err.size() - tail.size()) : "",
                  tail)
            << c.line;
    }
}

TEST(CommandLine, HelpVersionAndTheDefaultScenarioGoToStandardOutput)
{
    // Each of these is complete without a plug-in, and each ends the tool with status 0 and
    // nothing on the error stream.
    for (const char* line :
         {"--help", "-h", "validate --help", "compare -h", "--version", "--print-default-scenario"}) {
        const Parsed parsed = parse(line);
        EXPECT_EQ(parsed.invocation.mode, Mode::Exit) << line;
        EXPECT_EQ(parsed.invocation.exitStatus, 0) << line;
        EXPECT_EQ(parsed.err, "") << line;
        EXPECT_FALSE(parsed.out.empty()) << line;
    }
    EXPECT_EQ(parse("--version").out, "verdles-host " VERDLES_VERSION "\n");
    EXPECT_EQ(parse("--print-default-scenario").out.rfind("<?xml", 0), 0u);
    EXPECT_EQ(parse("--help").out.rfind("usage: verdles-host [PLUGIN.so]", 0), 0u);
    EXPECT_EQ(parse("validate --help").out.rfind("usage: verdles-host validate PLUGIN.so", 0), 0u);
    // The line break before and the space after mean that the name must begin a line of its own,
    // as in a list, not just occur in the text.
    EXPECT_NE(parse("validate --help").out.find("\nsession-passes "), std::string::npos);  // the checks
}

/* The options --help shows, per mode. */
std::set<std::string> optionsInHelp(const std::string& mode)
{
    const std::string help = parse(mode + " --help").out;
    std::set<std::string> options;
    // Matches an option only where it begins an indented help line, such as "-j,--jobs" after two
    // spaces. Options mentioned within a description are not picked up.
    const std::regex option("\n  (-[a-z],)?(--[a-z][a-z-]*)");
    for (auto at = std::sregex_iterator(help.begin(), help.end(), option); at != std::sregex_iterator();
         ++at) {
        options.insert((*at)[2]);
        if ((*at)[1].matched) {
            // The first group includes the comma, so "-j," is cut down to "-j".
            options.insert((*at)[1].str().substr(0, 2));
        }
    }
    return options;
}

TEST(CommandLine, EveryOptionOfEveryModeIsInTheReadmeAndTheManPage)
{
    const std::string readme = readFile(VERDLES_SOURCE_DIR "/README.md");
    // The man page source writes its hyphens as a backslash and a hyphen. They are turned into
    // plain hyphens first, or no option name would be found in it.
    const std::string man =
        std::regex_replace(readFile(VERDLES_SOURCE_DIR "/docs/verdles-host.1.in"), std::regex("\\\\-"), "-");
    // An unreadable file comes back empty, and stopping here reports that once instead of failing
    // for each option.
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(man.empty());
    std::size_t seen = 0;
    // The empty mode is the session, whose help is asked for without a subcommand.
    for (const std::string mode : {"", "validate", "compare"}) {
        for (const std::string& option : optionsInHelp(mode)) {
            // Neither spelling of the help option is required in the documents.
            if (option == "-h" || option == "--help") {
                continue;
            }
            ++seen;
            // The characters on either side must not be lowercase letters or hyphens. So "-j" is
            // not found inside "--json", and "--check" is not found inside a longer option name.
            // Option names hold only letters and hyphens, so they need no escaping in the pattern.
            const std::regex named("(^|[^a-z-])" + option + "([^a-z-]|$)");
            EXPECT_TRUE(std::regex_search(readme, named)) << option << " (" << mode << ") not in the README";
            EXPECT_TRUE(std::regex_search(man, named)) << option << " (" << mode << ") not in the man page";
        }
    }
    // If the help's layout changed and the pattern matched nothing, the loops would pass without
    // checking anything. An option that two modes share is counted twice.
    EXPECT_GT(seen, 20u);
}

TEST(OptionNumber, DecimalNumbersWithinTheirRangeOnly)
{
    // Both ends of the seconds range are accepted, 0.001 and 86400, and values just outside are
    // refused. A decimal point needs digits on both sides. The same "1e3" is 1000 as seconds but
    // refused as memory, where only plain digits count.
    const struct {
        const char* text;
        const VerdlesHost::OptionRange& range;
        bool accepted;
        double value;
    } cases[] = {
        {"10", VerdlesHost::kSecondsRange, true, 10},
        {"0.25", VerdlesHost::kSecondsRange, true, 0.25},
        {"1e3", VerdlesHost::kSecondsRange, true, 1000},
        {"86400", VerdlesHost::kSecondsRange, true, 86400},
        {"0.001", VerdlesHost::kSecondsRange, true, 0.001},
        {"86400.5", VerdlesHost::kSecondsRange, false, 0},
        {"0.0009", VerdlesHost::kSecondsRange, false, 0},
        {"", VerdlesHost::kSecondsRange, false, 0},
        {"+5", VerdlesHost::kSecondsRange, false, 0},
        {".5", VerdlesHost::kSecondsRange, false, 0},
        {"5.", VerdlesHost::kSecondsRange, false, 0},
        {"5s", VerdlesHost::kSecondsRange, false, 0},
        {" 5", VerdlesHost::kSecondsRange, false, 0},
        {"nan", VerdlesHost::kSecondsRange, false, 0},
        {"1e", VerdlesHost::kSecondsRange, false, 0},
        {"2048", VerdlesHost::kMemoryRange, true, 2048},
        {"007", VerdlesHost::kMemoryRange, true, 7},  // decimal, not octal
        {"1048577", VerdlesHost::kMemoryRange, false, 0},
        {"1e3", VerdlesHost::kMemoryRange, false, 0},
        {"-1", VerdlesHost::kMemoryRange, false, 0},
        {"134217728", VerdlesHost::kAddressSpaceRange, true, 134217728},
        {"0", VerdlesHost::kSeedRange, true, 0},
        {"2147483647", VerdlesHost::kSeedRange, true, 2147483647},
    };
    for (const auto& c : cases) {
        // No accepted value is -1, so finding it unchanged after a refusal shows that the output
        // was not written.
        double value = -1;
        std::string why;
        EXPECT_EQ(VerdlesHost::ParseOptionNumber(c.text, c.range, value, why), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            // The reason names the text and the range but not the option; in the usage errors
            // above, the option's name stands in front of this wording.
            EXPECT_EQ(why,
                      "\"" + std::string(c.text) + "\" is not " + VerdlesHost::DescribeOptionRange(c.range));
            EXPECT_EQ(value, -1) << c.text;
        }
    }
}

TEST(NearestName, ASlipNamesTheNameMeantAndAnythingElseNothing)
{
    const std::vector<std::string> services = {"core",        "container", "localization",
                                               "preferences", "ui",        "process"};
    // Slips include swapped letters, a dropped letter, a wrong case and a shortened word. A single
    // "u" is still enough for "ui", but "xy", just as short, matches nothing, and neither does an
    // empty name.
    const struct {
        const char* given;
        const char* meant;
    } cases[] = {
        {"prefs", "preferences"},
        {"preferneces", "preferences"},
        {"Core", "core"},
        {"contaner", "container"},
        {"localisation", "localization"},
        {"proces", "process"},
        {"banana", ""},
        {"u", "ui"},
        {"xy", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VerdlesHost::NearestName(c.given, services), c.meant) << c.given;
    }
    // The hint brings its own leading space and brackets, so it can be appended to a message as it
    // is, and it is empty when there is nothing to suggest.
    EXPECT_EQ(VerdlesHost::DidYouMean("prefs", services), " (did you mean 'preferences'?)");
    EXPECT_EQ(VerdlesHost::DidYouMean("core", services), "");  // a valid name needs no suggestion
}

}  // namespace
