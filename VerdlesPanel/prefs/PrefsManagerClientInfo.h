/* PrefsManagerClientInfo.h — who a preferences client is and which applet
 * serves its preferences.
 *
 *   PrefsManagerClientInfo info;
 *   info.sourceID = "com.example.panel";
 *   info.targetID = "com.example.prefs";
 *   info.appID = "com.example.panel";
 *   PrefsManagerWrapper prefs(&gateway, info);
 *
 * A plain record: fill it, copy it freely. The client copies every field
 * when it is built and keeps no reference to the record.
 */
#ifndef VERDLES_PREFS_PREFSMANAGERCLIENTINFO_H
#define VERDLES_PREFS_PREFSMANAGERCLIENTINFO_H

#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT PrefsManagerClientInfo {
public:
    std::string sourceID;          // the calling applet; sourceID of every message
    std::string sourceVersion;     // its version; sourceVersion of every message
    std::string sourceInstanceID;  // its instance; sourceInstanceID of every message
    std::string targetID;          // the preferences applet; targetID of every message
    std::string targetVersion;     // its version; targetVersion of every message
    std::string appID;             // the preference owner, sent in every payload
    bool encrypted = false;        // sent with "GetValue", "SetValue" and "ClearPrefCache"
};

#endif  // VERDLES_PREFS_PREFSMANAGERCLIENTINFO_H
