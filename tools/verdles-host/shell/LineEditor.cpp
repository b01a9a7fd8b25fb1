/*
 * Reads the shell's lines, through libedit when both standard input and output are terminals and
 * with getline otherwise. On Tab libedit calls complete(), which asks the active completer for
 * words, keeps those that fit the word begun and hands them over one by one through nextMatch().
 * The two callbacks share file-level pointers, which the constructor and complete() set.
 */
#include "LineEditor.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <editline/readline.h>

namespace VerdlesHost {

namespace {

/* libedit calls back without a context: the one editor's completer, and
   the matches of the word being completed. */
Completer* activeCompleter = nullptr;
std::vector<std::string>* matches = nullptr;

// libedit calls this until it gets null; state 0 marks the first call for a word and restarts the
// list.
char* nextMatch(const char*, int state)
{
    static std::size_t next = 0;
    if (state == 0) {
        next = 0;
    }
    if (matches == nullptr || next >= matches->size()) {
        return nullptr;
    }
    return strdup((*matches)[next++].c_str());  // libedit frees it
}

char** complete(const char* text, int start, int)
{
    if (activeCompleter == nullptr) {
        return nullptr;
    }
    // The line up to the end of the word completed, not the whole buffer: for "send Si" start is 5
    // and text has 2 characters, so 7 are taken.
    const std::string before(rl_line_buffer, static_cast<std::size_t>(start) + std::strlen(text));
    if (before.compare(0, 5, "save ") == 0) {
        return nullptr;  // a file name: libedit's own completion
    }
    static std::vector<std::string> found;
    found.clear();
    for (const std::string& candidate : (*activeCompleter)(before)) {
        if (candidate.compare(0, std::strlen(text), text) == 0) {
            found.push_back(candidate);
        }
    }
    matches = &found;
    // Null here too lets libedit fall back to its file name completion.
    if (found.empty()) {
        return nullptr;
    }
    return rl_completion_matches(text, nextMatch);
}

}  // namespace

LineEditor::LineEditor(const std::string& promptIn, Completer completer)
    : prompt(promptIn), terminal(isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0)
{
    if (!terminal) {
        return;
    }
    activeCompleter = new Completer(std::move(completer));
    rl_readline_name = "verdles-host";
    rl_attempted_completion_function = complete;
    using_history();
}

LineEditor::~LineEditor()
{
    if (terminal) {
        rl_attempted_completion_function = nullptr;
        delete activeCompleter;
        activeCompleter = nullptr;
    }
}

bool LineEditor::readLine(std::string& line)
{
    if (!terminal) {
        return static_cast<bool>(std::getline(std::cin, line));
    }
    std::cout.flush();
    char* read = readline(prompt.c_str());
    if (read == nullptr) {
        // The end of input leaves the cursor behind the prompt, so the line is closed here.
        std::cout << "\n";
        return false;
    }
    line = read;
    std::free(read);
    // Blank lines are returned to the caller but kept out of the history.
    if (line.find_first_not_of(" \t") != std::string::npos) {
        add_history(line.c_str());
    }
    return true;
}

}  // namespace VerdlesHost
