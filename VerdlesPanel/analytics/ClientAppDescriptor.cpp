/*
 * Writes the three descriptor fields as XML through a StepwiseDocument, which remembers a failed
 * step so that store() can report it at the end.
 */
#include <VerdlesPanel/analytics/ClientAppDescriptor.h>

#include <exception>

#include <VerdlesPanel/analytics/internal/StepwiseDocument.h>

namespace Analytics {

bool ClientAppDescriptor::toXMLString(std::string& xml) const
{
    try {
        verdles::detail::AnalyticsXml::StepwiseDocument doc("<ClientAppDescriptor/>");
        void* root = doc.root();
        doc.append(root, "clientAppName", clientAppName);
        doc.append(root, "clientAppVersion", clientAppVersion);
        doc.append(root, "vtqPrefix", vtqPrefix);
        return doc.store(xml);
    } catch (const std::exception&) {
        // store() changes xml as its last step, so an exception thrown earlier leaves the caller's
        // text intact.
        return false;
    }
}

}  // namespace Analytics
