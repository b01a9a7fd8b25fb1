/* StepwiseDocument.h — builds an analytics document in steps, each of which
 * runs only while every earlier one succeeded, so that the caller learns at
 * the end whether the whole text was built.
 *
 *   verdles::detail::AnalyticsXml::StepwiseDocument doc("<ClientAppDescriptor/>");
 *   doc.append(doc.root(), "clientAppName", name);
 *   return doc.store(xml);   // xml untouched when any step failed
 *
 * Not installed: for the analytics records' own sources only.
 */
#ifndef VERDLES_ANALYTICS_INTERNAL_STEPWISEDOCUMENT_H
#define VERDLES_ANALYTICS_INTERNAL_STEPWISEDOCUMENT_H

#include <string>

#include <VerdlesPanel/utils/XMLParser.h>

namespace verdles::detail::AnalyticsXml {

class StepwiseDocument {
public:
    explicit StepwiseDocument(const char* rootText);

    /* The root element, or null when the document could not be made. */
    void* root();
    /* Appends `name` holding `text` under `parent`; the new element, or
       null when this or an earlier step failed. */
    void* append(void* parent, const char* name, const std::string& text);
    /* Adds the attribute to `node` (a step like the others). */
    void attribute(void* node, const char* name, const std::string& value);
    /* Stores the serialised document in `out` when every step succeeded;
       returns whether it did. */
    bool store(std::string& out);

private:
    PelixUtils::XMLParser xml;
    void* rootNode;
    bool ok;
};

}  // namespace verdles::detail::AnalyticsXml

#endif  // VERDLES_ANALYTICS_INTERNAL_STEPWISEDOCUMENT_H
