// JsonReader.h — reads back the JSON the tool writes itself (JsonWriter.h):
// the lines a session's child process streams to the tool and the lines of
// a recorded session. Strict RFC 8259 values (numbers by its grammar, no
// "+1", "01", "1." or ".5"), member names unique within an object, depth
// bounded; a string keeps every byte it holds.
//
//   JsonValue line;
//   std::string error;
//   if (ParseJson("{\"kind\":\"send\",\"depth\":1}", line, error)) line.text("kind");  // "send"
#ifndef VERDLES_TOOLS_VERDLESHOST_JSON_JSONREADER_H
#define VERDLES_TOOLS_VERDLESHOST_JSON_JSONREADER_H

#include <string>
#include <utility>
#include <vector>

namespace VerdlesHost {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;                            // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in order

    /* A whole number within the range of long long, else the fallback. */
    long long asInteger(long long fallback = 0) const;
    /* The member `key` of an object, or null when there is none. */
    const JsonValue* find(const std::string& key) const;
    /* Member shortcuts with a fallback for a missing or mistyped member. */
    std::string text(const std::string& key, const std::string& fallback = "") const;
    long long integer(const std::string& key, long long fallback = 0) const;
    bool flag(const std::string& key, bool fallback = false) const;
    bool isNull(const std::string& key) const;
    std::vector<std::string> texts(const std::string& key) const;
};

/* Parses one JSON text. False with where and what went wrong. */
bool ParseJson(const std::string& text, JsonValue& value, std::string& error);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_JSON_JSONREADER_H
