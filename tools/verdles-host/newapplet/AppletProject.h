// AppletProject.h — the files of a new applet project on the installed kit,
// as `verdles-host new-applet NAME [DIR]` writes them: a CMake project that
// finds VerdlesPanel, an applet with one handler, its GoogleTest test on the
// simulated host, a scenario with expectations for verdles-host, and a
// README. As written, the project builds, its test passes and the applet
// passes `verdles-host validate`.
//
//   std::string error;
//   if (!IsAppletName(name, error)) ...
//   for (const ProjectFile& file : AppletProjectFiles(name)) ... // file.path is relative
#ifndef VERDLES_TOOLS_VERDLESHOST_NEWAPPLET_APPLETPROJECT_H
#define VERDLES_TOOLS_VERDLESHOST_NEWAPPLET_APPLETPROJECT_H

#include <string>
#include <vector>

namespace VerdlesHost {

struct ProjectFile {
    std::string path;  // relative to the project's folder
    std::string text;
};

/* Whether `name` can name the applet: its class, its library, its files
   and its applet id (NAME_BL). A letter, then up to 63 letters and digits.
   Otherwise `error` says why. */
bool IsAppletName(const std::string& name, std::string& error);

/* The project's files for the applet `name` (which IsAppletName accepts). */
std::vector<ProjectFile> AppletProjectFiles(const std::string& name);

/* Writes the project into `folder`, which must not exist or be empty.
   False with `error` when it cannot. */
bool WriteAppletProject(const std::string& name, const std::string& folder, std::string& error);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_NEWAPPLET_APPLETPROJECT_H
