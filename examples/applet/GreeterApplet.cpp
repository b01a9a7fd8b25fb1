// The greeter applet: its handlers, its one manager and its module name.
#include "GreeterApplet.h"

#include <VerdlesPanel/container_client/ContainerClient.h>
#include <VerdlesPanel/container_client/ContainerClientInfo.h>
#include <VerdlesPanel/container_client/TrayNotificationData.h>
#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/PluginLog.h>
#include <VerdlesPanel/utils/XMLParser.h>

// The module name of every log line of this applet, the framework's lines
// included; it replaces the framework's default ("VerdlesUI").
VERDLES_MODULE_NAME("Greeter");

namespace {

const char kLogComponent[] = "GREETER";

/* The text of `query` in `xml`; empty when the payload is not XML or has
   no such element. */
std::string textAt(const std::string& xml, const char* query)
{
    PelixUtils::XMLParser document;
    std::string text;
    if (document.initWithXMLString(xml)) {
        document.stringValueForXQuery(query, text);
    }
    return text;
}

}  // namespace

bool GreeterApplet::initialize(const char* commandLineArguments, InitializationStructure* init)
{
    if (!ProcessMessageManager::initialize(commandLineArguments, init)) {
        return false;
    }
    clicks = 0;
    registerHandler("Greet", &GreeterApplet::greet);
    registerHandler("Notify", &GreeterApplet::notify);
    registerHandler("GreetingClicked", &GreeterApplet::greetingClicked);  // takes the whole message
    registerHandler("Clicks", &GreeterApplet::clickCount);
    registerHandler("OpenGreeter", &GreeterApplet::openGreeter);
    registerHandler("CloseGreeter", &GreeterApplet::closeGreeter);
    return true;
}

bool GreeterApplet::finalize(const char* finalizeInfo)
{
    // The base destroys the instance registry and returns false: it cannot
    // know whether the applet's own shutdown went well. The host reads 0
    // from finalize as a failed shutdown, so an applet whose shutdown
    // succeeded returns true after the base's clean-up.
    ProcessMessageManager::finalize(finalizeInfo);
    return true;
}

ProcessMessageOutput GreeterApplet::greet(const std::string& payload)
{
    std::string name = textAt(payload, "/greet/name");
    if (name.empty()) {
        name = "stranger";
    }
    PelixUtils::XMLParser reply;
    void* root = nullptr;
    std::string text;
    if (!reply.initWithXMLString("<greeting/>") || !reply.setValueForXQuery("/greeting", "Hello, " + name) ||
        !reply.getRootNode(root) || !reply.getXMLStringOfNode(root, text)) {
        return "<error/>";  // a literal: handed to the host as it is
    }
    return text;  // a std::string: handed over as a heap copy, released by the host
}

ProcessMessageOutput GreeterApplet::notify(const std::string& payload)
{
    TrayNotificationData note;
    note.iconType = TrayNotificationData::NotificationIconType::app;
    note.title = textAt(payload, "/notify/title");
    note.message = textAt(payload, "/notify/message");
    note.onActionMessage = "GreetingClicked";  // what the container sends back on a click

    ContainerClientInfo info;
    info.sourceID = appletID;
    info.sourceVersion = appletVersion;
    info.sourceInstanceID = appletInstanceID;
    info.targetID = kContainerID;
    info.targetVersion = kContainerVersion;
    ContainerClient container(info, getExternalGateway());
    // true: the record names this applet as the receiver of the click.
    if (container.showTrayNotification(note, true)) {
        return "true";
    }
    return "false";
}

ProcessMessageOutput GreeterApplet::greetingClicked(const MessageObject& message)
{
    ++clicks;
    VERDLES_LOG(kHostLogNote, kLogComponent, "Greeting clicked (%d so far), from %s", clicks,
                message.sourceID.c_str());
    return "Success";
}

ProcessMessageOutput GreeterApplet::clickCount(const std::string&)
{
    return "<clicks>" + std::to_string(clicks) + "</clicks>";
}

ProcessMessageOutput GreeterApplet::openGreeter(const std::string& payload)
{
    const std::string instance = textAt(payload, "/open/instance");
    // An instance under the one manager's own id would take its messages.
    if (this != GetMessageManager() || instance.empty() || instance == appletInstanceID) {
        return "Failure";
    }
    if (ProcessMessageManager::getInstance(instance, true) == nullptr) {
        return "Failure";
    }
    VERDLES_LOG(kHostLogNote, kLogComponent, "Greeter instance %s opened", instance.c_str());
    return "Success";
}

ProcessMessageOutput GreeterApplet::closeGreeter(const std::string& payload)
{
    const std::string instance = textAt(payload, "/close/instance");
    if (this != GetMessageManager() || !ProcessMessageManager::removeInstance(instance)) {
        return "Failure";
    }
    VERDLES_LOG(kHostLogNote, kLogComponent, "Greeter instance %s closed", instance.c_str());
    return "Success";
}

ProcessMessageManager* GreeterApplet::createInstance()
{
    const ProcessMessageManager* applet = GetMessageManager();
    auto* instance = new GreeterApplet;
    instance->isHighDPI = applet->isHighDPI;
    instance->appletID = applet->appletID;
    instance->appletVersion = applet->appletVersion;
    instance->appletDIR = applet->appletDIR;
    instance->gateway = applet->gateway;  // the host's callbacks, nothing else
    return instance;
}

ProcessMessageManager* GetMessageManager()
{
    static GreeterApplet applet;
    return &applet;
}
