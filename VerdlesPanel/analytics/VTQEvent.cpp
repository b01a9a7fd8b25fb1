/*
 * Collects the named parameters of one event and writes the event as XML. The steps go through a
 * StepwiseDocument, so their results are not checked one by one: store() answers for all of them.
 */
#include <VerdlesPanel/analytics/VTQEvent.h>

#include <exception>

#include <VerdlesPanel/analytics/internal/StepwiseDocument.h>

namespace Analytics {

bool VTQEvent::addEventAttribute(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr) {
        return false;
    }
    try {
        attributes.emplace_back(name, value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool VTQEvent::toXMLString(std::string& xml) const
{
    // Written only when not empty, in this order, after eventCode.
    const std::pair<const char*, const std::string*> optionalCodes[] = {
        {"eventSubCode", &eventSubCode}, {"userGuid", &userGuid}, {"eventReqActionCode", &eventReqActionCode},
        {"userTID", &userTID},           {"blob", &blob},
    };
    try {
        verdles::detail::AnalyticsXml::StepwiseDocument doc("<event/>");
        void* root = doc.root();
        doc.append(root, "eventCode", eventCode);
        for (const auto& code : optionalCodes) {
            if (!code.second->empty()) {
                doc.append(root, code.first, *code.second);
            }
        }
        // Appended even when there are no attributes, so the element is present in every stored
        // event.
        void* params = doc.append(root, "eventParamData", "");
        for (const auto& attribute : attributes) {
            // The pair ("source", "tray") becomes an eventParam with text tray and name="source".
            // If append fails it returns null, and the attribute step then does nothing.
            doc.attribute(doc.append(params, "eventParam", attribute.second), "name", attribute.first);
        }
        return doc.store(xml);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace Analytics
