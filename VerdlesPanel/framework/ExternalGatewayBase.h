/* ExternalGatewayBase.h — the way out of the library: sends a message
 * object through the host's send callback and returns the reply text.
 *
 *   ExternalGatewayBase gateway;
 *   gateway.registerHost(init);
 *   std::string reply = gateway.sendMessageToHost(message);
 *
 * Every manager embeds one; clients that send on the library's behalf
 * borrow a pointer to it. The reply is copied (or read in place, with
 * sendRecord and a reader) before the host's buffer is released with the
 * release function the host handed back, and no pointer into the sent
 * record outlives the call. Never throws.
 */
#ifndef VERDLES_FRAMEWORK_EXTERNALGATEWAYBASE_H
#define VERDLES_FRAMEWORK_EXTERNALGATEWAYBASE_H

#include <string>

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class MessageObject;

class VERDLES_EXPORT ExternalGatewayBase {
public:
    /* Entries 2 to 5 of the host's InitializationStructure; all null until
       registerHost. logMessageFnPtr is a copy of the record's entry that
       nothing reads: the library logs through the one sink the exported
       initialize installs (HostLogSink, framework/PluginLog.h). */
    HostSendMessageFn sendMessageFnPtr;
    HostLogMessageFn logMessageFnPtr;
    HostReservedFn hostFnPtr3;
    HostReservedFn hostFnPtr4;

    ExternalGatewayBase();

    /* Copies the host's entries; false (nothing changes) for null. */
    bool registerHost(const InitializationStructure* init);

    /* Same as sendMessage; the name clients use. */
    std::string sendMessageToHost(const MessageObject& message);
    /* The host's reply, or an empty text when there is no send callback,
       the reply is null or it cannot be copied. */
    std::string sendMessage(const MessageObject& message);
    /* Sends a record the caller built (its texts valid until this
       returns), copies the reply into `reply` (when not null; empty when
       none came or it cannot be copied) and hands the host's buffer back.
       A caller that sends many records reuses one `reply` text. */
    void sendRecord(MessageStruct* record, std::string* reply);
    /* The same with the reply read where the host left it: read(text)
       gets the reply ("" when none came), valid only during that call,
       before the host's buffer is handed back. No copy. `read` must not
       throw. */
    template <typename Read>
    void sendRecordAndRead(MessageStruct* record, Read&& read)
    {
        ReleaseOutputFn release = nullptr;
        const char* text = sendMessageFnPtr != nullptr ? sendMessageFnPtr(record, &release) : nullptr;
        if (text == nullptr) {
            read("");
            return;
        }
        read(text);
        if (release != nullptr) {
            release(text);
        }
    }
    /* Copies `text` into `reply` (empty when it cannot be copied), reusing
       its buffer. */
    static void CopyReply(const char* text, std::string& reply) noexcept;
    /* Sets the message's targetType to "Core" and sends it. */
    std::string sendMessageToCore(MessageObject& message);
    /* Sets the message's targetType to "ProcessExe" and sends it. */
    std::string sendMessageToProcContainer(MessageObject& message);
};

#endif  // VERDLES_FRAMEWORK_EXTERNALGATEWAYBASE_H
