// The fixed applet identities and the log component shared by the panel
// processor's source files.
#ifndef VERDLES_PANEL_INTERNAL_PANELIDENTITIES_H
#define VERDLES_PANEL_INTERNAL_PANELIDENTITIES_H

namespace verdles::detail::PanelIdentities {

// The component of every log line of the panel.
constexpr const char kLogComponent[] = "VERDLE_PANEL";

// This panel, as it names itself to the localization service and the container.
constexpr const char kPanelID[] = "VerdlesPanel_BL";
constexpr const char kPanelVersion[] = "1.0";
// The panel's own user interface.
constexpr const char kUserInterfaceID[] = "VerdlesPanel_UI";
constexpr const char kUserInterfaceVersion[] = "1.0";
constexpr const char kContainerID[] = "Q4Container_BL";
constexpr const char kContainerVersion[] = "1.0";
constexpr const char kZavID[] = "ZAV_UIX";
constexpr const char kZavVersion[] = "1.0";
constexpr const char kLocalizationID[] = "LocManager_CoreExt";
constexpr const char kLocalizationVersion[] = "1.0";

}  // namespace verdles::detail::PanelIdentities

#endif  // VERDLES_PANEL_INTERNAL_PANELIDENTITIES_H
