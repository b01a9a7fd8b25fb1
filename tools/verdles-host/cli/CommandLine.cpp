/*
 * Turns argv into an Invocation that names the mode to run and its arguments, or ends with output
 * and an exit status. ParseCommandLine builds a CommandLine, whose constructor registers the
 * options with CLI11 and binds them to fields. Its parse method then keeps a fixed order: refuse
 * "--name=", let CLI11 fill the fields, answer the two print flags, and call the finish method of
 * the mode that was named, or the session's. Problems travel as exceptions, CLI11's ParseError or
 * the local UsageError, and become one line on the error stream.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <sstream>

#include "OptionNumber.h"
#include "tools/verdles-host/modes/ExitStatus.h"
#include "tools/verdles-host/scenario/NearestName.h"
#include "tools/verdles-host/scenario/Scenario.h"
#include "tools/verdles-host/validate/Validator.h"

#ifndef VERDLES_VERSION
#error "VERDLES_VERSION names the tool's version"
#endif

namespace VerdlesHost {

namespace {

// Used for the app's name, the version line, error lines and pointers to the help. The synopses
// below spell the name out themselves, so a rename has to touch them too.
const char* const kTool = "verdles-host";

// Continuation lines in the synopses begin with seven blanks, the width of the "usage: " that
// make_usage puts before the first line, so that the commands line up.
const char* const kSessionSynopsis =
    "verdles-host [PLUGIN.so] [--scenario FILE.xml | --applet-id ID] [OPTIONS]\n"
    "       verdles-host FILE.xml [OPTIONS]";
const char* const kValidateSynopsis =
    "verdles-host validate PLUGIN.so [--scenario FILE.xml | --applet-id ID] [OPTIONS]\n"
    "       verdles-host validate --list";
const char* const kCompareSynopsis = "verdles-host compare FILE.jsonl [PLUGIN.so] [OPTIONS]";
const char* const kFuzzSynopsis =
    "verdles-host fuzz PLUGIN.so [--scenario FILE.xml | --applet-id ID] [--seconds N] [--runs N] [--seed S]\n"
    "       [--findings DIR] [--json] [LIMITS]";
const char* const kShellSynopsis =
    "verdles-host shell PLUGIN.so [--scenario FILE.xml | --applet-id ID] [LIMITS]";
const char* const kNewAppletSynopsis = "verdles-host new-applet NAME [DIR]";
const char* const kNewAppletDescription =
    "Writes a new applet project on the installed kit into DIR (default ./NAME,\n"
    "which must not exist or be empty): a CMakeLists.txt that finds VerdlesPanel,\n"
    "the applet NAME with one handler (\"Hello\"), its GoogleTest test on the\n"
    "simulated host, the scenario NAME-session.xml with expectations, and a\n"
    "README. As written it builds, passes its tests and passes validate.";

const char* const kSessionDescription =
    "Runs an applet plug-in under a simulated container host, in a process of its\n"
    "own: the scenario FILE.xml, or without one the panel's default session (for\n"
    "libVerdlesPanel.so) or a generic session (initialize as the applet id taken\n"
    "from the file name or --applet-id, one unknown command, finalize). PLUGIN.so\n"
    "defaults to the scenario's <plugin>, then to the libVerdlesPanel.so.1 installed\n"
    "with the tool (or the build tree's). `verdles-host MODE --help` describes a mode.";
const char* const kValidateDescription =
    "Runs every boundary check (--list names them) in a process of its own, in\n"
    "parallel, with the session of --scenario, the default or the generic one, and\n"
    "prints passed, failed, crashed, timed-out or skipped for each.";
const char* const kCompareDescription =
    "Replays a recording's host calls and service replies against PLUGIN.so\n"
    "(default: the recorded one) and prints what it sent and answered differently.";

const char* const kFuzzDescription =
    "Plays the session again and again with its messages mutated (payloads as XML\n"
    "with elements and attributes dropped, duplicated or nested deeper, texts long,\n"
    "empty, non-ASCII or invalid UTF-8, raw bytes changed; record fields, flags,\n"
    "messages repeated or dropped, the scenario's <commands> added), each run in a\n"
    "process of its own. Every distinct crash, time-out, contract fault or early\n"
    "end is minimised and written to DIR as a scenario that replays it. Prints the\n"
    "runs per second, the faults and the command coverage; the same seed and\n"
    "number of runs give the same inputs.";

const char* const kShellDescription =
    "Loads the plug-in, plays the scenario's steps but its finalize, and reads\n"
    "commands: send COMMAND [payload] (the reply and every message it causes\n"
    "shown), reply SERVICE COMMAND [text] (what a service answers from then on),\n"
    "save FILE.xml (the session so far, its replies expected), steps, finalize,\n"
    "help, quit. On a terminal, Tab completes and the arrow keys recall earlier\n"
    "lines. Each command plays the session so far again in a fresh process, so a\n"
    "crash ends the step, not the shell.";

// Footer of the session, validate, compare and new-applet help. Fuzz and shell pass their own
// text, because their statuses mean something narrower.
const char* const kExitStatus =
    "Exit status: 0 passed; 1 an expectation, a contract check or a check failed,\n"
    "crashed or timed out, the plug-in ended the session early, or compare found\n"
    "a difference; 2 a usage, scenario, recording or load error.";

/* A usage error found after CLI11 read the line: one line, and the help to
   point to. */
struct UsageError {
    // The bare problem, without the tool's name or the pointer to the help; ParseCommandLine adds
    // both. The type has no base class, so it needs a catch clause of its own.
    std::string what;
};

/* The long name of an option declared as "-j,--jobs". */
std::string displayName(const std::string& names)
{
    // For "-j,--jobs" the last comma is at index 2, so the result is "--jobs". A name without a
    // comma, such as "PLUGIN.so", comes back unchanged.
    const std::size_t comma = names.rfind(',');
    return comma == std::string::npos ? names : names.substr(comma + 1);
}

/* Puts the synopsis first, then the description; the rest as CLI11 lays it
   out. */
class HelpFormatter : public CLI::Formatter {
public:
    // Keyed by the app's address, so the text can be registered after the formatter was handed to
    // CLI11, as long as that happens before help is asked for.
    void synopsis(const CLI::App* app, std::string text) { synopses[app] = std::move(text); }

    void summary(const CLI::App* app, std::string text) { summaries[app] = std::move(text); }

    // Empty because CLI11 would print the description ahead of the usage line; make_usage prints
    // it after the synopsis instead.
    std::string make_description(const CLI::App*) const override { return std::string(); }

    /* The option's value name only: which options exclude each other is
       said in the synopsis. */
    std::string make_option_opts(const CLI::Option* option) const override
    {
        // "--diagram" gets " FILE.svg" after its name. Flags, and positionals registered with an
        // empty unit, get nothing.
        return option->get_type_name().empty() ? std::string() : " " + option->get_type_name();
    }

    std::string make_subcommand(const CLI::App* sub) const override
    {
        // Prints the short summary in the list of modes, where CLI11 would use the mode's
        // description, which here can run over several lines.
        std::stringstream line;
        const auto found = summaries.find(sub);
        CLI::detail::format_help(line, sub->get_name(), found != summaries.end() ? found->second : "",
                                 get_column_width());
        return line.str();
    }

    std::string make_usage(const CLI::App* app, std::string) const override
    {
        // An app without a registered synopsis falls back to the bare tool name, so a missing
        // registration shows up as a usage line without arguments.
        const auto found = synopses.find(app);
        const std::string text = found != synopses.end() ? found->second : std::string(kTool);
        return "usage: " + text + "\n\n" + app->get_description() + "\n";
    }

private:
    std::map<const CLI::App*, std::string> synopses;
    std::map<const CLI::App*, std::string> summaries;
};

std::string checkList()
{
    // Collected as a string because CLI11 takes footers as text. The constructor needs it for two
    // footers, so WriteCheckList runs twice each time a command line is parsed.
    std::ostringstream list;
    WriteCheckList(list);
    return list.str();
}

// Made for a single parse: the constructor declares the options, parse reads the line and
// completes the Invocation. The help methods are also called after parse has thrown, so they must
// work on a half-read line.
class CommandLine {
public:
    CommandLine(Invocation& invocationIn, std::ostream& outIn)
        : invocation(invocationIn), out(outIn), app(kSessionDescription, kTool)
    {
        // Has to come before the define methods: they register synopses through this pointer, and
        // a CLI11 subcommand takes over its parent's formatter at the moment it is added.
        formatter = std::make_shared<HelpFormatter>();
        app.formatter(formatter);
        // Unknown arguments are then collected instead of thrown by CLI11, which lets rejectExtras
        // report them with a suggestion. Every path that accepts a line for a mode must therefore
        // call rejectExtras.
        app.allow_extras();
        // No mode means a session. At most one mode can be parsed, and both the if chain in parse
        // and the loops that stop at their first mode rely on that.
        app.require_subcommand(0, 1);
        app.footer(std::string("The checks of validate:\n") + checkList() + "\n" + kExitStatus);
        defineSession();
        defineValidate();
        defineCompare();
        defineFuzz();
        defineShell();
        defineNewApplet();
    }

    /* The mode to run, or Exit with the status. */
    void parse(int argc, const char* const* argv)
    {
        // Must run before CLI11 does: once it has taken the next argument as the value, nothing
        // shows that the "=" was followed by nothing.
        rejectEmptyValues(argc, argv);
        app.parse(argc, argv);
        // Both flags are handled after the parse as ordinary options, so a malformed line is still
        // reported as an error and not answered with the version or the scenario.
        if (printDefaultScenario || printVersion) {
            rejectModeFor(printDefaultScenario ? "--print-default-scenario" : "--version");
            out << (printVersion ? std::string(kTool) + " " + VERDLES_VERSION + "\n" : DefaultScenarioText());
            invocation.mode = Mode::Exit;
            invocation.exitStatus = kExitPassed;
            return;
        }
        // The finish methods do the checks that CLI11 cannot express and set the mode last, so a
        // UsageError leaves before a mode is chosen.
        if (validate->parsed()) {
            finishValidate();
        } else if (compare->parsed()) {
            finishCompare();
        } else if (fuzz->parsed()) {
            finishFuzz();
        } else if (shell->parsed()) {
            finishShell();
        } else if (newApplet->parsed()) {
            finishNewApplet();
        } else {
            finishSession();
        }
    }

    /* The help of the mode named on the line (CLI11 forwards to it). */
    std::string help() const { return app.help(); }

    /* The mode named on the line, for the pointer to its help. */
    std::string helpCommand() const
    {
        // Returns on the first pass; the loop only covers the case of no mode. After "verdles-host
        // fuzz --sed 3" the pointer is "verdles-host fuzz --help". If parsing stopped before a
        // mode was reached, it is the general help.
        for (const CLI::App* mode : app.get_subcommands()) {
            return std::string(kTool) + " " + mode->get_name() + " --help";
        }
        return std::string(kTool) + " --help";
    }

    /* An unexpected argument CLI11 left over, named with the nearest option. */
    std::string unexpected(const CLI::App& where, const std::string& argument) const
    {
        // An empty argument also lands here and is shown as "". Suggestions are made only for
        // arguments that start with a dash.
        if (argument.compare(0, 1, "-") != 0) {
            return "unexpected argument \"" + argument + "\"";
        }
        // Candidates carry their dashes, because the argument is compared with its dashes on.
        // Positionals have neither long nor short names and so add nothing.
        std::vector<std::string> names;
        for (const CLI::Option* option : where.get_options()) {
            for (const std::string& name : option->get_lnames()) {
                names.push_back("--" + name);
            }
            for (const std::string& name : option->get_snames()) {
                names.push_back("-" + name);
            }
        }
        // Drops an attached value before the comparison: "--jsn=1" is looked up and reported as
        // "--jsn". Without an "=" the whole argument is kept.
        const std::string given = argument.substr(0, argument.find('='));
        std::string note;
        // Only the top-level app has no parent, and its own options are the session's.
        if (where.get_parent() == nullptr) {
            note = " for a session";
        } else {
            note = " for " + where.get_name();
        }
        return "unknown option \"" + given + "\"" + note + DidYouMean(given, names);
    }

private:
    template <typename T>
    CLI::Option* addNumber(CLI::App& to, const std::string& names, T& target, const OptionRange& range,
                           const std::string& unit, const std::string& help)
    {
        // A copy made for the callback, which runs during app.parse, long after this method has
        // returned. The range is captured by value for the same reason; the target is captured by
        // reference and must outlive the parse.
        const std::string name = displayName(names);
        CLI::Option* option = to.add_option_function<std::string>(
            names,
            [&target, range, name](const std::string& text) {
                double value = 0;
                std::string why;
                // ValidationError is a ParseError, so a bad number ends in ParseCommandLine as
                // "--jobs: " followed by the reason ParseOptionNumber gave.
                if (!ParseOptionNumber(text, range, value, why)) {
                    throw CLI::ValidationError(name, why);
                }
                // Each number passes through a double. The range has to fit T, since converting a
                // value outside it is undefined, and whole numbers above 2^53 may not be held
                // exactly.
                target = static_cast<T>(value);
            },
            help);
        option->type_name(unit);
        return option;
    }

    CLI::Option* addText(CLI::App& to, const std::string& names, std::string& target, const std::string& unit,
                         const std::string& help)
    {
        const std::string name = displayName(names);
        CLI::Option* option = to.add_option_function<std::string>(
            names,
            [&target, name](const std::string& text) {
                // Catches an empty value given as an argument of its own, as in --diagram "". The
                // form "--diagram=" is refused earlier, by rejectEmptyValues. So an empty target
                // is not something the user typed.
                if (text.empty()) {
                    throw CLI::ValidationError(name, "needs a value that is not empty");
                }
                target = text;
            },
            help);
        option->type_name(unit);
        return option;
    }

    void addLimits(CLI::App& to, ChildLimits& limits, const std::string& scope)
    {
        // The scope only changes the heading, for example "Limits (for each check)". The help
        // texts below, defaults included, are shared by the modes, so a mode that differs has to
        // say so in its scope.
        const std::string group = "Limits (" + scope + ")";
        addNumber(to, "--timeout", limits.timeoutSeconds, kSecondsRange, "SECONDS",
                  "wall time per host call, or per check (default 10)")
            ->group(group);
        addNumber(to, "--memory-limit", limits.memoryMiB, kMemoryRange, "MIB",
                  "resident memory (default 2048)")
            ->group(group);
        addNumber(to, "--address-space-limit", limits.addressSpaceMiB, kAddressSpaceRange, "MIB",
                  "address space (default 16384; not in the sanitizer build)")
            ->group(group);
        addNumber(to, "--cpu-limit", limits.cpuSeconds, kSecondsRange, "SECONDS", "CPU time (default 60)")
            ->group(group);
        addNumber(to, "--output-limit", limits.outputMiB, kMemoryRange, "MIB",
                  "what the plug-in writes (default 64)")
            ->group(group);
    }

    void addSelection(CLI::App& to, SessionSelection& selection, const std::string& pluginHelp)
    {
        // A name without dashes makes a positional argument. CLI11 fills positionals in the order
        // they are added, so a mode that needs another one first must add it before this call.
        addText(to, "PLUGIN.so", selection.plugin, "", pluginHelp);
        CLI::Option* scenario = addText(to, "--scenario", selection.scenario, "FILE.xml",
                                        "play this scenario and its expectations");
        CLI::Option* applet =
            addText(to, "--applet-id", selection.appletID, "ID", "the applet id of the generic session");
        // Declared once but effective both ways: CLI11 refuses the two together in either order,
        // before a finish method runs.
        scenario->excludes(applet);
    }

    void defineSession()
    {
        SessionArguments& session = invocation.session;
        formatter->synopsis(&app, std::string(kSessionSynopsis) + "\n       " + kValidateSynopsis +
                                      "\n       " + kCompareSynopsis + "\n       " + kFuzzSynopsis +
                                      "\n       " + kShellSynopsis + "\n       " + kCompareSynopsis +
                                      "\n       " + kNewAppletSynopsis +
                                      "\n       verdles-host --print-default-scenario"
                                      "\n       verdles-host --version");
        // These options belong to the top-level app, so CLI11 also accepts them in front of a
        // mode's name. rejectSessionArguments refuses that afterwards.
        addSelection(app, session.selection, "the plug-in (default: the scenario's, then the panel)");
        app.add_flag("--verbose", session.verbose, "full, indented payloads and every record field");
        app.add_flag("--json", session.json, "the events as JSON Lines instead of the trace");
        addText(app, "--diagram", session.diagram, "FILE.svg", "an SVG sequence diagram of the session");
        addText(app, "--report", session.report, "FILE.html",
                "one self-contained HTML page: diagram, steps, payloads, results");
        addText(app, "--record", session.record, "FILE.jsonl", "the session as JSON Lines, for compare");
        addText(app, "--timeline", session.timeline, "FILE.json",
                "the session as a trace-event timeline (Perfetto, chrome://tracing)");
        addText(app, "--junit", session.junit, "FILE.xml",
                "a JUnit XML result file: one test case per expectation, the contract checks, the end");
        app.add_flag("--coverage", session.coverage, "which commands were sent and what the applet answered");
        app.add_flag("--min-coverage", session.minCoverage,
                     "--coverage, and fail when a command of the scenario's <commands> was never sent");
        addNumber(app, "--faults", session.faultSeed, kSeedRange, "SEED",
                  "replace service replies by the seed's reproducible fault plan");
        app.add_flag("--show-secrets", session.showSecrets,
                     "show passwords, tokens and secrets instead of ***");
        app.add_flag("--in-process", session.inProcess,
                     "play the session in the tool's own process, for a debugger (no isolation, no limits)");
        // Bound to members of this class and not to the Invocation, because parse uses them up
        // itself and the caller sees only the exit status.
        app.add_flag("--print-default-scenario", printDefaultScenario, "print the built-in default session");
        app.add_flag("--version", printVersion, "print the tool's version");
        addLimits(app, session.limits, "for the plug-in's process");
    }

    /* A mode of the tool, with its synopsis and one-line summary for the
       help and the footer under its options. Extras are allowed so that an
       unknown argument is named by our own message, after parsing. */
    CLI::App* addMode(const char* name, const char* description, const char* synopsis, const char* summary,
                      const std::string& footer)
    {
        // The app owns the mode. The returned pointer stays valid as long as this object and also
        // serves as the key for the formatter's texts.
        CLI::App* mode = app.add_subcommand(name, description);
        mode->allow_extras();
        // Replaces the footer that CLI11 copies from the parent, which would show the session's
        // text under each mode.
        mode->footer(footer);
        formatter->synopsis(mode, synopsis);
        formatter->summary(mode, summary);
        return mode;
    }

    void defineValidate()
    {
        ValidateArguments& arguments = invocation.validate;
        validate = addMode("validate", kValidateDescription, kValidateSynopsis,
                           "boundary checks that any applet plug-in must pass",
                           std::string("The checks:\n") + checkList() + "\n" + kExitStatus);
        addSelection(*validate, arguments.selection, "the plug-in to check");
        validate->add_flag("--json", arguments.json, "the results as JSON Lines instead of the table");
        addText(*validate, "--junit", arguments.junit, "FILE.xml",
                "a JUnit XML result file: one test case per check");
        // One name per --check or --skip: a vector option would take the
        // plug-in after it as a second name.
        validate->add_option("--check", arguments.checks, "only this check (repeatable)")
            ->type_name("NAME")
            ->allow_extra_args(false);
        validate->add_option("--skip", arguments.skips, "leave this check out (repeatable)")
            ->type_name("NAME")
            ->allow_extra_args(false);
        // displayName turns this into "--jobs" for messages, so an error names the long form even
        // when the user typed -j.
        addNumber(*validate, "-j,--jobs", arguments.jobs, kJobsRange, "N",
                  "checks at once (default: the number of cores)");
        validate->add_flag("--in-process", arguments.inProcess,
                           "run the checks in the tool's own process, for a debugger (those that need a "
                           "process of their own are skipped)");
        validate->add_flag("--list", arguments.list, "print every check with its description");
        addLimits(*validate, arguments.limits, "for each check");
    }

    void defineCompare()
    {
        CompareArguments& arguments = invocation.compare;
        compare = addMode("compare", kCompareDescription, kCompareSynopsis,
                          "replay a recorded session against a build", kExitStatus);
        // Added before PLUGIN.so, so a single argument is taken as the recording. When it is
        // absent, CLI11 throws a RequiredError, which usageMessage rewrites as "FILE.jsonl is
        // missing".
        addText(*compare, "FILE.jsonl", arguments.recording, "", "the recorded session (--record)")
            ->required();
        addText(*compare, "PLUGIN.so", arguments.plugin, "",
                "the plug-in to replay it with (default: the recorded)");
        compare->add_flag("--json", arguments.json, "the differences as JSON Lines");
        compare->add_flag("--in-process", arguments.inProcess,
                          "replay in the tool's own process, for a debugger (no isolation, no limits)");
        addLimits(*compare, arguments.limits, "for the plug-in's process");
    }

    void defineFuzz()
    {
        FuzzArguments& arguments = invocation.fuzz;
        // Status 1 means a fault was found here, which is why the common exit status text is not
        // used.
        fuzz = addMode("fuzz", kFuzzDescription, kFuzzSynopsis,
                       "send an applet's commands mutated payloads, keep what fails",
                       "Exit status: 0 no fault found; 1 a fault found; 2 a usage, scenario or load error.");
        addSelection(*fuzz, arguments.selection, "the plug-in to fuzz");
        addNumber(*fuzz, "--seconds", arguments.seconds, kSecondsRange, "SECONDS",
                  "how long to run (default 60; minimising not counted)");
        addNumber(*fuzz, "--runs", arguments.runs, kRunsRange, "N", "stop after this many sessions");
        addNumber(*fuzz, "--seed", arguments.seed, kSeedRange, "SEED", "the inputs' seed (default 1)");
        addText(*fuzz, "--findings", arguments.findings, "DIR",
                "where the minimised scenarios go (default fuzz-findings)");
        fuzz->add_flag("--json", arguments.json, "the faults, the coverage and the figures as JSON Lines");
        // The shared help for --timeout says 10, so the heading carries the default that holds for
        // this mode.
        addLimits(*fuzz, arguments.limits, "for each session; --timeout defaults to 2");
    }

    void defineShell()
    {
        ShellArguments& arguments = invocation.shell;
        shell = addMode("shell", kShellDescription, kShellSynopsis,
                        "drive the plug-in by hand, one command at a time",
                        "Exit status: 0 the shell was left; 2 a usage, scenario or load error.");
        addSelection(*shell, arguments.selection, "the plug-in to drive");
        addLimits(*shell, arguments.limits, "for the plug-in's process, each command");
    }

    void defineNewApplet()
    {
        NewAppletArguments& arguments = invocation.newApplet;
        newApplet = addMode("new-applet", kNewAppletDescription, kNewAppletSynopsis,
                            "write a new applet project that builds, tests and validates", kExitStatus);
        // Added before DIR so that a lone argument is the name. With two arguments the second
        // becomes the folder.
        addText(*newApplet, "NAME", arguments.name, "", "the applet's name: its class, library and files")
            ->required();
        addText(*newApplet, "DIR", arguments.folder, "", "the project's folder (default: ./NAME)");
    }

    /* CLI11 reads "--diagram= x.so" as "--diagram x.so": the next argument
       would become the value (and the plug-in a file to write over). */
    static void rejectEmptyValues(int argc, const char* const* argv)
    {
        // Starts at 1 to leave out the program's name.
        for (int at = 1; at < argc; ++at) {
            const std::string argument = argv[at];
            // More than three characters means at least one between "--" and "=": "--x=" is
            // refused, "--=" is left to CLI11. The message drops the "=", so "--diagram=" is
            // reported as "--diagram".
            if (argument.size() > 3 && argument.compare(0, 2, "--") == 0 && argument.back() == '=') {
                throw UsageError{argument.substr(0, argument.size() - 1) +
                                 " needs a value that is not empty"};
            }
        }
    }

    /* Leftover arguments of the mode that ran: unknown options, an extra
       plug-in. */
    void rejectExtras(const CLI::App& where) const
    {
        // Holds only what this app left over, not what its modes did, so a mode's line needs one
        // check for the mode and one for the top-level app. Only the first leftover is reported.
        const std::vector<std::string> extras = where.remaining();
        if (!extras.empty()) {
            throw UsageError{unexpected(where, extras.front())};
        }
    }

    /* With a mode named, every option and argument before it would be a
       session's, and mean nothing to the mode. */
    void rejectSessionArguments(const CLI::App& mode) const
    {
        for (const CLI::Option* option : app.get_options()) {
            if (option->count() != 0) {
                // A positional has no dashes to name it by, so its value is quoted: "verdles-host
                // x.so validate" complains about "x.so", while an early --json is named as the
                // option.
                const std::string name =
                    option->get_positional() ? "\"" + option->as<std::string>() + "\"" : option->get_name();
                throw UsageError{name + " is given before \"" + mode.get_name() + "\"; it goes after it"};
            }
        }
        // Unknown arguments in front of the mode are left with the top-level app, where the mode's
        // own check would not see them.
        rejectExtras(app);
    }

    void rejectModeFor(const std::string& flag) const
    {
        // Throws for the first mode found and does nothing when there is none: "--version
        // validate" is refused, "--version" alone passes.
        for (const CLI::App* mode : app.get_subcommands()) {
            throw UsageError{flag + " is not an option of " + mode->get_name()};
        }
    }

    void checkNames(const std::vector<std::string>& names, const std::string& option) const
    {
        // Compared exactly, including case. An empty list passes, so leaving out --check or --skip
        // is no error.
        const std::vector<std::string> known = CheckNames();
        for (const std::string& name : names) {
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                throw UsageError{option + ": no check is named \"" + name + "\"" + DidYouMean(name, known) +
                                 "; validate --list names them"};
            }
        }
    }

    void finishSession()
    {
        // Comes first, so a mistyped option is reported as such before the plug-in argument is
        // interpreted. No plug-in is demanded here, as a session can run without one being named.
        rejectExtras(app);
        SessionArguments& session = invocation.session;
        // Only sessions accept a scenario file in the plug-in's place. The other modes keep a name
        // ending in ".xml" as the plug-in.
        takeScenarioInPluginsPlace(session.selection);
        // Options that were not given pass through AbsolutePath as well, with whatever the field
        // holds by default.
        session.diagram = AbsolutePath(session.diagram);
        session.report = AbsolutePath(session.report);
        session.record = AbsolutePath(session.record);
        session.timeline = AbsolutePath(session.timeline);
        session.junit = AbsolutePath(session.junit);
        invocation.mode = Mode::Session;
    }

    /* `verdles-host fault-1.xml`: a scenario file alone, its <plugin>
       naming what to load. */
    static void takeScenarioInPluginsPlace(SessionSelection& selection)
    {
        const std::string& given = selection.plugin;
        // The size test keeps the subtraction in range and leaves a bare ".xml" alone. The ending
        // is compared exactly, so "a.XML" stays a plug-in.
        if (given.size() > 4 && given.compare(given.size() - 4, 4, ".xml") == 0) {
            // Checked before anything is moved. CLI11's exclusion covers only --scenario with
            // --applet-id and cannot see that a positional names a scenario too.
            if (!selection.scenario.empty() || !selection.appletID.empty()) {
                throw UsageError{"\"" + given +
                                 "\" names the session; --scenario or --applet-id would name another"};
            }
            // `given` refers to selection.plugin, so the copy must come before the clear; the
            // other way round the scenario would become empty.
            selection.scenario = given;
            selection.plugin.clear();
        }
    }

    void finishValidate()
    {
        // Runs before the mode's own checks, so for "x.so validate" the user learns that the
        // plug-in is in the wrong place, not that it is missing.
        rejectSessionArguments(*validate);
        rejectExtras(*validate);
        ValidateArguments& arguments = invocation.validate;
        // Not declared as required with CLI11, because "validate --list" is complete without a
        // plug-in.
        if (arguments.selection.plugin.empty() && !arguments.list) {
            throw UsageError{"validate needs the plug-in to check"};
        }
        arguments.junit = AbsolutePath(arguments.junit);
        checkNames(arguments.checks, "--check");
        checkNames(arguments.skips, "--skip");
        // Runs after both lists were checked for unknown names, so a name reported here is a real
        // check. One name in both lists is refused rather than letting either option win.
        for (const std::string& name : arguments.skips) {
            if (std::find(arguments.checks.begin(), arguments.checks.end(), name) != arguments.checks.end()) {
                throw UsageError{"\"" + name + "\" is given to both --check and --skip"};
            }
        }
        invocation.mode = Mode::Validate;
    }

    void finishFuzz()
    {
        rejectSessionArguments(*fuzz);
        rejectExtras(*fuzz);
        // A scenario is accepted on its own, but --applet-id alone is not enough, since it names
        // no file to load.
        if (invocation.fuzz.selection.plugin.empty() && invocation.fuzz.selection.scenario.empty()) {
            throw UsageError{"fuzz needs the plug-in to fuzz"};
        }
        // Done while parsing, so the mode receives the converted folder and need not treat the
        // option's text again.
        invocation.fuzz.findings = AbsolutePath(invocation.fuzz.findings);
        invocation.mode = Mode::Fuzz;
    }

    void finishShell()
    {
        rejectSessionArguments(*shell);
        rejectExtras(*shell);
        // The same rule as for fuzz: a plug-in or a scenario must be given.
        if (invocation.shell.selection.plugin.empty() && invocation.shell.selection.scenario.empty()) {
            throw UsageError{"shell needs the plug-in to drive"};
        }
        invocation.mode = Mode::Shell;
    }

    void finishCompare()
    {
        // Nothing more to check: CLI11 has already insisted on the recording, and the plug-in may
        // be left out.
        rejectSessionArguments(*compare);
        rejectExtras(*compare);
        invocation.mode = Mode::Compare;
    }

    void finishNewApplet()
    {
        // The name and the folder are passed on as typed; only their being non-empty has been
        // checked, by addText.
        rejectSessionArguments(*newApplet);
        rejectExtras(*newApplet);
        invocation.mode = Mode::NewApplet;
    }

    // Belongs to the caller. The option callbacks write straight into it, so after a failed parse
    // it may be partly filled and only its mode and exit status count.
    Invocation& invocation;
    std::ostream& out;
    CLI::App app;
    // Set by the define methods in the constructor and owned by app. The parse method dereferences
    // them without a null test, so each define call must stay in the constructor.
    CLI::App* validate = nullptr;
    CLI::App* compare = nullptr;
    CLI::App* fuzz = nullptr;
    CLI::App* shell = nullptr;
    CLI::App* newApplet = nullptr;
    // Shared with CLI11, but kept under its own type so that synopsis and summary can still be
    // called after app has taken it.
    std::shared_ptr<HelpFormatter> formatter;
    bool printDefaultScenario = false;
    bool printVersion = false;
};

/* CLI11's messages in the tool's words where they name no option's value. */
std::string usageMessage(const CLI::ParseError& error)
{
    std::string what = error.what();
    // CLI11 puts the option's name before the first ": ". Without one, the whole text stands in
    // for the name.
    const std::size_t colon = what.find(": ");
    const std::string option = colon == std::string::npos ? what : what.substr(0, colon);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // These tests depend on CLI11's wording. "--seed: 1 required SEED missing" becomes "--seed
        // needs a value", and a text with "At Most" is reported as a repeated option. If the
        // wording changes, the original message is shown.
        if (what.find(" missing") != std::string::npos) {
            return option + " needs a value";
        }
        if (what.find("At Most") != std::string::npos) {
            return option + " is given more than once";
        }
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        // "NAME is required" becomes "NAME is missing". When the phrase is not found, the whole
        // text is kept in front of " is missing".
        return what.substr(0, what.find(" is required")) + " is missing";
    }
    // Validation and exclusion errors arrive here unchanged, with the reasons that addNumber and
    // addText put in them.
    return what;
}

}  // namespace

Invocation ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    // Declared before the CommandLine, which keeps references to it, and so destroyed after it.
    Invocation invocation;
    CommandLine line(invocation, out);
    std::string problem;
    try {
        line.parse(argc, argv);
        return invocation;
    } catch (const CLI::CallForHelp&) {
        // CLI11 signals --help by throwing. Its help exceptions derive from ParseError, so their
        // handlers must stand before that one or a request for help would be reported as a usage
        // error. The mode is not assigned here and stays as parse left it.
        out << line.help();
        invocation.exitStatus = kExitPassed;
        return invocation;
    } catch (const CLI::CallForAllHelp&) {
        out << line.help();
        invocation.exitStatus = kExitPassed;
        return invocation;
    } catch (const CLI::ParseError& error) {
        problem = usageMessage(error);
    } catch (const UsageError& error) {
        problem = error.what;
    }
    // Reached only through the two error handlers. Setting Exit here overrides whatever the
    // interrupted parse left in the mode.
    invocation.mode = Mode::Exit;
    invocation.exitStatus = kExitUsage;
    // The help pointer is worked out after the failure, from the modes CLI11 had reached by then.
    // For an unknown option of fuzz the line ends in "(see verdles-host fuzz --help)".
    err << kTool << ": " << problem << " (see " << line.helpCommand() << ")\n";
    return invocation;
}

}  // namespace VerdlesHost
