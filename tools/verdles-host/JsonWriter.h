// JsonWriter.h — the session's events as JSON Lines: one object per line,
// "kind" first ("session", "call", "send", "log", "fault", "summary",
// "expectation", "result"). Texts are written masked, as valid UTF-8.
#ifndef VERDLES_TOOLS_VERDLESHOST_JSONWRITER_H
#define VERDLES_TOOLS_VERDLESHOST_JSONWRITER_H

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "SessionRecord.h"

namespace VerdlesHost {

/* A JSON string literal of `text`; invalid UTF-8 becomes U+FFFD. */
std::string JsonString(const std::string& text);
/* A JSON string literal that keeps every byte: a byte of invalid UTF-8
   becomes the escape of a lone low surrogate (U+DC80 to U+DCFF), which
   JsonReader turns back into the byte. For the tool's own lines. */
std::string JsonBytes(const std::string& text);

/* Builds one JSON object, keys in the order they are added. */
class JsonObject {
public:
    JsonObject& text(const std::string& key, const std::string& value);
    JsonObject& bytes(const std::string& key, const std::string& value);
    JsonObject& number(const std::string& key, long long value);
    JsonObject& flag(const std::string& key, bool value);
    JsonObject& null(const std::string& key);
    JsonObject& raw(const std::string& key, const std::string& json);
    JsonObject& texts(const std::string& key, const std::vector<std::string>& values);
    std::string str() const;

private:
    std::vector<std::pair<std::string, std::string>> members;
};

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

#endif  // VERDLES_TOOLS_VERDLESHOST_JSONWRITER_H
