/* ContainerClient.h — the typed front of the container's user-interface
 * commands. Each method sends exactly one command to the container applet
 * through the host gateway and judges the host's reply text.
 *
 *   ContainerClientInfo info;   // who we are, which applet is the container
 *   ContainerClient client(info, manager.getExternalGateway());
 *   if (!client.ShowProxyDialog()) { ... }   // true only for the reply "true"
 *
 * The gateway is borrowed: it must outlive the client. The client keeps no
 * state after construction and never throws; a failure shows only in the
 * result (no reply from the host is the empty text).
 *
 * sendMessageFromClient is virtual so that a test or an applet can observe
 * or redirect every command.
 */
#ifndef VERDLES_CONTAINER_CLIENT_CONTAINERCLIENT_H
#define VERDLES_CONTAINER_CLIENT_CONTAINERCLIENT_H

#include <string>

#include <VerdlesPanel/container_client/ContainerClientInfo.h>
#include <VerdlesPanel/container_client/ContainerClientPayloads.h>
#include <VerdlesPanel/framework/ExternalGatewayBase.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

// The records carried by the record commands; callers include the ones they use.
class ActionReceiverClientInfo;
class AlertData;
class AlertWithListData;
class DockData;
class HeaderBarData;
class NotificationIconData;
class PinData;
class StatusBarData;
class TrayNotificationData;

class VERDLES_EXPORT ContainerClient {
public:
    std::string sourceID;          // this applet, the sender of every message
    std::string sourceVersion;     // its version
    std::string sourceInstanceID;  // its instance
    std::string targetID;          // the container applet addressed
    std::string targetVersion;     // its version
    ExternalGatewayBase* gateway;  // not owned
    /* While true, the commands that carry a record with an action receiver
       write this client's identity into it first. */
    bool fillActionReceiverInfo;

    /* Copies the identity; sends nothing. */
    ContainerClient(const ContainerClientInfo& info, ExternalGatewayBase* gateway);
    ContainerClient(const ContainerClient&) = default;
    ContainerClient& operator=(const ContainerClient&) = default;

    // The order of the virtual operations is part of the binary interface
    // shared with applets built separately: do not reorder.
    virtual ~ContainerClient();
    /* One command to the container (targetType "Applet", the client's
       source and target identity, the two flags given); the host's reply,
       empty when none came. */
    virtual std::string sendMessageFromClient(const std::string& message, const std::string& xmlData,
                                              bool isAsync, bool mainThread);

    // Unless a comment says otherwise, a bool result is true exactly when
    // the reply is the text "true".
    bool hideStatusBar();
    bool ShowFileOpenDialog();
    /* Sends "ShowFileOpenDialogWithData" with `data` as payload. */
    bool ShowFileOpenDialog(const std::string& data);
    bool ShowProxyDialog();
    bool showNavigationBar();
    bool showBottomBarWithClose(const std::string& data);
    bool removeBottomBarWithClose(const std::string& data);
    bool hideNavigationBar();
    bool hideHeaderBar();
    /* Sends "ShowWaitingSpinner". */
    bool showWaitingSpinnerToUI();
    bool enableSignOut();
    bool disableSignOut();
    bool enableMainWindowToHide();
    bool disableMainWindowToHide();
    /* The reply read as a decimal integer (0 when it starts with no number). */
    int openKetraJumpUrl(const KetraJumpUrlData& data);
    /* The reply is ignored. */
    void doHostFileSanityCheckAndShowErrorIfAny(const std::string& data);
    /* The reply is ignored. */
    void removeHostFileIssueUIBar();
    /* The reply itself. */
    std::string launchKetraJumpUrl(const std::string& data);
    bool openHelpLink();
    bool enableQuit();
    bool disableQuit();
    bool enablePreferences();
    bool disablePreferences();
    /* Sends "GetUserProfileXml"; `profileXml` = the reply (emptied when
       none came); true when the reply is not empty. */
    bool getProfileDataXml(std::string& profileXml);
    bool doSelfUpdate(const SelfUpdateData& data);
    bool restartSylvex();
    /* True when the reply is an XML document; its proxy-user and
       proxy-password elements, where present, replace the fields. */
    bool getProxyCredentials(ProxyCredentials& credentials);
    bool isOfflineMode();
    /* False only for the reply "PII_ShowingNow". */
    bool showPII();
    bool ShowContainerWindow();

    // --- record commands -------------------------------------------------
    // Each sends one user-interface record as its toXmlString() text (an
    // empty payload when the record cannot be written) and applies the
    // true-rule. The commands whose record names an action receiver first
    // overwrite it with this client's identity while fillActionReceiverInfo
    // is true, so that the container sends the record's action back here;
    // the caller's record keeps that change.
    /* "ShowStatusBar"; fills the receiver. */
    bool showStatusBar(StatusBarData& data);
    /* "UpdateDock". */
    bool updateDock(DockData& data);
    /* "PinNavigationTab". */
    bool pinNavigationTab(PinData& data);
    /* "ShowHeaderBar". */
    bool showHeaderBar(HeaderBarData& data);
    /* "ChangeNotificationIcon". */
    bool changeNotificationIcon(NotificationIconData& data);
    /* "ShowAlert", sent synchronously; fills the receiver. */
    bool showAlert(AlertData& data);
    /* "ShowContinueOfflineBar", sent synchronously; fills the receiver. */
    bool ShowContinueOfflineBar(AlertData& data);
    /* "ShowAlertWithList"; fills the receiver. */
    bool showAlertWithList(AlertWithListData& data);
    /* "ShowTrayNotification"; fills the receiver while fillActionReceiverInfo
       or `fillReceiver` is true. */
    bool showTrayNotification(TrayNotificationData& data, bool fillReceiver);
    /* Sets `info` to this client's source id, version and instance id. */
    void fillClientInfo(ActionReceiverClientInfo& info);
    // --- end of record commands ------------------------------------------

private:
    /* Sends and applies the true-rule. */
    bool sendExpectingTrue(const char* message, const std::string& xmlData, bool isAsync, bool mainThread);
};

#endif  // VERDLES_CONTAINER_CLIENT_CONTAINERCLIENT_H
