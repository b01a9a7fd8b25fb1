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

    /* Clicks on a notification since the applet was initialised. */
    int clicks = 0;
};

#endif  // GREETER_APPLET_H
