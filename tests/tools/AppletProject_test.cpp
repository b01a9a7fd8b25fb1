// The project that `verdles-host new-applet` writes: which names it takes,
// that every template is filled in, and where it refuses to write. That the
// project builds, passes its tests and validates is checked from the
// unpacked packages (tests/install/PackageContents.cmake).
#include "tools/verdles-host/newapplet/AppletProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace VerdlesHost;
namespace fs = std::filesystem;

TEST(AppletProject, TakesOnlyNamesThatAreIdentifiersAndFileNames)
{
    // A name starts with a letter and goes on with letters and digits only, up to 64 characters:
    // 64 times 'a' is taken, 65 times is refused. This keeps separators and dots out of the paths
    // made from it.
    const struct {
        std::string name;
        bool taken;
    } cases[] = {
        {"Reminder", true},
        {"r2d2", true},
        {"", false},
        {"2fast", false},
        {"my-applet", false},
        {"my_applet", false},
        {"../evil", false},
        {"a b", false},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(IsAppletName(c.name, error), c.taken) << c.name;
        // The error text is empty exactly when the name is taken, so a refusal comes with a
        // reason.
        EXPECT_EQ(error.empty(), c.taken) << c.name;
    }
}

TEST(AppletProject, EveryTemplateIsFilledInWithTheName)
{
    const std::vector<ProjectFile> files = AppletProjectFiles("Reminder");
    std::vector<std::string> paths;
    for (const ProjectFile& file : files) {
        paths.push_back(file.path);
        // An '@' left anywhere in a text counts as a placeholder that was not filled in.
        EXPECT_EQ(file.text.find('@'), std::string::npos) << file.path;
    }
    // The order is part of the check, and the indexes below rely on it: 1 is the header, 2 the
    // source and 4 the session.
    EXPECT_EQ(paths,
              (std::vector<std::string>{"CMakeLists.txt", "Reminder.h", "Reminder.cpp",
                                        "tests/Reminder_test.cpp", "Reminder-session.xml", "README.md"}));
    EXPECT_NE(files[2].text.find("VERDLES_MODULE_NAME(\"Reminder\");"), std::string::npos);
    EXPECT_NE(files[1].text.find("#ifndef REMINDER_H"), std::string::npos);
    EXPECT_NE(files[4].text.find("<appletID>Reminder_BL</appletID>"), std::string::npos);
}

TEST(AppletProject, WritesIntoANewOrEmptyFolderOnly)
{
    // The process ID keeps test runs going on at the same time out of each other's folder; the
    // removal clears what an earlier run may have left.
    const fs::path root = fs::temp_directory_path() / ("applet-project-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::string error;
    // The root was just removed, so the missing parent folders have to be created too. The refusal
    // below needs this project in place, hence the assertion.
    ASSERT_TRUE(WriteAppletProject("Reminder", (root / "new").string(), error)) << error;
    EXPECT_TRUE(fs::is_regular_file(root / "new" / "tests" / "Reminder_test.cpp"));
    fs::create_directories(root / "empty");
    EXPECT_TRUE(WriteAppletProject("Reminder", (root / "empty").string(), error)) << error;
    // An existing project is never written over.
    EXPECT_FALSE(WriteAppletProject("Other", (root / "new").string(), error));
    EXPECT_NE(error.find("exists and is not an empty folder"), std::string::npos) << error;
    // A refusal must come before the first write, leaving no file of the other project behind.
    EXPECT_FALSE(fs::exists(root / "new" / "Other.cpp"));
    // The temporary stream closes at the end of the statement, so a plain file stands at the
    // target path when the next call looks.
    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(WriteAppletProject("Reminder", (root / "file").string(), error));
    fs::remove_all(root);
}

}  // namespace
