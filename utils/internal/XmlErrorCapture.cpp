/*
 * Diverts libxml2's error output to this object for as long as it lives, then puts the earlier
 * handlers back. Both the structured and the generic callback feed record, which keeps one message
 * for description to return.
 */
#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>

#include <libxml/globals.h>

#include <cstdarg>
#include <cstdio>

namespace PelixUtils::internal {

XmlErrorCapture::XmlErrorCapture()
    : previousStructured(xmlStructuredError),
      previousStructuredContext(xmlStructuredErrorContext),
      previousGeneric(xmlGenericError),
      previousGenericContext(xmlGenericErrorContext)
{
    xmlSetStructuredErrorFunc(this, &XmlErrorCapture::onStructuredError);
    xmlSetGenericErrorFunc(this, &XmlErrorCapture::onGenericError);
}

XmlErrorCapture::~XmlErrorCapture()
{
    // Each capture restores what it found, so nested captures must be destroyed in reverse order
    // of creation.
    xmlStructuredError = previousStructured;
    xmlStructuredErrorContext = previousStructuredContext;
    xmlGenericError = previousGeneric;
    xmlGenericErrorContext = previousGenericContext;
}

std::string XmlErrorCapture::description() const
{
    std::string text = first;
    // libxml2 messages usually end in a newline, which would spoil text built around them.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void XmlErrorCapture::record(const char* message)
{
    // Later messages are dropped once one is stored; an empty message does not count as stored.
    if (first.empty() && message != nullptr) {
        // This runs inside a libxml2 callback, and an exception must not unwind through C code.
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
    // vsnprintf cuts longer messages to 511 characters plus the terminator.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    static_cast<XmlErrorCapture*>(capture)->record(buffer);
}

}  // namespace PelixUtils::internal
