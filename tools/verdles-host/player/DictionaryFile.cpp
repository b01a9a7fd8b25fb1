/*
 * Finds the text of one key by scanning a dictionary line by line and stopping at the first match.
 * LookUpDictionaryFile loads the capped start of a file and passes it to LookUpDictionaryText. An
 * unreadable file, a missing key and an entry with an empty text all give an empty string.
 */
#include "DictionaryFile.h"

#include <vector>

#include <VerdlesPanel/utils/platform/PlatformServices.h>

namespace VerdlesHost {

// Splits at the first "=", so "a=b=c" gives "a" and "b=c". Comment lines and a trailing CR get no
// special treatment here.
std::pair<std::string, std::string> SplitDictionaryEntry(const std::string& line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return {line, std::string()};
    }
    return {line.substr(0, equals), line.substr(equals + 1)};
}

std::string LookUpDictionaryText(const std::string& content, const std::string& key)
{
    // Otherwise the key "a=b" would match the line "a=b=c", whose key is "a".
    if (key.find('=') != std::string::npos) {
        return std::string();  // no key of a file holds one
    }
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::size_t length = end - start;
        if (length > 0 && content[start + length - 1] == '\r') {
            --length;
        }
        // Compared in place: only the matching line is copied.
        if (length > key.size() && content[start] != '#' && content[start + key.size()] == '=' &&
            content.compare(start, key.size(), key) == 0) {
            // For the line "ab=cd" plus CR and the key "ab", length is 5 and the text starts 3 in,
            // so 2 characters are copied.
            const std::size_t text = start + key.size() + 1;
            return content.substr(text, start + length - text);
        }
        start = end + 1;
    }
    return std::string();
}

std::string LookUpDictionaryFile(const std::string& path, const std::string& key)
{
    std::vector<char> bytes;
    if (!verdles::detail::Platform::ReadFileStart(path, kMaxDictionaryBytes, bytes)) {
        return std::string();
    }
    return LookUpDictionaryText(std::string(bytes.begin(), bytes.end()), key);
}

}  // namespace VerdlesHost
