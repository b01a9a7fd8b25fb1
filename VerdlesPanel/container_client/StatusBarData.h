/* StatusBarData.h — the container's status bar: a message, a progress text,
 * an image (spinner or pause), an action and the applet that receives it.
 *
 *   StatusBarData bar;
 *   bar.message = "Syncing";
 *   bar.imageType = StatusBarData::ImageType::spinner;
 *   std::string payload = bar.toXmlString();   // <StatusBar>...</StatusBar>
 */
#ifndef VERDLES_CONTAINER_CLIENT_STATUSBARDATA_H
#define VERDLES_CONTAINER_CLIENT_STATUSBARDATA_H

#include <string>

#include <VerdlesPanel/container_client/ActionReceiverClientInfo.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT StatusBarData {
public:
    /* The image at the start of the bar. */
    enum class ImageType : int { none = 0, spinner = 1, pause = 2 };
    /* The bar's action button. */
    enum class ActionType : int { none = 0, pause = 1, resume = 2, text = 3 };

    ImageType imageType = ImageType::none;              // the image
    std::string message;                                // the bar's message
    std::string progress;                               // the progress text
    ActionType actionType = ActionType::none;           // the action button
    std::string actionText;                             // its label, for ActionType::text
    ActionReceiverClientInfo actionReceiverClientInfo;  // who receives the action's command
    std::string onActionMessage;                        // the command sent back on the action
    std::string context;                                // passed back with that command

    StatusBarData();
    /* The defaults, then every field found in `xml` (not XML: the defaults). */
    explicit StatusBarData(const std::string& xml);

    /* The record as <StatusBar/> with one child per field; empty when the
       document cannot be made. */
    std::string toXmlString();

    /* Unknown texts read as none; unknown values write as "none". */
    ImageType getImageTypeFromString(std::string& text);
    std::string getStringOfImageType(ImageType value);
    ActionType getActionTypeFromString(std::string& text);
    std::string getStringOfActionType(ActionType value);
};

#endif  // VERDLES_CONTAINER_CLIENT_STATUSBARDATA_H
