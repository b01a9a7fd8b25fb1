/* MessageForwarder.h — sends one received message on to applets, each time
 * exactly as the manager's sendMessage sends a copy of it retargeted to that
 * applet: targetType "Applet", the applet's id and version, every other
 * field as received, and empty source fields filled from the manager's
 * identity.
 *
 *   MessageForwarder forwarder;                           // kept, one per path
 *   MessageForwarder::Event event(forwarder, *this, message,
 *                                 MessageForwarder::SendsThroughBase(*this));
 *   event.sendToApplet(targetID, targetVersion, reply);              // copies both
 *   event.sendToAppletAndRead(child.appletID, child.version,         // copies nothing
 *                             [&](const char* text) { sawZero = sawZero || std::strcmp(text, "0") == 0; });
 *
 * The received message is a MessageObject or the host's own record, as
 * processMessage received it. A manager whose sendMessage is the base one
 * gets the same record without a copy: it points into the received message
 * and goes straight to the gateway, so a forward costs nothing per payload
 * byte, and sendToAppletAndRead reads each reply where the host left it and
 * points the record at the caller's target texts.
 * Any other manager gets one copy per event, retargeted for each applet and
 * sent with its virtual sendMessage.
 *
 * [host thread] Not locked. Events nest (a send may come back into the
 * library and forward again): each depth has a kept object of its own.
 */
#ifndef VERDLES_FRAMEWORK_MESSAGEFORWARDER_H
#define VERDLES_FRAMEWORK_MESSAGEFORWARDER_H

#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <VerdlesPanel/framework/ExternalGatewayBase.h>
#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/framework/ReusableMessageObjects.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT MessageForwarder {
public:
    /* Whether `manager` sends with the base sendMessage: its class
       `Manager` does not override it (checked when compiling) and the
       object is of exactly that class, not of one derived from it. */
    template <typename Manager>
    static bool SendsThroughBase(const Manager& manager)
    {
        using BaseSend = std::string (ProcessMessageManager::*)(MessageObject&);
        return std::is_same<decltype(&Manager::sendMessage), BaseSend>::value &&
               typeid(manager) == typeid(Manager);
    }

    /* The forwarding of one received message, for as long as it lives. */
    class VERDLES_EXPORT Event {
    public:
        /* `direct`: the manager sends with the base sendMessage (see
           SendsThroughBase); otherwise the message is copied here. The
           message and the manager must outlive the event. May throw
           std::bad_alloc. */
        Event(MessageForwarder& forwarder, ProcessMessageManager& sender, const MessageObject& message,
              bool direct);
        /* The same for a record as processMessage received it (valid by
           MessageObject::IsValidMessageStruct, read by the rules of
           MessageObject(const MessageStruct&)), which must outlive the
           event. */
        Event(MessageForwarder& forwarder, ProcessMessageManager& sender, const MessageStruct& record,
              bool direct);
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

        /* Sends the message to applet `targetID` `targetVersion` and reads
           the reply into `reply` (empty when none came), reusing its
           buffer: a caller that sends many keeps one text. The two target
           texts may change or vanish during the send: they are copied
           first. */
        void sendToApplet(const std::string& targetID, const std::string& targetVersion, std::string& reply);
        /* Reads a reply where the host left it: the text ("" when none
           came), valid only during the call. Must not throw. */
        using ReplyReader = void (*)(const char* reply, void* context);
        /* Sends as sendToApplet does with nothing copied, where the manager
           sends directly: the reply is handed to read(reply, context) where
           the host left it, and the record points at the two target texts
           themselves. So they must stay as they are until this returns,
           whatever the host calls in the library meanwhile: texts of the
           caller's that no handler changes (the panel's children change
           only in initialize and finalize, which are refused while a send
           is out). */
        void sendToAppletAndRead(const std::string& targetID, const std::string& targetVersion,
                                 ReplyReader read, void* context);
        /* The same with read(const char* reply) called; `read` must not
           throw. */
        template <typename Read>
        void sendToAppletAndRead(const std::string& targetID, const std::string& targetVersion, Read&& read)
        {
            if (!direct) {
                using Reader = std::remove_reference_t<Read>;
                sendToAppletAndRead(
                    targetID, targetVersion,
                    [](const char* reply, void* context) { (*static_cast<Reader*>(context))(reply); },
                    const_cast<void*>(static_cast<const void*>(&read)));
                return;
            }
            sendDirect(targetID.c_str(), targetVersion.c_str(), read);
        }

    private:
        ProcessMessageManager& sender;
        const bool direct;
        // Direct: the record every send starts from, pointing into the
        // received message; its targets are set per send, and so are the
        // source fields when one of them is empty (`fillsSource`).
        MessageStruct received;
        bool fillsSource;
        // Not direct: the kept object that holds the retargeted copy.
        std::optional<verdles::detail::ReusableMessageObjects::Lease> lease;

        std::string sendCopy(const std::string& targetID, const std::string& targetVersion);

        /* A source field as the base sendMessage sends it: as received, or
           the manager's own value when the received one is empty. */
        static const char* sourceText(const char* received, const std::string& own)
        {
            return received[0] != '\0' ? received : own.c_str();
        }
        /* The direct send to `targetID` `targetVersion`. */
        template <typename Read>
        void sendDirect(const char* targetID, const char* targetVersion, Read& read)
        {
            // A fresh record for each send: the host may have written into
            // the last one.
            MessageStruct record = received;
            record.targetID = targetID;
            record.targetVersion = targetVersion;
            if (fillsSource) {
                // Taken afresh each time: the manager's texts may change
                // while the host has a send.
                record.sourceID = sourceText(received.sourceID, sender.appletID);
                record.sourceVersion = sourceText(received.sourceVersion, sender.appletVersion);
                record.sourceInstanceID = sourceText(received.sourceInstanceID, sender.appletInstanceID);
            }
            sender.gateway.sendRecordAndRead(&record, read);
        }
    };

    MessageForwarder() = default;
    MessageForwarder(const MessageForwarder&) = delete;
    MessageForwarder& operator=(const MessageForwarder&) = delete;

private:
    verdles::detail::ReusableMessageObjects kept;  // per depth: the copy
};

#endif  // VERDLES_FRAMEWORK_MESSAGEFORWARDER_H
