/*
 * Turns a handler's reply into the pointer the host receives: a static text goes out as it is,
 * while an owned text is duplicated so that it outlives this object.
 */
#include <VerdlesPanel/framework/ProcessMessageOutput.h>

#include <cstdlib>
#include <cstring>

namespace {

const char kEmptyReply[] = "";

}  // namespace

ProcessMessageOutput::ProcessMessageOutput() : staticOutput(nullptr) {}

ProcessMessageOutput::ProcessMessageOutput(const std::string& text) : outputText(text), staticOutput(nullptr)
{}

const char* ProcessMessageOutput::GetOutput(ReleaseOutputFn* releaseOut) const
{
    if (releaseOut != nullptr) {
        *releaseOut = nullptr;
    }
    if (staticOutput != nullptr) {
        return staticOutput;
    }
    if (outputText.empty() || releaseOut == nullptr) {
        return kEmptyReply;
    }
    // One byte more for the terminating null: "Success" has 7 characters and takes 8 bytes.
    const std::size_t size = outputText.size() + 1;
    auto* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr) {
        return kEmptyReply;
    }
    std::memcpy(block, outputText.c_str(), size);
    *releaseOut = releaseOutputString;
    return block;
}

bool ProcessMessageOutput::HasOutputData() const
{
    return (staticOutput != nullptr && staticOutput[0] != '\0') || !outputText.empty();
}

std::string ProcessMessageOutput::GetOutputStr() const
{
    // An empty static text falls through to outputText here, whereas GetOutput returns any
    // non-null staticOutput, even an empty one.
    if (staticOutput != nullptr && staticOutput[0] != '\0') {
        return std::string(staticOutput);
    }
    return outputText;
}
