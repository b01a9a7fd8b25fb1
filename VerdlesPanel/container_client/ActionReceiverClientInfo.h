/* ActionReceiverClientInfo.h — the applet instance that receives the action
 * message of a user-interface element (an alert's button, the status bar's
 * action, a click on a tray notification).
 *
 *   AlertData alert;
 *   alert.actionReceiverClientInfo.id = "MyApplet";
 *
 * The records that carry one write it as the block
 *   <ActionReceiverClientInfo><id/><version/><instanceId/></ActionReceiverClientInfo>
 * and read it back from the first such block anywhere in their document.
 */
#ifndef VERDLES_CONTAINER_CLIENT_ACTIONRECEIVERCLIENTINFO_H
#define VERDLES_CONTAINER_CLIENT_ACTIONRECEIVERCLIENTINFO_H

#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT ActionReceiverClientInfo {
public:
    std::string id;          // applet id of the receiver
    std::string version;     // applet version of the receiver
    std::string instanceId;  // instance id of the receiver
};

#endif  // VERDLES_CONTAINER_CLIENT_ACTIONRECEIVERCLIENTINFO_H
