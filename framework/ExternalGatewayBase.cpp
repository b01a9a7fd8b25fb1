/*
 * Sends messages to the host through function pointers copied from the host's
 * InitializationStructure. registerHost has to supply a send pointer first: while it is null, a
 * send returns an empty string. The Core and ProcessExe variants overwrite the caller's
 * targetType, then share sendMessage with the plain one.
 */
#include <VerdlesPanel/framework/ExternalGatewayBase.h>

#include <VerdlesPanel/framework/MessageObject.h>

ExternalGatewayBase::ExternalGatewayBase()
    : sendMessageFnPtr(nullptr), logMessageFnPtr(nullptr), hostFnPtr3(nullptr), hostFnPtr4(nullptr)
{
}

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
    if (sendMessageFnPtr == nullptr) {
        return std::string();
    }
    ReleaseOutputFn release = nullptr;
    // The record points into message's own strings, so message must stay alive and unchanged until
    // this call returns.
    const char* reply = sendMessageFnPtr(message.convertToMessageStruct(), &release);
    if (reply == nullptr) {
        return std::string();
    }
    std::string copy;
    try {
        copy.assign(reply);
    } catch (...) {
        // Out of memory: the reply is lost, but the host's buffer is still
        // handed back below.
        copy.clear();
    }
    // Comes after the copy, because the reply may be gone once it is released.
    if (release != nullptr) {
        release(reply);
    }
    return copy;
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
