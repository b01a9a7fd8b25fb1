// writeFileAtomically — replaces a file's contents all at once.
//
// The bytes go to a temporary file in the target's directory, which is
// flushed to disk and renamed over the target; the directory is flushed
// too. On any failure the old file stays as it was and the temporary is
// removed. An existing target keeps its permission bits.
#ifndef VERDLES_UTILS_INTERNAL_ATOMICFILE_H
#define VERDLES_UTILS_INTERNAL_ATOMICFILE_H

#include <string>

namespace PelixUtils::internal {

bool writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace PelixUtils::internal

#endif
