/* ClientAppDescriptor.h — names the application that reports analytics
 * events.
 *
 *   Analytics::ClientAppDescriptor app;
 *   app.clientAppName = "VerdlesPanel";
 *   std::string xml;
 *   if (app.toXMLString(xml)) ...   // <ClientAppDescriptor><clientAppName>...
 */
#ifndef VERDLES_ANALYTICS_CLIENTAPPDESCRIPTOR_H
#define VERDLES_ANALYTICS_CLIENTAPPDESCRIPTOR_H

#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

namespace Analytics {

class VERDLES_EXPORT ClientAppDescriptor {
public:
    std::string clientAppName;     // the reporting application's name
    std::string clientAppVersion;  // and its version
    std::string vtqPrefix;         // passed through unchanged

    /* The three fields as children of <ClientAppDescriptor/>, always all
       three. True and `xml` replaced when the text was built; false with
       `xml` untouched. */
    bool toXMLString(std::string& xml) const;
};

}  // namespace Analytics

#endif  // VERDLES_ANALYTICS_CLIENTAPPDESCRIPTOR_H
