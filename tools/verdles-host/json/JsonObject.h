// JsonObject.h — JSON text for the tool's own lines: string literals (masked
// texts as valid UTF-8, or every byte kept for the tool's channel) and one
// object built key by key, keys in the order they are added.
//
//   JsonObject line;
//   line.text("kind", "send").number("depth", 1).str();   // {"kind":"send","depth":1}
#ifndef VERDLES_TOOLS_VERDLESHOST_JSON_JSONOBJECT_H
#define VERDLES_TOOLS_VERDLESHOST_JSON_JSONOBJECT_H

#include <string>
#include <utility>
#include <vector>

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

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_JSON_JSONOBJECT_H
