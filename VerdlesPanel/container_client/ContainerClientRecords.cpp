// The container client's commands that carry a user-interface record.
#include <exception>

#include <VerdlesPanel/container_client/ActionReceiverClientInfo.h>
#include <VerdlesPanel/container_client/AlertData.h>
#include <VerdlesPanel/container_client/AlertWithListData.h>
#include <VerdlesPanel/container_client/ContainerClient.h>
#include <VerdlesPanel/container_client/DockData.h>
#include <VerdlesPanel/container_client/HeaderBarData.h>
#include <VerdlesPanel/container_client/NotificationIconData.h>
#include <VerdlesPanel/container_client/PinData.h>
#include <VerdlesPanel/container_client/StatusBarData.h>
#include <VerdlesPanel/container_client/TrayNotificationData.h>

namespace {

// Names for the two adjacent bool arguments of sendExpectingTrue, isAsync and then mainThread.
// Swapping them would still compile, so keep the order when adding a command.
const bool kAsync = true;
const bool kSync = false;
const bool kAnyThread = false;

// Copies the client's three identity strings, so the result does not depend on the client's
// lifetime. Each copy may allocate and throw, which is why the callers run this inside a try
// block.
ActionReceiverClientInfo receiverFor(const ContainerClient& client)
{
    ActionReceiverClientInfo receiver;
    receiver.id = client.sourceID;
    receiver.version = client.sourceVersion;
    receiver.instanceId = client.sourceInstanceID;
    return receiver;
}

/* The first step of the commands whose record names an action receiver:
   the container is to send the record's action back to this client. */
void fillReceiverWhen(bool fill, const ContainerClient& client, ActionReceiverClientInfo& receiver)
{
    if (fill) {
        receiver = receiverFor(client);
    }
}

/* Runs one record command. An exception (a failed allocation, or one from
   an overriding send) counts as no reply; the command may then not have
   been sent. */
template <typename Command>
bool guarded(Command command) noexcept
{
    // Because the function is noexcept, only exceptions derived from std::exception turn into
    // false; another type thrown by an overriding send would end the program through
    // std::terminate.
    try {
        // The command runs here, before the calling method returns, so the references its lambda
        // captured are still valid even when the message is sent with isAsync true.
        return command();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Unlike the record commands, this does not look at fillActionReceiverInfo and sends nothing.
void ContainerClient::fillClientInfo(ActionReceiverClientInfo& info)
{
    try {
        info = receiverFor(*this);  // built aside: `info` changes whole or not at all
    } catch (const std::exception&) {
    }
}

bool ContainerClient::showStatusBar(StatusBarData& data)
{
    return guarded([&] {
        // The receiver must be written before toXmlString runs, or the payload would carry the
        // caller's old receiver. The change stays in the record even when building the text or
        // sending fails afterwards.
        fillReceiverWhen(fillActionReceiverInfo, *this, data.actionReceiverClientInfo);
        return sendExpectingTrue("ShowStatusBar", data.toXmlString(), kAsync, kAnyThread);
    });
}

bool ContainerClient::updateDock(DockData& data)
{
    // DockData holds only showCount and count, so there is no receiver to fill before writing.
    return guarded([&] { return sendExpectingTrue("UpdateDock", data.toXmlString(), kAsync, kAnyThread); });
}

bool ContainerClient::pinNavigationTab(PinData& data)
{
    return guarded(
        [&] { return sendExpectingTrue("PinNavigationTab", data.toXmlString(), kAsync, kAnyThread); });
}

bool ContainerClient::showHeaderBar(HeaderBarData& data)
{
    return guarded(
        [&] { return sendExpectingTrue("ShowHeaderBar", data.toXmlString(), kAsync, kAnyThread); });
}

bool ContainerClient::changeNotificationIcon(NotificationIconData& data)
{
    return guarded(
        [&] { return sendExpectingTrue("ChangeNotificationIcon", data.toXmlString(), kAsync, kAnyThread); });
}

bool ContainerClient::showAlert(AlertData& data)
{
    return guarded([&] {
        fillReceiverWhen(fillActionReceiverInfo, *this, data.actionReceiverClientInfo);
        return sendExpectingTrue("ShowAlert", data.toXmlString(), kSync, kAnyThread);
    });
}

bool ContainerClient::ShowContinueOfflineBar(AlertData& data)
{
    return guarded([&] {
        fillReceiverWhen(fillActionReceiverInfo, *this, data.actionReceiverClientInfo);
        // The record type is the same as for ShowAlert; only the command text tells the two apart.
        return sendExpectingTrue("ShowContinueOfflineBar", data.toXmlString(), kSync, kAnyThread);
    });
}

bool ContainerClient::showAlertWithList(AlertWithListData& data)
{
    return guarded([&] {
        fillReceiverWhen(fillActionReceiverInfo, *this, data.actionReceiverClientInfo);
        return sendExpectingTrue("ShowAlertWithList", data.toXmlString(), kAsync, kAnyThread);
    });
}

bool ContainerClient::showTrayNotification(TrayNotificationData& data, bool fillReceiver)
{
    return guarded([&] {
        // Either flag is enough: with fillActionReceiverInfo false and fillReceiver true the
        // identity is still written. With both false the record goes out with the receiver the
        // caller set.
        fillReceiverWhen(fillActionReceiverInfo || fillReceiver, *this, data.actionReceiverClientInfo);
        return sendExpectingTrue("ShowTrayNotification", data.toXmlString(), kAsync, kAnyThread);
    });
}
