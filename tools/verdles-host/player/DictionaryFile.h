// DictionaryFile.h — the localization applet's dictionary files,
// <dir>/<locale>.dat: lines of key=text, the first "=" ending the key; blank
// lines and lines that start with "#" are skipped, and a CR before the line
// end is dropped. Only the first kMaxDictionaryBytes of a file are read,
// so a file of any size or shape costs at most that and one pass over it.
//
//   LookUpDictionaryFile("/x/de_DE.dat", "$$$/Panel/Title");  // "Verdles", or ""
#ifndef VERDLES_TOOLS_VERDLESHOST_PLAYER_DICTIONARYFILE_H
#define VERDLES_TOOLS_VERDLESHOST_PLAYER_DICTIONARYFILE_H

#include <cstddef>
#include <string>
#include <utility>

namespace VerdlesHost {

constexpr std::size_t kMaxDictionaryBytes = std::size_t{4} * 1024 * 1024;

/* "key=text" -> ("key", "text"); without an "=", (line, ""). */
std::pair<std::string, std::string> SplitDictionaryEntry(const std::string& line);

/* The text of the first entry for `key` in the dictionary `content`, or
   empty when there is none. */
std::string LookUpDictionaryText(const std::string& content, const std::string& key);

/* The same in the file at `path`; empty when it cannot be read. */
std::string LookUpDictionaryFile(const std::string& path, const std::string& key);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_PLAYER_DICTIONARYFILE_H
