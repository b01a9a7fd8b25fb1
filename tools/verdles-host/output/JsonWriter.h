// JsonWriter.h — the session's events as JSON Lines: one object per line,
// "kind" first ("session", "call", "send", "log", "fault", "summary",
// "expectation", "result"). Texts are written masked, as valid UTF-8.
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_JSONWRITER_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_JSONWRITER_H

#include <ostream>

#include "tools/verdles-host/json/JsonObject.h"
#include "tools/verdles-host/session/SessionRecord.h"

namespace VerdlesHost {

class JsonWriter : public SessionSink {
public:
    explicit JsonWriter(std::ostream& out);
    void begin(const SessionRecord& record) override;
    void event(const TraceEvent& event) override;
    void end(const SessionRecord& record) override;

private:
    std::ostream& out;
    std::size_t sequence = 0;
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_JSONWRITER_H
