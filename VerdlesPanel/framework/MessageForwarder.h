/* MessageForwarder.h — sends one received message on to applets, each time
 * exactly as the manager's sendMessage sends a copy of it retargeted to that
 * applet: targetType "Applet", the applet's id and version, every other
 * field as received, and empty source fields filled from the manager's
 * identity.
 *
 *   MessageForwarder forwarder;                           // kept, one per path
 *   MessageForwarder::Event event(forwarder, *this, message,
 *                                 MessageForwarder::SendsThroughBase(*this));
 *   event.sendToApplet(child.appletID, child.version, reply);
 *
 * A manager whose sendMessage is the base one gets the same record without
 * the copy: it points into the received message and goes straight to the
 * gateway, so a forward costs nothing per payload byte. Any other manager
 * gets one copy per event, retargeted for each applet and sent with its
 * virtual sendMessage.
 *
 * [host thread] Not locked. Events nest (a send may come back into the
 * library and forward again): each depth has a kept object of its own.
 */
#ifndef VERDLES_FRAMEWORK_MESSAGEFORWARDER_H
#define VERDLES_FRAMEWORK_MESSAGEFORWARDER_H

#include <string>
#include <type_traits>
#include <typeinfo>

#include <VerdlesPanel/framework/MessageObject.h>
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
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

        /* Sends the message to applet `targetID` `targetVersion` and reads
           the reply into `reply` (empty when none came), reusing its
           buffer: a caller that sends many keeps one text. The two target
           texts may change or vanish during the send: they are copied
           first. */
        void sendToApplet(const std::string& targetID, const std::string& targetVersion, std::string& reply);

    private:
        ProcessMessageManager& sender;
        const MessageObject& received;
        const bool direct;
        verdles::detail::ReusableMessageObjects::Lease lease;
    };

    MessageForwarder() = default;
    MessageForwarder(const MessageForwarder&) = delete;
    MessageForwarder& operator=(const MessageForwarder&) = delete;

private:
    verdles::detail::ReusableMessageObjects kept;  // per depth: the copy, or the target texts
};

#endif  // VERDLES_FRAMEWORK_MESSAGEFORWARDER_H
