/* AlertWithListData.h — an alert carrying a list of entries (errors about
 * applications, files or fonts, for example): title, heading, picture,
 * link, up to three buttons, its presentation, the entries, and the applet
 * that receives the action messages.
 *
 *   AlertWithListData alert;
 *   alert.type = AlertWithListData::AlertType::float_;
 *   alert.addMessageDetails(entry);
 *   std::string payload = alert.toXmlString();   // <AlertWithList>...</AlertWithList>
 */
#ifndef VERDLES_CONTAINER_CLIENT_ALERTWITHLISTDATA_H
#define VERDLES_CONTAINER_CLIENT_ALERTWITHLISTDATA_H

#include <string>
#include <vector>

#include <VerdlesPanel/container_client/ActionReceiverClientInfo.h>
#include <VerdlesPanel/container_client/MessageDetails.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT AlertWithListData {
public:
    /* float_ is written "float" (the bare word is a keyword). */
    enum class AlertType : int { float_ = 0, modal = 1, modal_noTitle = 2, modal_noTitle_float = 3 };
    /* There is no value 3. */
    enum class AlertWithListIconType : int { AppsError = 0, FontsError = 1, FilesError = 2, App = 4 };
    using AlertTextIcon = MessageDetails::AlertTextIcon;

    AlertType type = AlertType::modal;                                  // how the alert shows
    std::string title;                                                  // the alert's title
    std::string heading;                                                // the heading over the list
    std::string subHeading;                                             // the line under the heading
    std::string picture;                                                // an image to show, by name or path
    AlertWithListIconType iconType = AlertWithListIconType::AppsError;  // the alert's icon
    std::string onActionMessage;                                        // the command sent back on a button
    std::string context;                                                // passed back with that command
    bool sendViaMainThread = false;  // the container sends that command on its main thread
    std::string okText;              // the confirming button's label
    std::string cancelText;          // the cancelling button's label
    std::string tertiatyButtonText;  // the third button's label (the element keeps this spelling)
    std::string linkText;            // the text of the link under the list
    ActionReceiverClientInfo actionReceiverClientInfo;  // who receives the command
    std::vector<MessageDetails> messages;               // in display order

    AlertWithListData();
    /* The defaults, then every field and entry found in `xml` (not XML: the
       defaults). */
    explicit AlertWithListData(const std::string& xml);

    /* The record as <AlertWithList/> with one child per field; empty when
       the document cannot be made. */
    std::string toXmlString();

    /* Appends a copy of `entry`. */
    void addMessageDetails(MessageDetails& entry);

    /* Unknown texts read as modal; unknown values write as "modal". */
    AlertType getAlertTypeFromString(std::string& text);
    std::string getStringOfAlertType(AlertType value);
    /* Unknown texts read as AppsError; unknown values (3 among them) write
       as "AppsError". */
    AlertWithListIconType getIconTypeFromString(std::string& text);
    std::string getStringOfIconType(AlertWithListIconType value);
    /* "none" reads as none, every other text as warning; every value but
       none writes as "warning". */
    AlertTextIcon getIconTextTypeFromString(std::string& text);
    std::string getStringOfIconTextType(AlertTextIcon value);
};

#endif  // VERDLES_CONTAINER_CLIENT_ALERTWITHLISTDATA_H
