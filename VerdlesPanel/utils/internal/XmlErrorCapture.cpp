#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>

#include <libxml/globals.h>

#include <cstdarg>
#include <cstdio>

namespace verdles::detail {

namespace {

// Where libxml2 keeps this thread's handlers. Each accessor checks whether
// it runs on the main thread, and the setters call several of them, so the
// addresses are looked up once per thread: installing and restoring a
// capture is then four loads and four stores per call. Plain data with a
// constant initialiser, filled on first use: nothing is registered with the
// C runtime for it (see XmlThreadState.h).
struct HandlerSlots {
    xmlStructuredErrorFunc* structured;
    void** structuredContext;
    xmlGenericErrorFunc* generic;
    void** genericContext;
};

thread_local HandlerSlots threadSlots = {nullptr, nullptr, nullptr, nullptr};

const HandlerSlots& slotsOfThisThread()
{
    if (threadSlots.structured == nullptr) {
        threadSlots.structuredContext = __xmlStructuredErrorContext();
        threadSlots.generic = __xmlGenericError();
        threadSlots.genericContext = __xmlGenericErrorContext();
        threadSlots.structured = __xmlStructuredError();
    }
    return threadSlots;
}

}  // namespace

XmlErrorCapture::XmlErrorCapture()
{
    const HandlerSlots& slots = slotsOfThisThread();
    previousStructured = *slots.structured;
    previousStructuredContext = *slots.structuredContext;
    previousGeneric = *slots.generic;
    previousGenericContext = *slots.genericContext;
    *slots.structured = &XmlErrorCapture::onStructuredError;
    *slots.structuredContext = this;
    *slots.generic = &XmlErrorCapture::onGenericError;
    *slots.genericContext = this;
}

XmlErrorCapture::~XmlErrorCapture()
{
    const HandlerSlots& slots = slotsOfThisThread();
    *slots.structured = previousStructured;
    *slots.structuredContext = previousStructuredContext;
    *slots.generic = previousGeneric;
    *slots.genericContext = previousGenericContext;
}

std::string XmlErrorCapture::description() const
{
    std::string text = first;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void XmlErrorCapture::record(const char* message)
{
    if (first.empty() && message != nullptr) {
        try {
            first = message;
        } catch (...) {
            // Out of memory while recording an error: keep what we have.
        }
    }
}

void XmlErrorCapture::onStructuredError(void* capture, xmlErrorPtr error)
{
    if (capture != nullptr && error != nullptr) {
        static_cast<XmlErrorCapture*>(capture)->record(error->message);
    }
}

void XmlErrorCapture::onGenericError(void* capture, const char* format, ...)
{
    if (capture == nullptr || format == nullptr) {
        return;
    }
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    static_cast<XmlErrorCapture*>(capture)->record(buffer);
}

}  // namespace verdles::detail
