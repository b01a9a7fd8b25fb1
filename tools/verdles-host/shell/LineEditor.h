// LineEditor.h — the shell's input: on a terminal, lines edited with
// libedit (history on the arrow keys, Tab completes the word from what the
// shell offers); otherwise plain lines, with no prompt, so that a file or a
// pipe can drive the shell.
//
//   LineEditor editor("verdles> ", [&](const std::string& before) { return shell.completions(before); });
//   for (std::string line; editor.readLine(line);) shell.execute(line);
//
// libedit keeps its state in globals: one LineEditor at a time.
#ifndef VERDLES_TOOLS_VERDLESHOST_SHELL_LINEEDITOR_H
#define VERDLES_TOOLS_VERDLESHOST_SHELL_LINEEDITOR_H

#include <functional>
#include <string>
#include <vector>

namespace VerdlesHost {

/* The words that may come at the cursor, given the line before it. */
using Completer = std::function<std::vector<std::string>(const std::string& lineBefore)>;

class LineEditor {
public:
    LineEditor(const std::string& prompt, Completer completer);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    /* The next line; false at the end of the input. */
    bool readLine(std::string& line);

    bool interactive() const { return terminal; }

private:
    std::string prompt;
    bool terminal;
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SHELL_LINEEDITOR_H
