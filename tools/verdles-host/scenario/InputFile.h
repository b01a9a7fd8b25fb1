// InputFile.h — what is wrong with a path the user gave for the tool to
// read, said plainly before anything tries to open it: missing, a folder,
// not readable, or (for a plug-in) not a shared library for this machine.
//
//   InputFileProblem("/tmp");                  // "is a folder, not a file"
//   PluginFileProblem("/usr/lib32/libx.so");   // "is a 32-bit ELF file; this machine loads 64-bit ones"
#ifndef VERDLES_TOOLS_VERDLESHOST_SCENARIO_INPUTFILE_H
#define VERDLES_TOOLS_VERDLESHOST_SCENARIO_INPUTFILE_H

#include <fstream>
#include <string>

namespace VerdlesHost {

/* Empty when `path` is readable and not a folder, else what it is. */
std::string InputFileProblem(const std::string& path);

/* Opens `path` for reading as binary into `file`; false, with the path and
   what is wrong in `error`, when InputFileProblem finds something or the
   open fails. */
bool OpenInputFile(const std::string& path, std::ifstream& file, std::string& error);

/* Empty when `path` is a readable ELF shared object for the machine the
   tool runs on, else what it is instead. */
std::string PluginFileProblem(const std::string& path);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SCENARIO_INPUTFILE_H
