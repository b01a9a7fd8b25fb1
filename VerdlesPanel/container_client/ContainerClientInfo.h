/* ContainerClientInfo.h — who a ContainerClient speaks for and which applet
 * is the container. The caller fills it; ContainerClient copies it.
 *
 *   ContainerClientInfo info;
 *   info.sourceID = "VerdlesPanel_BL";   info.sourceVersion = "1.0";
 *   info.targetID = "Q4Container_BL";    info.targetVersion = "1.0";
 */
#ifndef VERDLES_CONTAINER_CLIENT_CONTAINERCLIENTINFO_H
#define VERDLES_CONTAINER_CLIENT_CONTAINERCLIENTINFO_H

#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT ContainerClientInfo {
public:
    std::string sourceID;          // the calling applet: sourceID of every command
    std::string sourceVersion;     // the sender's version
    std::string sourceInstanceID;  // the sender's instance
    std::string targetID;          // the container applet: targetID of every command
    std::string targetVersion;     // the container's version
};

#endif  // VERDLES_CONTAINER_CLIENT_CONTAINERCLIENTINFO_H
