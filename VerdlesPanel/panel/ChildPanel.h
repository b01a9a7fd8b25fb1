/* ChildPanel.h — one child applet of the panel, as the core's relationship
 * answer describes it.
 *
 *   ChildPanel child;
 *   child.name = "Foo"; child.type = "BL"; child.appletID = "Foo_BL";
 *   child.version = "2.1";   // addressed as targetID Foo_BL, version 2.1
 */
#ifndef VERDLES_PANEL_CHILDPANEL_H
#define VERDLES_PANEL_CHILDPANEL_H

#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT ChildPanel {
public:
    std::string appletID;      // name + "_" + type: the child's targetID
    std::string name;          // the child's applet name (Foo)
    std::string type;          // its type (BL): the target id is name_type
    std::string version;       // the child's targetVersion
    std::string relativeName;  // the parent the relationship names
    int relativeOrder = 0;     // declared position among the children
};

#endif  // VERDLES_PANEL_CHILDPANEL_H
