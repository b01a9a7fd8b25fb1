/*
 * Builds an XML document on PelixUtils::XMLParser under one sticky flag: ok starts with the
 * parsing of the root, every later step is and-ed into it, and store() returns it.
 */
#include <VerdlesPanel/analytics/internal/StepwiseDocument.h>

namespace verdles::detail::AnalyticsXml {

StepwiseDocument::StepwiseDocument(const char* rootText) : rootNode(nullptr), ok(false)
{
    ok = xml.initWithXMLString(rootText) && xml.getRootNode(rootNode) && rootNode != nullptr;
}

void* StepwiseDocument::root()
{
    return ok ? rootNode : nullptr;
}

void* StepwiseDocument::append(void* parent, const char* name, const std::string& text)
{
    void* child = nullptr;
    // Once ok is false the parser is not called again; a null parent also fails the whole
    // document.
    ok = ok && parent != nullptr && xml.addChildToNode(name, text, parent, child);
    return ok ? child : nullptr;
}

void StepwiseDocument::attribute(void* node, const char* name, const std::string& value)
{
    ok = ok && node != nullptr && xml.addAttributeToNode(node, name, value);
}

bool StepwiseDocument::store(std::string& out)
{
    std::string text;
    ok = ok && xml.getXMLString(text);
    if (ok) {
        // Swapped after serialising succeeded, so a failure leaves out unchanged.
        out.swap(text);
    }
    return ok;
}

}  // namespace verdles::detail::AnalyticsXml
