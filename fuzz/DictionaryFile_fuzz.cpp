// Feeds arbitrary bytes to the host simulator's dictionary reader: the
// first line is the key, the rest the dictionary, read from memory and
// from a file. A text found must stand in the dictionary right after
// "key=".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The tool's headers by their path from here, which every build can follow.
#include "tools/verdles-host/player/DictionaryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string key = input.substr(0, newline);
    const std::string content = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    (void)VerdlesHost::SplitDictionaryEntry(key);
    const std::string text = VerdlesHost::LookUpDictionaryText(content, key);
    if (!text.empty() && content.find(key + "=" + text) == std::string::npos) {
        std::abort();
    }

    char path[] = "/tmp/dictionary_fuzz.XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
        const bool written =
            write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        close(fd);
        if (written && VerdlesHost::LookUpDictionaryFile(path, key) != text) {
            std::abort();
        }
        unlink(path);
    }
    return 0;
}
