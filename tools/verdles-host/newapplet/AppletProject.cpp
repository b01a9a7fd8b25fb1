/*
 * Holds the files of a new applet project as text templates and writes them out with the applet's
 * name filled in. IsAppletName decides which names are allowed, AppletProjectFiles replaces the
 * marks in paths and texts, and WriteAppletProject puts the result into a new or empty folder. The
 * name must have passed IsAppletName before the other two see it, because it goes unchanged into
 * file names, C++ code, CMake and XML. The templates refer to each other's file names, ids and
 * replies, so a change in one often needs the same change in others.
 */
#include "AppletProject.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace VerdlesHost {

namespace {

// The templates. @NAME@ is the applet's name, @UPPER@ the same in capitals.

const char kCMakeLists[] = R"TEMPLATE(# The @NAME@ applet, on the installed VerdlesPanel framework kit:
#
#   cmake -S . -B build && cmake --build build && ctest --test-dir build
#
# builds @NAME@.so, its unit test on the simulated host, and (with the host
# simulator installed) runs @NAME@-session.xml in verdles-host and validates
# the applet with it. Give -DCMAKE_PREFIX_PATH=<prefix> when the kit is not
# installed under /usr.
cmake_minimum_required(VERSION 3.20)
project(@NAME@ VERSION 1.0 LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

find_package(VerdlesPanel 1.0 CONFIG REQUIRED COMPONENTS Framework SimHost OPTIONAL_COMPONENTS Tools)

# The applet: a MODULE library that links the kit, whose usage requirements
# keep and export the entry points and nothing else.
add_library(@NAME@ MODULE @NAME@.cpp)
target_link_libraries(@NAME@ PRIVATE VerdlesPanel::Framework)
target_compile_options(@NAME@ PRIVATE -Wall -Wextra -Wpedantic -Werror)
set_target_properties(@NAME@ PROPERTIES PREFIX "")

enable_testing()
find_package(GTest REQUIRED)
# The applet's code in a test program with the simulated host.
add_executable(@NAME@_test tests/@NAME@_test.cpp @NAME@.cpp)
target_link_libraries(@NAME@_test PRIVATE VerdlesPanel::SimHost GTest::gtest_main)
target_compile_options(@NAME@_test PRIVATE -Wall -Wextra -Wpedantic -Werror)
add_test(NAME @NAME@_test COMMAND @NAME@_test)

# The built applet under the host simulator: the scenario with its
# expectations, and every boundary check.
if(TARGET VerdlesPanel::verdles-host)
  add_test(NAME @NAME@_session
           COMMAND VerdlesPanel::verdles-host $<TARGET_FILE:@NAME@>
                   --scenario ${CMAKE_CURRENT_SOURCE_DIR}/@NAME@-session.xml)
  add_test(NAME @NAME@_validate
           COMMAND VerdlesPanel::verdles-host validate $<TARGET_FILE:@NAME@>
                   --scenario ${CMAKE_CURRENT_SOURCE_DIR}/@NAME@-session.xml)
endif()
)TEMPLATE";

// Raw strings keep quotes and backslashes as typed. The text starts right after the opening
// parenthesis, so the first line of the file has to stand on the line of the declaration.
const char kHeader[] = R"TEMPLATE(/* @NAME@.h — the @NAME@ applet on the VerdlesPanel framework kit.
 *
 *   "Hello"  <hello><name>Ada</name></hello> -> <greeting>Hello, Ada</greeting>
 *
 * The framework's entry points (initialize, processMessage, finalize) find
 * the applet through GetMessageManager, defined in @NAME@.cpp.
 */
#ifndef @UPPER@_H
#define @UPPER@_H

#include <string>

#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/framework/ProcessMessageOutput.h>

class @NAME@ : public ProcessMessageManager {
public:
    /* The framework's set-up (identity, gateway), then the handlers. */
    bool initialize(const char* commandLineArguments, InitializationStructure* init) override;
    /* The framework's clean-up, then true: the host reads 0 as a failed
       shutdown. */
    bool finalize(const char* finalizeInfo) override;

    ProcessMessageOutput hello(const std::string& payload);
};

#endif  // @UPPER@_H
)TEMPLATE";

// A payload that is not XML, or has no name or an empty one, is greeted as "stranger" and is not
// an error; kTest relies on this with the payload "not xml". The greeting's wording is repeated in
// kHeader, kTest and kScenario.
const char kSource[] = R"TEMPLATE(#include "@NAME@.h"

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/PluginLog.h>
#include <VerdlesPanel/utils/XMLParser.h>

// The module name of every log line of the applet and of the framework in it.
VERDLES_MODULE_NAME("@NAME@");

bool @NAME@::initialize(const char* commandLineArguments, InitializationStructure* init)
{
    if (!ProcessMessageManager::initialize(commandLineArguments, init)) {
        return false;
    }
    registerHandler("Hello", &@NAME@::hello);
    return true;
}

bool @NAME@::finalize(const char* finalizeInfo)
{
    ProcessMessageManager::finalize(finalizeInfo);
    return true;
}

ProcessMessageOutput @NAME@::hello(const std::string& payload)
{
    PelixUtils::XMLParser request;
    std::string name;
    if (!request.initWithXMLString(payload) || !request.stringValueForXQuery("/hello/name", name) ||
        name.empty()) {
        name = "stranger";
    }
    PelixUtils::XMLParser reply;
    void* root = nullptr;
    std::string text;
    if (!reply.initWithXMLString("<greeting/>") || !reply.setValueForXQuery("/greeting", "Hello, " + name) ||
        !reply.getRootNode(root) || !reply.getXMLStringOfNode(root, text)) {
        return "<error/>";  // a literal goes to the host as it is
    }
    VERDLES_LOG(kHostLogNote, "@UPPER@", "Greeted %s", name.c_str());
    return text;  // a std::string goes as a copy that the host releases
}

ProcessMessageManager* GetMessageManager()
{
    static @NAME@ applet;
    return &applet;
}
)TEMPLATE";

// The applet id in the arguments and the message's target are both @NAME@_BL and change together.
// "NoSuchCommand" has no handler in kSource, hence the empty reply expected for it. The last check
// expects no reply left unreleased, which covers the std::string copies that hello returns.
const char kTest[] = R"TEMPLATE(// The @NAME@ applet driven in-process by the simulated host, through the
// framework's exported entry points, as the container host drives it.
#include <gtest/gtest.h>

#include <string>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace {

const char kArguments[] =
    "<CommandLineArguments><appletID>@NAME@_BL</appletID><appletVersion>1.0</appletVersion>"
    "<appletInstanceID>1</appletInstanceID></CommandLineArguments>";

std::string Send(SimulatedHost& host, const std::string& command, const std::string& payload)
{
    MessageObject message;
    message.targetType = "Applet";
    message.targetID = "@NAME@_BL";
    message.sourceID = "Q4Container_BL";
    message.message = command;
    message.xmlData = payload;
    return host.processMessage(message).text;
}

TEST(@NAME@Test, GreetsByNameAndIgnoresUnknownCommands)
{
    SimulatedHost host;
    ASSERT_EQ(host.initialize(kArguments), 1);
    EXPECT_EQ(Send(host, "Hello", "<hello><name>Ada</name></hello>"), "<greeting>Hello, Ada</greeting>");
    EXPECT_EQ(Send(host, "Hello", "not xml"), "<greeting>Hello, stranger</greeting>");
    EXPECT_EQ(Send(host, "NoSuchCommand", ""), "");
    EXPECT_EQ(host.finalize(""), 1);
    EXPECT_TRUE(host.faults().empty());
    EXPECT_EQ(host.outstandingReplies(), 0u);
}

}  // namespace
)TEMPLATE";

// The XML declaration must be the very first thing in the file, so nothing, not even a line break,
// may come before it in the literal. The expectations find their replies by step: "hello" is the
// id given to the send, "finalize" the closing step.
const char kScenario[] = R"TEMPLATE(<?xml version="1.0" encoding="UTF-8"?>
<!-- The @NAME@ applet under verdles-host: a greeting by name and a clean
     shutdown (man 5 verdles-scenario describes the format). -->
<scenario name="@NAME@">
  <arguments>
    <CommandLineArguments><appletID>@NAME@_BL</appletID><appletVersion>1.0</appletVersion>
      <appletInstanceID>1</appletInstanceID></CommandLineArguments>
  </arguments>
  <session>
    <initialize/>
    <send id="hello" command="Hello"><hello><name>Ada</name></hello></send>
    <finalize/>
  </session>
  <expect>
    <reply name="a greeting by name" step="hello"><greeting>Hello, Ada</greeting></reply>
    <reply name="a clean shutdown" step="finalize">1</reply>
  </expect>
</scenario>
)TEMPLATE";

// Names the three tests that kCMakeLists adds, so a test renamed or added there needs its line
// here. The last two are added there on condition that the verdles-host target was found.
const char kReadme[] = R"TEMPLATE(# @NAME@

An applet on the VerdlesPanel framework kit (packages libverdlespanel-dev
and verdles-host, or an installed prefix given with -DCMAKE_PREFIX_PATH).

    cmake -S . -B build && cmake --build build && ctest --test-dir build

builds `@NAME@.so` and runs three tests:

- `@NAME@_test`: `tests/@NAME@_test.cpp`, the applet driven in-process by the
  simulated host (`VerdlesPanel/framework/simhost/SimulatedHost.h`);
- `@NAME@_session`: `verdles-host build/@NAME@.so --scenario @NAME@-session.xml`,
  the built applet in the host simulator with the scenario's expectations;
- `@NAME@_validate`: `verdles-host validate build/@NAME@.so --scenario
  @NAME@-session.xml`, every boundary check.

A new command: a method of `@NAME@` taking the payload (or the whole
`MessageObject`) and returning a `ProcessMessageOutput`, registered in
`initialize` with `registerHandler("Command", &@NAME@::method)`; then a case
in the test and a `<send>` with its `<reply>` expectation in the scenario.
Log with `VERDLES_LOG(level, component, format, ...)`
(`VerdlesPanel/framework/PluginLog.h`). `man verdles-host` describes the tool
and `man 5 verdles-scenario` the scenario format; the API reference is in
/usr/share/doc/libverdlespanel-dev/html/.
)TEMPLATE";

// Replaces each `from` in `text`. `from` must not be empty, since an empty string is found again
// after every insertion and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. With "@NAME@" and "Ada", the text "a@NAME@b" matches at 1, becomes "aAdab",
    // and the search resumes at 4.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

// Allows ASCII letters and digits alone: "Ada2" passes, "2Ada" and "my-applet" do not. Without
// slashes and dots the name cannot lead a path out of the project's folder, and without "@" it
// cannot form a new template mark.
bool IsAppletName(const std::string& name, std::string& error)
{
    // Plain ranges, not std::isalpha, so the answer does not depend on the locale and a negative
    // char needs no cast.
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // The empty test comes first because name[0] is read in the same condition. The limit counts
    // the first letter: 64 characters pass, 65 do not.
    if (name.empty() || name.size() > 64 || !isLetter(name[0])) {
        error = "an applet name is a letter followed by up to 63 letters and digits: \"" + name + "\"";
        return false;
    }
    for (const char c : name) {
        if (!isLetter(c) && !isDigit(c)) {
            error = "an applet name is a letter followed by up to 63 letters and digits: \"" + name + "\"";
            return false;
        }
    }
    return true;
}

// Builds the files in memory and touches no disk. For "Ada" the paths include Ada.h and
// tests/Ada_test.cpp, and the header's guard becomes ADA_H.
std::vector<ProjectFile> AppletProjectFiles(const std::string& name)
{
    std::string upper = name;
    for (char& c : upper) {
        // std::toupper is defined for unsigned char values and EOF, hence the cast before the
        // call.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // A file joins the project by an entry here; its path may hold @NAME@ but not @UPPER@, which
    // is replaced in the texts alone.
    const std::vector<ProjectFile> templates = {
        {"CMakeLists.txt", kCMakeLists},   {"@NAME@.h", kHeader},
        {"@NAME@.cpp", kSource},           {"tests/@NAME@_test.cpp", kTest},
        {"@NAME@-session.xml", kScenario}, {"README.md", kReadme},
    };
    std::vector<ProjectFile> files;
    files.reserve(templates.size());
    for (const ProjectFile& file : templates) {
        files.push_back({replaceAll(file.path, "@NAME@", name),
                         replaceAll(replaceAll(file.text, "@NAME@", name), "@UPPER@", upper)});
    }
    return files;
}

// Stops at the first file that fails and leaves those already written in place.
bool WriteAppletProject(const std::string& name, const std::string& folder, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::path root(folder);
    // A missing folder passes and is created below. The is_directory test is needed beside
    // is_empty, which is also true of a file of length zero.
    if (fs::exists(root, failure) && !(fs::is_directory(root, failure) && fs::is_empty(root, failure))) {
        error = folder + " exists and is not an empty folder";
        return false;
    }
    for (const ProjectFile& file : AppletProjectFiles(name)) {
        const fs::path path = root / file.path;
        // Makes the project's folder with the first file and tests/ when its turn comes. The
        // return value is false for a folder that already exists, so the error code is what gets
        // tested.
        fs::create_directories(path.parent_path(), failure);
        // Binary mode writes the line ends as the templates have them on any platform.
        std::ofstream out(path, std::ios::binary);
        out << file.text;
        // Closed before the test below, because buffered text may reach the disk only now and a
        // full disk would show up here.
        out.close();
        if (failure || !out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace VerdlesHost
