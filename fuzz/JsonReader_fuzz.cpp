// The reader of recordings and channel lines: any text parses or is refused
// without a crash or an undefined conversion, and any byte string written
// with JsonBytes reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/verdles-host/json/JsonObject.h"
#include "tools/verdles-host/json/JsonReader.h"

namespace {

void visit(const VerdlesHost::JsonValue& value)
{
    (void)value.asInteger();
    for (const VerdlesHost::JsonValue& item : value.items) {
        visit(item);
    }
    for (const auto& member : value.members) {
        (void)value.integer(member.first);
        (void)value.text(member.first);
        (void)value.texts(member.first);
        visit(member.second);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VerdlesHost::JsonValue value;
    std::string error;
    if (VerdlesHost::ParseJson(text, value, error)) {
        visit(value);
    }
    if (!VerdlesHost::ParseJson(VerdlesHost::JsonObject().bytes("b", text).str(), value, error) ||
        value.text("b") != text) {
        std::abort();
    }
    return 0;
}
