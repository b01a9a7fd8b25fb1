// UiRecordView.h — the user-interface records an applet sends the container,
// drawn in HTML roughly as the container shows them: an alert as a dialog
// over its scrim, the offline bar, an alert with a list, the status and
// header bars, a tray notification as a toast, the notification icon, the
// dock badge and the pinned tab. Each record is read with the library's own
// record class, as the container would read it; the drawing is HTML and
// inline CSS only (the report's policy allows no script and nothing
// fetched), every text escaped.
//
//   std::string html = UiRecordView("ShowTrayNotification", payload);  // <div class="ui-view" ...>
//   if (html.empty()) { /* the command carries no such record */ }
//
// A view is <div class="ui-view" data-record="KIND"> with KIND one of
// alert, offline-bar, alert-with-list, status-bar, header-bar,
// tray-notification, notification-icon, dock, pin.
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_UIRECORDVIEW_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_UIRECORDVIEW_H

#include <string>

namespace VerdlesHost {

/* The view of the record `payload` carries for `command`, or empty when
   the command is not one of the container's record commands. */
std::string UiRecordView(const std::string& command, const std::string& payload);

/* The style sheet of the views, for the page's <style>. */
const char* UiRecordStyle();

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_UIRECORDVIEW_H
