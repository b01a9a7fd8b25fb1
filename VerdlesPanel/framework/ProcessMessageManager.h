/* ProcessMessageManager.h — the base of every message processor: the
 * applet's identity, its gateway to the host, dispatch of incoming commands
 * to handlers registered by name, the registry of manager instances and the
 * operations that send messages to the core, the container, other applets
 * and the parent applet.
 *
 *   class MyApplet : public ProcessMessageManager {
 *       ProcessMessageOutput onPing(const std::string& xml) { return "Success"; }
 *   };
 *   ProcessMessageManager::registerHandler("Ping", &MyApplet::onPing);
 *
 * The applet defines GetMessageManager, which returns its one manager.
 *
 * Instance managers: a host that runs several instances of the applet sends
 * each message with a targetInstanceID; the entry points hand it to the
 * manager registered under that id in mInstances, else to the applet's one
 * manager. getInstance(id, true) makes a missing one through the applet's
 * createInstance and gives it nothing but its appletInstanceID: no
 * identity (appletID, appletVersion, appletDIR) and no gateway, since
 * initialize ran on the applet's one manager only. An applet that makes
 * instances copies what they need from GetMessageManager() in its
 * createInstance (the identity, and the gateway, which holds nothing but
 * the host's callbacks).
 *
 * [host thread] Nothing here is locked: the host never overlaps calls into
 * the library. Handlers run inside the host's processMessage call and may
 * send messages (re-entering the host) before they return.
 */
#ifndef VERDLES_FRAMEWORK_PROCESSMESSAGEMANAGER_H
#define VERDLES_FRAMEWORK_PROCESSMESSAGEMANAGER_H

#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <VerdlesPanel/framework/ClassFunctionMapper.h>
#include <VerdlesPanel/framework/ExternalGatewayBase.h>
#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/ProcessMessageOutput.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT ProcessMessageManager {
public:
    /* Handlers that take the payload text. */
    using PayloadHandler =
        PelixUtils::ClassFunctionMapper<ProcessMessageOutput, const std::string&, ProcessMessageManager>;
    /* Handlers that take the whole message. */
    using MessageHandler =
        PelixUtils::ClassFunctionMapper<ProcessMessageOutput, const MessageObject&, ProcessMessageManager>;
    /* Handlers that take the host's record itself (registerRecordHandler). */
    using RecordHandler =
        PelixUtils::ClassFunctionMapper<ProcessMessageOutput, const MessageStruct&, ProcessMessageManager>;

    bool isHighDPI;                   // from the command-line arguments' <isHighDPI>
    std::string appletID;             // this applet's identity, from the command-line arguments
    std::string appletVersion;        // its version
    std::string appletInstanceID;     // also this manager's key in mInstances
    std::string appletDIR;            // its installation folder
    ExternalGatewayBase gateway;      // the way to the host
    std::string parentAppletID;       // cached after the core first names the parent
    std::string parentAppletVersion;  // cached with parentAppletID

    ProcessMessageManager();
    ProcessMessageManager(const ProcessMessageManager&) = delete;
    ProcessMessageManager& operator=(const ProcessMessageManager&) = delete;

    // The order of the virtual operations below is part of the binary
    // interface shared with applets built separately: do not reorder.
    virtual ~ProcessMessageManager();
    /* Keeps the host's callbacks in the gateway and reads the identity from
       the <CommandLineArguments/> document. True. (The host's log callback
       is installed by the exported initialize before it calls this, for
       the framework's lines and the utilities' alike, so an override that
       skips this base call still logs.) */
    virtual bool initialize(const char* commandLineArguments, InitializationStructure* init);
    /* Destroys every registered instance and empties the registry. False. */
    virtual bool finalize(const char* finalizeInfo);
    /* Runs the handler registered for `message`: first mFunctionMapper
       (with `xmlData`), then mFunctionMessageObjectMapper (with the
       message). True when one ran (its reply is in `output`); otherwise a
       warning is logged, `output` is left alone and the result is false. */
    virtual bool processMessage(const std::string& message, const std::string& xmlData,
                                ProcessMessageOutput& output, const MessageObject& messageObject);
    virtual ExternalGatewayBase* getExternalGateway();
    /* Fills empty source fields with this applet's identity (the caller's
       object changes), sends through the gateway and returns the reply
       (empty when none came). */
    virtual std::string sendMessage(MessageObject& messageObject);
    virtual std::string sendSyncMessageToCore(const std::string& message, const std::string& xmlData);
    virtual std::string sendAsyncMessageToCore(const std::string& message, const std::string& xmlData);
    virtual std::string sendSyncMessageToContainer(const std::string& message, const std::string& xmlData);
    virtual std::string sendAsyncMessageToContainer(const std::string& message, const std::string& xmlData);
    virtual std::string sendSyncMessageToApplet(const std::string& targetID, const std::string& targetVersion,
                                                const std::string& message, const std::string& xmlData);
    virtual std::string sendAsyncMessageToApplet(const std::string& targetID,
                                                 const std::string& targetVersion, const std::string& message,
                                                 const std::string& xmlData);
    /* Sends a copy of the message addressed to the parent applet (targetID
       and targetVersion replaced; targetType as the caller set it). The
       parent is asked of the core ("GetAppletRelation") until it is known,
       then cached for the manager's life. */
    virtual std::string sendMessageToParent(const MessageObject& messageObject);
    /* The same for a new message with targetType "Applet". */
    virtual std::string sendMessageToParent(const std::string& message, const std::string& xmlData,
                                            bool isAsync);
    /* A new manager of the applet's class for the instance registry, or
       null (the base has no factory). It starts with no identity and no
       gateway (see the top of this header). */
    virtual ProcessMessageManager* createInstance();

    /* The applet's resources: <appletDIR>/<name>UI.bundle/Contents/Resources
       (name = the last component of appletDIR) when that exists, else
       <appletDIR>/resource. Empty while appletDIR is unknown. */
    std::string getResourceDir() const;

    /* The manager registered under `instanceID`, or null. With `create`, a
       missing one is made by GetMessageManager()'s createInstance and
       registered under `instanceID` (a new GUID text when empty), which
       becomes its appletInstanceID; null when there is no factory. */
    static ProcessMessageManager* getInstance(const std::string& instanceID, bool create);
    /* Destroys and unregisters; false when nothing is registered there. */
    static bool removeInstance(const std::string& instanceID);
    static bool removeInstance(ProcessMessageManager* manager);

    /* Registers `method` of the manager class `Manager` as the handler of
       `command`, in mFunctionMapper (a method taking the payload) or in
       mFunctionMessageObjectMapper (one taking the whole message), in place
       of an earlier one. It runs on the manager that dispatches the
       message, which must be a `Manager`: the applet's one manager, or an
       instance its createInstance made. */
    template <typename Manager>
    static void registerHandler(const std::string& command,
                                ProcessMessageOutput (Manager::*method)(const std::string&))
    {
        static_assert(std::is_base_of<ProcessMessageManager, Manager>::value,
                      "a handler is a method of a class derived from ProcessMessageManager");
        mFunctionMapper[command] = {static_cast<PayloadHandler::Method>(method), nullptr};
    }
    /* The same for a method that takes the whole message
       (mFunctionMessageObjectMapper). */
    template <typename Manager>
    static void registerHandler(const std::string& command,
                                ProcessMessageOutput (Manager::*method)(const MessageObject&))
    {
        static_assert(std::is_base_of<ProcessMessageManager, Manager>::value,
                      "a handler is a method of a class derived from ProcessMessageManager");
        mFunctionMessageObjectMapper[command] = {static_cast<MessageHandler::Method>(method), nullptr};
    }

    /* Declares that `fromRecord` does what the message handler `method`
       does, reading the record as processMessage received it from the
       host (valid for the call; read by the rules of
       MessageObject(const MessageStruct&)) instead of a MessageObject
       copied from it. Wherever `method` is the handler processMessage
       would run for a command (registered in mFunctionMessageObjectMapper
       and not displaced by one in mFunctionMapper) and the message goes to
       a manager of exactly the class `Manager`, the exported
       processMessage runs `fromRecord` instead and copies nothing.
       `Manager` keeps the base processMessage (checked when compiling),
       and an object of a class derived from it is dispatched as before.
       Registering the same pair again changes nothing. May throw
       std::bad_alloc. */
    template <typename Manager>
    static void registerRecordHandler(ProcessMessageOutput (Manager::*method)(const MessageObject&),
                                      ProcessMessageOutput (Manager::*fromRecord)(const MessageStruct&))
    {
        using BaseProcess = bool (ProcessMessageManager::*)(const std::string&, const std::string&,
                                                            ProcessMessageOutput&, const MessageObject&);
        static_assert(std::is_base_of<ProcessMessageManager, Manager>::value,
                      "a handler is a method of a class derived from ProcessMessageManager");
        static_assert(std::is_same<decltype(&Manager::processMessage), BaseProcess>::value,
                      "a manager that overrides processMessage sees every message as a MessageObject");
        addRecordHandler(typeid(Manager), static_cast<MessageHandler::Method>(method),
                         static_cast<RecordHandler::Method>(fromRecord));
    }

    /* Command name -> handler taking the payload. Shared by all managers. */
    static std::map<std::string, PayloadHandler::ClassData> mFunctionMapper;
    /* Command name -> handler taking the message. Entries with an object
       bound are never dispatched. */
    static std::map<std::string, MessageHandler::ClassData> mFunctionMessageObjectMapper;
    /* Instance id -> manager; the registry owns the managers it holds. */
    static std::map<std::string, ProcessMessageManager*> mInstances;

private:
    static void addRecordHandler(const std::type_info& manager, MessageHandler::Method method,
                                 RecordHandler::Method fromRecord);
    std::string sendNewMessage(const char* targetType, const std::string& targetID,
                               const std::string& targetVersion, const std::string& message,
                               const std::string& xmlData, bool isAsync);
    void readIdentity(const char* commandLineArguments);
    void askCoreForParent();
};

/* The applet's one manager. Declared here and called by the entry points;
   defined by the applet (a function-local static of its manager class). */
VERDLES_EXPORT ProcessMessageManager* GetMessageManager();

#endif  // VERDLES_FRAMEWORK_PROCESSMESSAGEMANAGER_H
