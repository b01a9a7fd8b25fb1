/* AlertData.h — one alert that the container shows: icon, title, text, one
 * or two buttons, modality, the overlay (scrim) it appears in, and the
 * applet that receives onActionMessage when the user acts on it.
 *
 *   AlertData alert;
 *   alert.alertText = "Sync failed";
 *   alert.visibilityState = AlertData::ScrimType::generic;
 *   std::string payload = alert.toXmlString();   // <AlertData>...</AlertData>
 *   AlertData received(payload);                 // titleText is not read back
 */
#ifndef VERDLES_CONTAINER_CLIENT_ALERTDATA_H
#define VERDLES_CONTAINER_CLIENT_ALERTDATA_H

#include <string>

#include <VerdlesPanel/container_client/ActionReceiverClientInfo.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT AlertData {
public:
    /* The icon beside the alert text. */
    enum class AlertIconType : int { warn = 0, panel = 1 };
    /* What the alert's scrim shows and whether it blocks the window. */
    enum class ScrimType : int {
        modal = 0,
        hide_modal = 1,
        hide_no_network = 2,
        no_network = 3,
        signin = 4,
        generic = 5,
        no_network_retryafter = 6
    };

    ScrimType visibilityState = ScrimType::no_network;  // the scrim state
    bool showIcon = false;                              // whether the icon shows
    AlertIconType iconType = AlertIconType::panel;      // which icon
    std::string titleText;                              // written, never read back
    std::string alertText;                              // the alert's text
    bool isModal = false;                               // whether the alert blocks the window
    std::string onActionMessage;                        // the command sent back on the button
    std::string context;                                // passed back with that command
    std::string okText;                                 // the confirming button's label
    std::string cancelText;                             // the cancelling button's label
    ActionReceiverClientInfo actionReceiverClientInfo;  // who receives the command

    AlertData();
    /* The defaults, then every field found in `xml` (not XML: the defaults). */
    explicit AlertData(const std::string& xml);

    /* The record as <AlertData/> with one child per field; empty when the
       document cannot be made. */
    std::string toXmlString();

    /* "warn" reads as warn, every other text as panel. */
    AlertIconType getAlertIconTypeFromString(std::string& text);
    std::string getStringOfAlertIconType(AlertIconType value);
    /* A text outside the table, "no_network" included, reads as no_network;
       a value outside the table writes as "no_network". */
    ScrimType getScrimTypeFromString(std::string& text);
    std::string getStringOfScrimType(ScrimType value);
};

#endif  // VERDLES_CONTAINER_CLIENT_ALERTDATA_H
