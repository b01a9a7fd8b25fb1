// ReportWriter.h — the session as one self-contained HTML page (no script,
// no network): the summary and result, the sequence diagram, every step
// with its payloads and replies (masked) folded out on click, the
// expectations and the contract checks.
//
// Steps are <details class="step" data-step="N">, the plug-in's messages
// inside them <details class="send">, expectations <tr class="expectation
// pass|fail">, contract faults <li class="fault">.
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_REPORTWRITER_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_REPORTWRITER_H

#include <string>

#include "tools/verdles-host/session/SessionRecord.h"

namespace VerdlesHost {

std::string SessionReport(const SessionRecord& record);
bool WriteReport(const SessionRecord& record, const std::string& path, std::string& error);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_REPORTWRITER_H
