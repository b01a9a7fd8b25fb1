// DiagramWriter.h — the session as an SVG sequence diagram: one lifeline
// per party (host, plug-in, core, container, localization, UI, each child
// panel, any other applet reached), one solid arrow per message and one
// dashed arrow per reply. The file is self-contained (inline style, no
// scripts, no external references) and opens in any browser.
//
// Lifelines are <g class="lifeline" data-name="...">; message arrows are
// <line class="message">, reply arrows <line class="reply">.
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_DIAGRAMWRITER_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_DIAGRAMWRITER_H

#include <string>

#include "tools/verdles-host/session/SessionRecord.h"

namespace VerdlesHost {

/* The SVG document of a session; empty when it cannot be built. */
std::string SequenceDiagram(const SessionRecord& record);

/* Writes SequenceDiagram(record) to `path`. False with the reason. */
bool WriteSequenceDiagram(const SessionRecord& record, const std::string& path, std::string& error);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_DIAGRAMWRITER_H
