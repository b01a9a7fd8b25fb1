/* VerdlesPanel.h — every public header of libVerdlesPanel.
 *
 *   #include <VerdlesPanel/VerdlesPanel.h>
 *   PelixUtils::XMLParser xml;
 */
#ifndef VERDLES_PANEL_UMBRELLA_H
#define VERDLES_PANEL_UMBRELLA_H

/* In the order of the layers, as cmake/VerdlesInstall.cmake lists them. */
// clang-format off
#include <VerdlesPanel/utils/FileUtils.h>
#include <VerdlesPanel/utils/FormatText.h>
#include <VerdlesPanel/utils/HostLog.h>
#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/VerdlesExport.h>
#include <VerdlesPanel/utils/XMLParser.h>
#include <VerdlesPanel/utils/XMLRecordReader.h>
#include <VerdlesPanel/utils/XMLRecordWriter.h>
#include <VerdlesPanel/framework/ClassFunctionMapper.h>
#include <VerdlesPanel/framework/ExternalGatewayBase.h>
#include <VerdlesPanel/framework/MessageForwarder.h>
#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/OutgoingMessage.h>
#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/PluginLog.h>
#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/framework/ProcessMessageOutput.h>
#include <VerdlesPanel/framework/ReusableMessageObjects.h>
#include <VerdlesPanel/container_client/ActionReceiverClientInfo.h>
#include <VerdlesPanel/container_client/AlertData.h>
#include <VerdlesPanel/container_client/AlertWithListData.h>
#include <VerdlesPanel/container_client/ContainerClient.h>
#include <VerdlesPanel/container_client/ContainerClientInfo.h>
#include <VerdlesPanel/container_client/ContainerClientPayloads.h>
#include <VerdlesPanel/container_client/DockData.h>
#include <VerdlesPanel/container_client/HeaderBarData.h>
#include <VerdlesPanel/container_client/MessageDetails.h>
#include <VerdlesPanel/container_client/NotificationIconData.h>
#include <VerdlesPanel/container_client/PinData.h>
#include <VerdlesPanel/container_client/StatusBarData.h>
#include <VerdlesPanel/container_client/TrayNotificationData.h>
#include <VerdlesPanel/prefs/NotificationsFilter.h>
#include <VerdlesPanel/prefs/PrefsManagerClientInfo.h>
#include <VerdlesPanel/prefs/PrefsManagerWrapper.h>
#include <VerdlesPanel/analytics/ClientAppDescriptor.h>
#include <VerdlesPanel/analytics/VTQEvent.h>
#include <VerdlesPanel/panel/ChildPanel.h>
#include <VerdlesPanel/panel/VerdlesBLMessageProcessor.h>
// clang-format on

#endif
