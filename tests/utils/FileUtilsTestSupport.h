// Fixtures shared by the file-utility and platform-layer tests: a real
// temporary directory, small file helpers, a recording logger, and scoped
// changes of the environment and of the platform settings.
#ifndef VERDLES_TESTS_UTILS_FILEUTILSTESTSUPPORT_H
#define VERDLES_TESTS_UTILS_FILEUTILSTESTSUPPORT_H

#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingLogger.h"

namespace testsupport {

inline void writeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

/* A shell script that stands in for a system tool. */
inline void writeScript(const std::string& path, const std::string& body)
{
    writeFile(path, "#!/bin/sh\n" + body + "\n", 0755);
}

/* A fresh directory below /tmp (resolved), removed with its contents. */
class TemporaryDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/verdles-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = std::filesystem::canonical(pattern).string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        verdles::detail::Platform::CurrentSettings() = verdles::detail::Platform::Settings();
    }
    std::string at(const std::string& relative) const { return root + "/" + relative; }

    std::string root;
    RecordingLogger logger;
};

/* Sets (or with nullopt unsets) an environment variable for one scope. */
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace testsupport

#endif  // VERDLES_TESTS_UTILS_FILEUTILSTESTSUPPORT_H
