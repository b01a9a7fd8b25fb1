// NewAppletMode.h — `verdles-host new-applet NAME [DIR]`: writes a new
// applet project (newapplet/AppletProject.h) into DIR, ./NAME by default,
// and says how to build and test it.
#ifndef VERDLES_TOOLS_VERDLESHOST_MODES_NEWAPPLETMODE_H
#define VERDLES_TOOLS_VERDLESHOST_MODES_NEWAPPLETMODE_H

#include <string>

namespace VerdlesHost {

struct NewAppletArguments {
    std::string name;
    std::string folder;  // empty: ./NAME
};

int RunNewAppletMode(const NewAppletArguments& arguments);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_MODES_NEWAPPLETMODE_H
