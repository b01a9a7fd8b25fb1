// TraceWriter.h — the readable trace: one line per message across the
// boundary, host log lines and faults between them, and a summary at the
// end. Colour only when the stream is a terminal.
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_TRACEWRITER_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_TRACEWRITER_H

#include <cstddef>
#include <ostream>

#include "tools/verdles-host/session/SessionRecord.h"

namespace VerdlesHost {

class TraceWriter : public SessionSink {
public:
    TraceWriter(std::ostream& out, bool verbose, bool colour);

    void begin(const SessionRecord& record) override;
    void event(const TraceEvent& event) override;
    void end(const SessionRecord& record) override;

    /* Whether standard output is a terminal that takes colour. */
    static bool StdoutTakesColour();

private:
    std::string paint(const char* code, const std::string& text) const;
    void writeMessage(const TraceEvent& event);
    void writeDetails(const TraceEvent& event, const std::string& indent);
    void writeSummary(const SessionRecord& record);

    std::ostream& out;
    bool verbose;
    bool colour;
    std::size_t sequence = 0;
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_TRACEWRITER_H
