/* VerdlesBLMessageProcessor.h — the panel's message processor: registers
 * the panel's command table, creates its container client, fetches its
 * localized title, loads, initialises and forwards events to its child
 * panels and unloads them at finalisation.
 *
 *   ProcessMessageManager* manager = GetMessageManager();   // this class
 *   manager->initialize(commandLineArguments, &init);       // table, client, title, children
 *
 * The library's one manager: a function-local static returned by
 * GetMessageManager and GetInstance. [host thread] Everything runs inside
 * the host's calls into the library; nothing is locked. The entry points
 * refuse an initialize or finalize made while another call is running.
 */
#ifndef VERDLES_PANEL_VERDLESBLMESSAGEPROCESSOR_H
#define VERDLES_PANEL_VERDLESBLMESSAGEPROCESSOR_H

#include <map>
#include <string>

#include <VerdlesPanel/container_client/ContainerClient.h>
#include <VerdlesPanel/framework/MessageForwarder.h>
#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/framework/ProcessMessageOutput.h>
#include <VerdlesPanel/panel/ChildPanel.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT VerdlesBLMessageProcessor : public ProcessMessageManager {
public:
    /* Key -> child, visited in ascending key order by every walk. A walk
       whose map is changed under it (by a call that re-entered the library
       from inside a send) goes on with the keys above the one it visited. */
    std::map<int, ChildPanel> childPanels;
    /* The localized panel title sent to the user interface with "Init". */
    std::string tabDisplayName;
    /* Owned; null until initialize. */
    ContainerClient* containerClient;

    VerdlesBLMessageProcessor();
    VerdlesBLMessageProcessor(const VerdlesBLMessageProcessor&) = delete;
    VerdlesBLMessageProcessor& operator=(const VerdlesBLMessageProcessor&) = delete;
    ~VerdlesBLMessageProcessor() override;

    /* The single processor (the one GetMessageManager returns). */
    static VerdlesBLMessageProcessor* GetInstance();

    /* Base initialisation (false stops here), then the command table, a
       new container client, the title and the child panels. */
    bool initialize(const char* commandLineArguments, InitializationStructure* init) override;
    /* Asks the core to unload the child panels, as it names them now.
       True. The argument is not used. */
    bool finalize(const char* finalizeInfo) override;

    // --- handlers ------------------------------------------------------------
    /* "INIT" to the user interface with the title, "Init" to every child
       with the payload plus the sender's sourceInstanceID. "Success", or
       "<error/>" (nothing sent) when the payload is not XML. */
    ProcessMessageOutput Init(const MessageObject& message);
    ProcessMessageOutput SendMessageToUIAndChildPanels(const MessageObject& message);
    /* Forwards to every child; "Success", or for "canSelfUpdate" an owned
       <response> document ("0" when some child answered "0"). Each child
       gets what the virtual sendMessage sends for a retargeted copy
       (MessageForwarder: no copy where the base sendMessage is in use). */
    ProcessMessageOutput SendMessageToChildPanels(const MessageObject& message);
    ProcessMessageOutput SignInComplete(const MessageObject& message);
    ProcessMessageOutput SignedOut(const MessageObject& message);
    ProcessMessageOutput OnUIQuit(const MessageObject& message);
    /* Asks the container to show its proxy dialog; an empty reply. */
    ProcessMessageOutput ShowProxyDialog(const std::string& payload);

    // --- sending ---------------------------------------------------------------
    /* A copy retargeted to the user interface (an empty payload becomes
       "<xmldata></xmldata>"); the reply is ignored. True. */
    bool sendMessageToUI(const MessageObject& message);
    /* Sets targetType "Core" and sends. */
    std::string sendMessageToCore(MessageObject& message);
    std::string sendSyncMessageToZAV(const std::string& message, const std::string& xmlData);

    // --- child panels ------------------------------------------------------------
    /* Rebuilds childPanels from the core's "GetAppletRelationshipInfo"
       answer (empty when none or unusable came). */
    void getChildPanelDataFromCore();
    /* Rebuilds the map and asks the core to load every child. */
    void loadChildPanels();
    /* Sends "Init" with `initDocument` to every child. */
    void initChildPanels(const std::string& initDocument);

    // --- localization --------------------------------------------------------------
    /* tabDisplayName = the localized title. True. */
    bool initLocalization();
    /* The localization applet's text for `key`; "Undefined" when none came. */
    std::string getLocalizedData(const std::string& key);
    /* The locale the localization applet names, or "en_US". */
    void getLocaleForApplet(std::string& locale);

private:
    /* What SendMessageToChildPanels forwards with, one object per nesting depth. */
    MessageForwarder forwarder;

    /* SendMessageToChildPanels on the host's record itself: the record
       handler of the commands whose handlers only forward. */
    ProcessMessageOutput forwardRecordToChildPanels(const MessageStruct& record);
    /* Forwards `received` (the message or the host's record of it) to
       every child; the reply to `command`. */
    template <typename Received>
    ProcessMessageOutput forwardToChildPanels(const Received& received, const char* command);
    void registerCommands();
    void replaceContainerClient();
    void unloadChildPanels();
};

#endif  // VERDLES_PANEL_VERDLESBLMESSAGEPROCESSOR_H
