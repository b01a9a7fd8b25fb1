#include <VerdlesPanel/framework/ExternalGatewayBase.h>

#include <VerdlesPanel/framework/MessageObject.h>

#include <cstring>

ExternalGatewayBase::ExternalGatewayBase()
    : sendMessageFnPtr(nullptr), logMessageFnPtr(nullptr), hostFnPtr3(nullptr), hostFnPtr4(nullptr)
{}

bool ExternalGatewayBase::registerHost(const InitializationStructure* init)
{
    if (init == nullptr) {
        return false;
    }
    sendMessageFnPtr = init->sendMessageFnPtr;
    logMessageFnPtr = init->logMessageFnPtr;
    hostFnPtr3 = init->hostFnPtr3;
    hostFnPtr4 = init->hostFnPtr4;
    return true;
}

std::string ExternalGatewayBase::sendMessageToHost(const MessageObject& message)
{
    return sendMessage(message);
}

std::string ExternalGatewayBase::sendMessage(const MessageObject& message)
{
    std::string reply;
    sendRecord(message.convertToMessageStruct(), &reply);
    return reply;
}

void ExternalGatewayBase::CopyReply(const char* text, std::string& reply) noexcept
{
    try {
        // Within the capacity, resizing and copying is cheaper than
        // assign()'s general replace, and neither allocates. A reply that
        // outgrows the buffer is assigned: resize would fill the new
        // buffer with zeros only to overwrite them.
        const std::size_t length = std::strlen(text);
        if (length > reply.capacity()) {
            reply.assign(text, length);
            return;
        }
        if (reply.size() != length) {  // resize is a call even when nothing changes
            reply.resize(length);
        }
        std::memcpy(&reply[0], text, length);
    } catch (...) {
        // Out of memory: the reply is lost, but the host's buffer is
        // still handed back.
        reply.clear();
    }
}

void ExternalGatewayBase::sendRecord(MessageStruct* record, std::string* reply)
{
    sendRecordAndRead(record, [reply](const char* text) {
        if (reply != nullptr) {
            CopyReply(text, *reply);
        }
    });
}

std::string ExternalGatewayBase::sendMessageToCore(MessageObject& message)
{
    message.targetType = "Core";
    return sendMessage(message);
}

std::string ExternalGatewayBase::sendMessageToProcContainer(MessageObject& message)
{
    message.targetType = "ProcessExe";
    return sendMessage(message);
}
