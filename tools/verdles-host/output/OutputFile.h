// OutputFile.h — writes one of the tool's output files (--report,
// --diagram, --record) whole, and only ever as a regular file: a path that
// names a symbolic link, a FIFO, a device or a directory is refused, never
// replaced and never written through, so `--report /dev/stdout` or a
// planted link cannot turn the tool against another file.
//
//   std::string error;
//   if (!WriteOutputFile("session.svg", svg, error)) { report(error); }
//     // "session.svg: not a regular file; the tool replaces only regular files"
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_OUTPUTFILE_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_OUTPUTFILE_H

#include <string>

namespace VerdlesHost {

/* Replaces (or creates) the regular file `path` with `content`, atomically. */
bool WriteOutputFile(const std::string& path, const std::string& content, std::string& error);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_OUTPUTFILE_H
