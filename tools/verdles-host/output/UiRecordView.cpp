/*
 * Draws the records an applet sends the container as small pieces of HTML. UiRecordView looks the
 * command up in a table of drawing functions and runs the match on the raw payload; that function
 * builds the library's record object from it and joins markup from the object's members. The
 * helpers textOf, button and actionNote return an empty string for an empty text, so the drawing
 * functions chain them without testing. UiRecordStyle holds the matching style sheet, whose class
 * names must stay in step with those in the markup. What lasts between calls is constant and built
 * on first use.
 */
#include "UiRecordView.h"

#include <exception>
#include <functional>
#include <map>
#include <set>

#include "PayloadFormatter.h"
#include <VerdlesPanel/container_client/AlertData.h>
#include <VerdlesPanel/container_client/AlertWithListData.h>
#include <VerdlesPanel/container_client/DockData.h>
#include <VerdlesPanel/container_client/HeaderBarData.h>
#include <VerdlesPanel/container_client/NotificationIconData.h>
#include <VerdlesPanel/container_client/PinData.h>
#include <VerdlesPanel/container_client/StatusBarData.h>
#include <VerdlesPanel/container_client/TrayNotificationData.h>

namespace VerdlesHost {

namespace {

// Free text from a record goes through this before it enters markup. Tags, class names and numbers
// are joined as they are.
const auto escaped = &PayloadFormatter::EscapeMarkup;

/* An element of the view with escaped text; nothing when the text is
   empty. */
std::string textOf(const char* tag, const char* cssClass, const std::string& text)
{
    // An absent field thus leaves no empty box in the drawing. The tag and class are not escaped,
    // so pass literals: textOf("span", "ui-badge", "5") gives <span class="ui-badge">5</span>.
    if (text.empty()) {
        return std::string();
    }
    return std::string("<") + tag + " class=\"" + cssClass + "\">" + escaped(text) + "</" + tag + ">";
}

// Drawn as a span because the picture has nothing to click. The role becomes a second CSS class;
// the style sheet has a rule for "ok", while "cancel" and "third" keep the plain look.
std::string button(const std::string& label, const char* role)
{
    return label.empty()
               ? std::string()
               : std::string("<span class=\"ui-button ") + role + "\">" + escaped(label) + "</span>";
}

/* What the container sends back on the user's action, and to whom. */
std::string actionNote(const std::string& message, const ActionReceiverClientInfo& receiver)
{
    // Without a message there is nothing to send, so the receiver is dropped too, even when it has
    // an id.
    if (message.empty()) {
        return std::string();
    }
    // The id is joined raw here and escaped once, together with the " to ", in the line below.
    const std::string to = receiver.id.empty() ? std::string() : " to " + receiver.id;
    return "<div class=\"ui-action\">on action: sends \u201c" + escaped(message) + "\u201d" + escaped(to) +
           "</div>";
}

// Wraps one drawing in the outer element that names its kind. The inner markup is taken as
// finished and the kind goes in unescaped, so the caller must have escaped every text already. The
// result is never empty, which lets UiRecordView keep the empty string for unknown commands.
std::string view(const char* kind, const std::string& inner)
{
    return std::string("<div class=\"ui-view\" data-record=\"") + kind + "\">" + inner + "</div>";
}

// Like the other drawing functions it catches nothing: an exception from reading the payload
// travels up to UiRecordView.
std::string alertView(const std::string& payload)
{
    AlertData alert(payload);
    // Used twice below: as the data-scrim attribute, by which the style sheet picks the background
    // tint, and as a readable tag.
    const std::string scrim = alert.getStringOfScrimType(alert.visibilityState);
    const std::string icon =
        alert.showIcon
            ? "<span class=\"ui-icon " + alert.getStringOfAlertIconType(alert.iconType) + "\"></span>"
            : std::string();
    // The three closing tags end the buttons, the dialog and the scrim, in that order. The action
    // note comes after them, so it stands below the darkened area and not inside the dialog.
    return view("alert", "<div class=\"ui-scrim\" data-scrim=\"" + escaped(scrim) +
                             "\"><span class=\"ui-tag\">scrim " + escaped(scrim) +
                             (alert.isModal ? ", modal" : "") + "</span><div class=\"ui-dialog\">" + icon +
                             textOf("p", "ui-text", alert.alertText) + "<div class=\"ui-buttons\">" +
                             button(alert.cancelText, "cancel") + button(alert.okText, "ok") +
                             "</div></div></div>" +
                             actionNote(alert.onActionMessage, alert.actionReceiverClientInfo));
}

// The bar's payload is read with the same record class as an alert's. Its text, two buttons and
// action are drawn; scrim, icon and modality are left out.
std::string offlineBarView(const std::string& payload)
{
    AlertData bar(payload);
    return view("offline-bar", "<div class=\"ui-bar offline\">" + textOf("span", "ui-text", bar.alertText) +
                                   button(bar.cancelText, "cancel") + button(bar.okText, "ok") + "</div>" +
                                   actionNote(bar.onActionMessage, bar.actionReceiverClientInfo));
}

std::string alertWithListView(const std::string& payload)
{
    AlertWithListData alert(payload);
    std::string entries;
    // One list item per message, in the record's order. A warning entry gets a class that colours
    // its bullet; any other icon type keeps the plain one.
    for (const MessageDetails& entry : alert.messages) {
        entries += "<li" +
                   std::string(entry.iconType == MessageDetails::AlertTextIcon::warning ? " class=\"warning\""
                                                                                        : "") +
                   ">" + textOf("b", "ui-heading", entry.heading) +
                   textOf("span", "ui-sub", entry.subHeading) + textOf("span", "ui-link", entry.linkText) +
                   "</li>";
    }
    // The data-scrim attribute carries the alert's type here, where alertView puts the visibility
    // state. The icon is drawn unconditionally, and a record without messages still gives an empty
    // list element.
    return view("alert-with-list",
                "<div class=\"ui-scrim\" data-scrim=\"" + escaped(alert.getStringOfAlertType(alert.type)) +
                    "\"><div class=\"ui-dialog wide\"><span class=\"ui-icon " +
                    escaped(alert.getStringOfIconType(alert.iconType)) + "\"></span>" +
                    textOf("h4", "ui-title", alert.title) + textOf("p", "ui-heading", alert.heading) +
                    textOf("p", "ui-sub", alert.subHeading) + "<ul class=\"ui-list\">" + entries + "</ul>" +
                    textOf("p", "ui-link", alert.linkText) + "<div class=\"ui-buttons\">" +
                    button(alert.tertiatyButtonText, "third") + button(alert.cancelText, "cancel") +
                    button(alert.okText, "ok") + "</div></div></div>" +
                    actionNote(alert.onActionMessage, alert.actionReceiverClientInfo));
}

std::string statusBarView(const std::string& payload)
{
    StatusBarData bar(payload);
    // The name doubles as a CSS class, so a name without a rule in UiRecordStyle shows as an empty
    // spot of the common image size.
    const std::string image = bar.getStringOfImageType(bar.imageType);
    std::string action;
    // Pause and resume have fixed labels and ignore actionText. The text case takes its label from
    // the record, so an empty actionText gives no button, just as none does.
    switch (bar.actionType) {
    case StatusBarData::ActionType::none: break;
    case StatusBarData::ActionType::pause: action = button("Pause", "ok"); break;
    case StatusBarData::ActionType::resume: action = button("Resume", "ok"); break;
    case StatusBarData::ActionType::text: action = button(bar.actionText, "ok"); break;
    }
    return view("status-bar", "<div class=\"ui-bar status\"><span class=\"ui-image " + escaped(image) +
                                  "\"></span>" + textOf("span", "ui-text", bar.message) +
                                  textOf("span", "ui-progress", bar.progress) + action + "</div>" +
                                  actionNote(bar.onActionMessage, bar.actionReceiverClientInfo));
}

std::string headerBarView(const std::string& payload)
{
    HeaderBarData bar(payload);
    // Keys drawn through the record's typed members; the loop below lists the others as plain key
    // and value. A key added here without being drawn would vanish from the view, and one drawn
    // but not added would show twice.
    static const std::set<std::string> typed = {"progress",       "showButton", "buttonText",
                                                "headerBarState", "glowIcon",   "color"};
    std::string extras;
    for (const auto& entry : bar.data) {
        if (typed.count(entry.first) != 0) {
            continue;  // drawn as what it means
        }
        // With data holding "progress" and an unlisted "origin", only "origin: ..." is added here.
        extras +=
            "<span class=\"ui-data\">" + escaped(entry.first) + ": " + escaped(entry.second) + "</span>";
    }
    // State and colour are written as numbers in data attributes; the style sheet has no rule on
    // them, so they show in the markup and not in the picture. The button needs both showButton
    // and a label. No action note is drawn for this record.
    return view("header-bar", "<div class=\"ui-bar header" + std::string(bar.glowIcon ? " glow" : "") +
                                  "\" data-state=\"" + std::to_string(bar.headerBarState) +
                                  "\" data-color=\"" + std::to_string(bar.color) +
                                  "\"><span class=\"ui-image header\"></span>" +
                                  textOf("span", "ui-progress", bar.progress) +
                                  (bar.showButton ? button(bar.buttonText, "ok") : std::string()) + "</div>" +
                                  (extras.empty() ? "" : "<div class=\"ui-extras\">" + extras + "</div>"));
}

std::string trayNotificationView(const std::string& payload)
{
    TrayNotificationData note(payload);
    // The inner div stacks title over text, so that the flex row of the toast has two items, the
    // icon and that block.
    return view("tray-notification", "<div class=\"ui-toast\"><span class=\"ui-icon " +
                                         escaped(note.getStringOfIconType(note.iconType)) +
                                         "\"></span><div>" + textOf("b", "ui-title", note.title) +
                                         textOf("p", "ui-text", note.message) + "</div></div>" +
                                         actionNote(note.onActionMessage, note.actionReceiverClientInfo));
}

std::string notificationIconView(const std::string& payload)
{
    NotificationIconData icon(payload);
    // Serves both as the icon's CSS class, which chooses its colour, and as the tag next to it, so
    // a state without a colour rule can still be read.
    const std::string state = icon.getStringOfIconType(icon.iconType);
    // The badge depends on showCount alone. A count of 0 with showCount set draws a badge "0",
    // because the number's text is never empty.
    return view(
        "notification-icon",
        "<div class=\"ui-tray\"><span class=\"ui-icon tray " + escaped(state) + "\"></span>" +
            (icon.showCount ? textOf("span", "ui-badge", std::to_string(icon.count)) : std::string()) +
            "<span class=\"ui-tag\">" + escaped(state) + "</span></div>");
}

std::string dockView(const std::string& payload)
{
    DockData dock(payload);
    // The badge follows the same rule as in notificationIconView: showCount decides, not the value
    // of the count.
    return view("dock", "<div class=\"ui-dock\"><span class=\"ui-icon app\"></span>" +
                            (dock.showCount ? textOf("span", "ui-badge", std::to_string(dock.count))
                                            : std::string()) +
                            "</div>");
}

/* The navigation's tabs, the pinned one marked; an index off the first
   tabs shows as its number alone. */
std::string pinView(const std::string& payload)
{
    PinData pin(payload);
    const bool error = pin.type == PinData::PinType::error;
    std::string tabs;
    // Tabs 0 to 4 are drawn whatever the record says. With index 2 and the error type, tab 2 gets
    // the classes "ui-tab pinned error" and the other four stay plain; the error mark needs the
    // pinned tab to sit on.
    for (int tab = 0; tab < 5; ++tab) {
        const bool marked = tab == pin.index;
        tabs += std::string("<span class=\"ui-tab") + (marked ? " pinned" : "") +
                (marked && error ? " error" : "") + "\">" + std::to_string(tab) + "</span>";
    }
    // Any negative index reads "no tab". Index 7 marks nothing in the row, but the tag still says
    // "tab 7".
    const std::string where = pin.index < 0 ? "no tab" : "tab " + std::to_string(pin.index);
    return view("pin", "<div class=\"ui-tabs\">" + tabs + "<span class=\"ui-tag\">" + escaped(where) + ", " +
                           escaped(pin.getStringOfPinType(pin.type)) + "</span></div>");
}

using ViewOf = std::function<std::string(const std::string&)>;

// Maps a command, matched exactly and with case, to its drawing function. The table is a local
// static, so it is built on the first call, once even when threads race, and does not depend on
// the order in which globals start. A new record kind needs a drawing function and an entry here.
const std::map<std::string, ViewOf>& views()
{
    static const std::map<std::string, ViewOf> table = {
        {"ShowAlert", alertView},
        {"ShowContinueOfflineBar", offlineBarView},
        {"ShowAlertWithList", alertWithListView},
        {"ShowStatusBar", statusBarView},
        {"ShowHeaderBar", headerBarView},
        {"ShowTrayNotification", trayNotificationView},
        {"ChangeNotificationIcon", notificationIconView},
        {"UpdateDock", dockView},
        {"PinNavigationTab", pinView},
    };
    return table;
}

}  // namespace

std::string UiRecordView(const std::string& command, const std::string& payload)
{
    const auto found = views().find(command);
    // The empty string means "no such record" to the caller; a known command gives markup even
    // when its payload is bad.
    if (found == views().end()) {
        return std::string();
    }
    // Keeps one malformed payload from ending the whole report. Exceptions not derived from
    // std::exception still pass through.
    try {
        return found->second(payload);
    } catch (const std::exception&) {
        // Nothing of the payload or the exception's text is repeated here, so there is nothing to
        // escape.
        return "<div class=\"ui-view\" data-record=\"unreadable\">the record cannot be read</div>";
    }
}

const char* UiRecordStyle()
{
    // One literal joined from adjacent pieces, so the pointer stays valid for the whole run and
    // must not be freed. Some pieces break inside a name or value: "border-" and "radius" must
    // meet without a space, while "padding:.45em " needs its trailing one. Each selector starts
    // with a ui- class, which keeps the rules off the rest of the page. Names such as no_network
    // or syncerror must match what the record classes' name functions return.
    return ".ui-view{margin:.4em 0 .6em;font-size:.92em}"
           ".ui-scrim{position:relative;background:rgba(20,24,40,.55);padding:1.6em 1em;border-radius:6px;"
           "max-width:30em}"
           ".ui-scrim[data-scrim=no_network],.ui-scrim[data-scrim=no_network_retryafter],"
           ".ui-scrim[data-scrim=hide_no_network]{background:rgba(90,60,10,.5)}"
           ".ui-tag{font-size:.8em;color:#eef;background:rgba(0,0,0,.35);padding:0 .4em;border-radius:3px}"
           ".ui-dialog{background:#fff;border-radius:6px;box-shadow:0 4px 18px rgba(0,0,0,.35);padding:1em;"
           "margin:.6em auto 0;max-width:22em}"
           ".ui-dialog.wide{max-width:26em}.ui-dialog h4{margin:.2em 0}"
           ".ui-buttons{text-align:right;margin-top:.8em}"
           ".ui-button{display:inline-block;border:1px solid #4a6fd0;border-radius:4px;padding:.15em .8em;"
           "margin-left:.4em;color:#2a4fb0;background:#fff}"
           ".ui-button.ok{background:#2a5ad8;color:#fff}"
           ".ui-bar{display:flex;align-items:center;gap:.7em;padding:.45em "
           ".8em;border-radius:4px;max-width:36em}"
           ".ui-bar.status{background:#e8eefc;border:1px solid #b5c6ef}"
           ".ui-bar.offline{background:#fff4d6;border:1px solid #e0c060}"
           ".ui-bar.header{background:#24324f;color:#fff}.ui-bar.header.glow{box-shadow:0 0 8px #7ab0ff}"
           ".ui-progress{color:#557;font-variant-numeric:tabular-nums}.ui-bar.header .ui-progress{color:#cde}"
           ".ui-image{width:1em;height:1em;display:inline-block;border-radius:50%}"
           ".ui-image.spinner{border:2px solid #2a5ad8;border-right-color:transparent}"
           ".ui-image.pause{border-left:3px solid #555;border-right:3px solid "
           "#555;border-radius:0;width:.5em}"
           ".ui-image.header{background:#7ab0ff}"
           ".ui-toast{display:flex;gap:.7em;align-items:flex-start;background:#2b2f38;color:#fff;border-"
           "radius:8px;"
           "padding:.7em 1em;max-width:22em;box-shadow:0 3px 12px rgba(0,0,0,.3)}"
           ".ui-toast p{margin:.2em 0 0}"
           ".ui-icon{width:1.4em;height:1.4em;border-radius:4px;display:inline-block;flex:none;background:#"
           "6b8fe8}"
           ".ui-icon.warn,.ui-icon.warning,.ui-icon.syncerror,.ui-icon.AppsError,.ui-icon.FontsError,"
           ".ui-icon.FilesError{background:#e8a33a}"
           ".ui-icon.error{background:#d84a3a}.ui-icon.offline,.ui-icon.syncpaused{background:#999}"
           ".ui-icon.tray{border-radius:50%}"
           ".ui-tray,.ui-dock,.ui-tabs{display:inline-flex;align-items:center;gap:.4em;position:relative}"
           ".ui-tray .ui-tag,.ui-tabs .ui-tag{color:#445;background:#eef}"
           ".ui-dock .ui-icon{width:2.4em;height:2.4em;border-radius:10px}"
           ".ui-badge{background:#d83a3a;color:#fff;border-radius:1em;padding:0 .45em;font-size:.8em}"
           ".ui-tab{border:1px solid #ccd;border-radius:4px;padding:.1em .6em;color:#667}"
           ".ui-tab.pinned{background:#e8eefc;color:#223;font-weight:bold}.ui-tab.error{border-color:#d84a3a}"
           ".ui-list{padding-left:1.2em}.ui-list li.warning::marker{color:#e8a33a}"
           ".ui-sub{display:block;color:#667}.ui-link{display:block;color:#2a5ad8;text-decoration:underline}"
           ".ui-action{font-size:.8em;color:#667;margin-top:.2em}"
           ".ui-extras .ui-data{margin-right:1em;font-size:.85em;color:#445}";
}

}  // namespace VerdlesHost
