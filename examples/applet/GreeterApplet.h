/* GreeterApplet.h — a small applet built on the VerdlesPanel framework kit.
 *
 * It greets by name, shows a tray notification through the container, and
 * hears back from the container when the user clicks that notification:
 *
 *   "Greet"            <greet><name>Ada</name></greet>
 *                      -> <greeting>Hello, Ada</greeting> (a heap reply)
 *   "Notify"           <notify><title>T</title><message>M</message></notify>
 *                      -> "ShowTrayNotification" to the container; "true"
 *                      when the container showed it, else "false"
 *   "GreetingClicked"  sent back by the container on a click; counted
 *                      -> "Success"
 *   "Clicks"           -> <clicks>N</clicks>, the clicks this instance took
 *   "OpenGreeter"      <open><instance>2</instance></open>
 *                      -> a second instance of the applet, registered
 *                      under "2"; "Success", or "Failure" for an empty id
 *                      or the id of the applet's own manager
 *   "CloseGreeter"     <close><instance>2</instance></close>
 *                      -> that instance destroyed; "Success", or "Failure"
 *                      when none is registered under the id
 *
 * Instances: a host that shows the applet twice sends each message with a
 * targetInstanceID, and the framework hands it to the manager registered
 * under that id (else to the applet's one manager). Each instance is a
 * GreeterApplet of its own, with its own click count; its notifications
 * name it (sourceInstanceID and the receiver's instanceId), so the
 * container's click comes back to the instance that showed it. Only the
 * applet's one manager opens and closes instances, so that no instance
 * destroys itself while it handles a message.
 *
 * The framework's entry points (initialize, processMessage, finalize) find
 * the applet through GetMessageManager, defined in GreeterApplet.cpp.
 */
#ifndef GREETER_APPLET_H
#define GREETER_APPLET_H

#include <string>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/framework/ProcessMessageOutput.h>

class GreeterApplet : public ProcessMessageManager {
public:
    /* The container that shows the notifications. */
    static constexpr const char* kContainerID = "Q4Container_BL";
    static constexpr const char* kContainerVersion = "1.0";

    /* The framework's set-up (identity, gateway, log), then the handlers. */
    bool initialize(const char* commandLineArguments, InitializationStructure* init) override;
    /* The framework's clean-up, then true: see GreeterApplet.cpp. */
    bool finalize(const char* finalizeInfo) override;

    ProcessMessageOutput greet(const std::string& payload);
    ProcessMessageOutput notify(const std::string& payload);
    ProcessMessageOutput greetingClicked(const MessageObject& message);
    ProcessMessageOutput clickCount(const std::string& payload);
    ProcessMessageOutput openGreeter(const std::string& payload);
    ProcessMessageOutput closeGreeter(const std::string& payload);

    /* A new instance for the framework's registry. The registry gives it
       only its appletInstanceID: the identity and the gateway, which
       initialize filled in on the applet's one manager, are copied from
       there. */
    ProcessMessageManager* createInstance() override;

    /* Clicks on this instance's notifications since it was made (the one
       manager: since the applet was initialised). */
    int clicks = 0;
};

#endif  // GREETER_APPLET_H
