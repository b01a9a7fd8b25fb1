/*
 * Turns C++ values into the text of one flat JSON object. Each typed setter renders its value to
 * JSON and hands it to raw, which appends a key and finished value to members and returns the
 * object so that calls chain. String values pass through jsonLiteral, whose flag decides what
 * becomes of bytes that are not valid UTF-8. Nothing is joined until str() runs, and str() leaves
 * the members in place, so it can be called again after more keys are added.
 */
#include "JsonObject.h"

#include <utf8proc.h>

#include <cstdio>

namespace VerdlesHost {

namespace {

// Walks the text once, copying runs of plain ASCII whole and decoding just what stops a run. Every
// pass of the outer loop moves forward by at least one byte, so broken input cannot stall it.
std::string jsonLiteral(const std::string& text, bool keepBytes)
{
    std::string out = "\"";
    out.reserve(text.size() + 2);
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (at < size) {
        // A run of printable ASCII needs no look at all.
        const utf8proc_ssize_t runStart = at;
        while (at < size && bytes[at] >= 0x20 && bytes[at] < 0x7f && bytes[at] != '"' && bytes[at] != '\\') {
            ++at;
        }
        out.append(text, static_cast<std::size_t>(runStart), static_cast<std::size_t>(at - runStart));
        if (at == size) {
            break;
        }
        utf8proc_int32_t codepoint = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &codepoint);
        if (length <= 0) {
            if (keepBytes) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned>(bytes[at]));
                out += escape;
            } else {
                out += "\\ufffd";
            }
            ++at;
            continue;
        }
        if (codepoint == '"' || codepoint == '\\') {
            out += '\\';
            out += static_cast<char>(codepoint);
        } else if (codepoint == '\n') {
            out += "\\n";
        } else if (codepoint == '\r') {
            out += "\\r";
        } else if (codepoint == '\t') {
            out += "\\t";
        } else if (codepoint < 0x20 || codepoint == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codepoint));
            out += escape;
        } else {
            out.append(text, static_cast<std::size_t>(at), static_cast<std::size_t>(length));
        }
        at += length;
    }
    return out + "\"";
}

}  // namespace

std::string JsonString(const std::string& text)
{
    return jsonLiteral(text, false);
}

std::string JsonBytes(const std::string& text)
{
    return jsonLiteral(text, true);
}

JsonObject& JsonObject::bytes(const std::string& key, const std::string& value)
{
    return raw(key, JsonBytes(value));
}

JsonObject& JsonObject::text(const std::string& key, const std::string& value)
{
    return raw(key, JsonString(value));
}

JsonObject& JsonObject::number(const std::string& key, long long value)
{
    return raw(key, std::to_string(value));
}

JsonObject& JsonObject::flag(const std::string& key, bool value)
{
    return raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::null(const std::string& key)
{
    return raw(key, "null");
}

JsonObject& JsonObject::raw(const std::string& key, const std::string& json)
{
    // The JSON goes in unchecked, so the caller must pass one complete value. A key added twice is
    // written twice, and ParseJson refuses such an object.
    members.emplace_back(key, json);
    return *this;
}

JsonObject& JsonObject::texts(const std::string& key, const std::vector<std::string>& values)
{
    std::string list = "[";
    for (std::size_t index = 0; index < values.size(); ++index) {
        list += (index == 0 ? "" : ",") + JsonString(values[index]);
    }
    return raw(key, list + "]");
}

std::string JsonObject::str() const
{
    std::string out = "{";
    for (std::size_t index = 0; index < members.size(); ++index) {
        // Keys go through JsonString, so invalid UTF-8 in a key becomes U+FFFD even when its value
        // was added with bytes().
        out += (index == 0 ? "" : ",") + JsonString(members[index].first) + ":" + members[index].second;
    }
    return out + "}";
}

}  // namespace VerdlesHost
