// XmlErrorCapture — collects libxml2's error messages for the duration of
// one operation, on this thread only.
//
// libxml2 2.9 keeps its error handlers per thread; the capture installs its
// own structured and generic handlers and puts the previous ones back when
// it goes out of scope, so the host's handlers are never changed as the
// host sees them and libxml2 never prints on our behalf.
#ifndef VERDLES_UTILS_INTERNAL_XMLERRORCAPTURE_H
#define VERDLES_UTILS_INTERNAL_XMLERRORCAPTURE_H

#include <libxml/xmlerror.h>

#include <string>

namespace verdles::detail {

class XmlErrorCapture {
public:
    XmlErrorCapture();
    ~XmlErrorCapture();
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;

    // The first error reported while the capture was active, trimmed.
    std::string description() const;

private:
    static void onStructuredError(void* capture, xmlErrorPtr error);
    static void onGenericError(void* capture, const char* format, ...);
    void record(const char* message);

    xmlStructuredErrorFunc previousStructured;
    void* previousStructuredContext;
    xmlGenericErrorFunc previousGeneric;
    void* previousGenericContext;
    std::string first;
};

}  // namespace verdles::detail

#endif
