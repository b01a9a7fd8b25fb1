// TerminalText.h — text from the plug-in made safe for a terminal: every
// control character but newline and tab is shown as an escape, so that a
// reply or a log line cannot clear the screen, move the cursor, hide text
// or retitle the window. The tool's own colours are added afterwards.
//
//   out << TerminalSafe("\x1b[2J result: PASS");   // prints \x1b[2J result: PASS
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_TERMINALTEXT_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_TERMINALTEXT_H

#include <string>

namespace VerdlesHost {

/* C0 controls (but newline and tab) and DEL as \xNN, C1 controls (U+0080
   to U+009F) as \u00NN; everything else as it is. */
std::string TerminalSafe(const std::string& text);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_TERMINALTEXT_H
