// Creating manager instances through the applet's factory, and the
// applet's resource directory on a real directory tree.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>

#include "TestApplet.h"
#include <VerdlesPanel/framework/ProcessMessageManager.h>

namespace {

// Counts its own destruction, so a test can tell how often the registry has deleted a manager. The
// counter is held by reference and must outlive the instance.
class Instance : public ProcessMessageManager {
public:
    explicit Instance(int& destroyedCount) : destroyed(destroyedCount) {}
    ~Instance() override { ++destroyed; }

private:
    int& destroyed;
};

class InstancesTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The lambda captures the fixture, and gtest builds a new fixture for each test, so both
        // counters start at 0 every time.
        TheApplet().factory = [this]() -> ProcessMessageManager* {
            ++made;
            return new Instance(destroyed);
        };
    }

    int made = 0;
    int destroyed = 0;
};

TEST_F(InstancesTest, EmptyIdRegistersUnderANewGuid)
{
    ProcessMessageManager* first = ProcessMessageManager::getInstance("", true);
    ProcessMessageManager* second = ProcessMessageManager::getInstance("", true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->appletInstanceID, second->appletInstanceID);
    // regex_match covers the whole id, so braces around it or lower-case digits would fail.
    const std::regex guid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (ProcessMessageManager* created : {first, second}) {
        EXPECT_TRUE(std::regex_match(created->appletInstanceID, guid)) << created->appletInstanceID;
        // The generated id is also the registry key: a lookup that may not create anything finds
        // the same object.
        EXPECT_EQ(ProcessMessageManager::getInstance(created->appletInstanceID, false), created);
    }
    EXPECT_EQ(ProcessMessageManager::mInstances.size(), 2u);
    EXPECT_EQ(made, 2);

    // The qualified call runs the base finalize even if the applet's class overrides it. It
    // returns false and still destroys both managers, so first and second dangle from here on.
    EXPECT_FALSE(TheApplet().ProcessMessageManager::finalize(""));  // the registry owns them
    EXPECT_EQ(destroyed, 2);
}

TEST_F(InstancesTest, GivenIdIsTheKeyAndIsCreatedOnce)
{
    ProcessMessageManager* created = ProcessMessageManager::getInstance("panel-2", true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->appletInstanceID, "panel-2");
    // Asking to create an id that exists returns the existing manager; the factory is not called
    // again and made stays at 1.
    EXPECT_EQ(ProcessMessageManager::getInstance("panel-2", true), created);
    EXPECT_EQ(ProcessMessageManager::getInstance("panel-2", false), created);
    EXPECT_EQ(made, 1);
    ASSERT_EQ(ProcessMessageManager::mInstances.size(), 1u);
    EXPECT_EQ(ProcessMessageManager::mInstances.begin()->first, "panel-2");

    // Removal also deletes the manager, which takes destroyed from 0 to 1 and leaves the pointer
    // dangling.
    EXPECT_TRUE(ProcessMessageManager::removeInstance(created));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(InstancesTest, WithoutAFactoryNothingIsRegistered)
{
    TheApplet().factory = nullptr;  // the base createInstance: no factory
    EXPECT_EQ(ProcessMessageManager::getInstance("panel-2", true), nullptr);
    EXPECT_EQ(ProcessMessageManager::getInstance("", true), nullptr);
    // A failed creation must not leave a null entry behind under the requested id.
    EXPECT_TRUE(ProcessMessageManager::mInstances.empty());
}

TEST_F(InstancesTest, FactoryThatFailsOrHandsOutAnOwnedManagerIsRefused)
{
    TheApplet().factory = []() -> ProcessMessageManager* { throw std::runtime_error("factory"); };
    // The exception stays inside getInstance and comes out as a null result.
    EXPECT_EQ(ProcessMessageManager::getInstance("a", true), nullptr);

    // The registry would destroy what it holds: never the applet's own manager.
    TheApplet().factory = []() -> ProcessMessageManager* { return &TheApplet(); };
    EXPECT_EQ(ProcessMessageManager::getInstance("a", true), nullptr);

    // Nor a manager that is registered already (it would be destroyed twice).
    Instance* registered = new Instance(destroyed);
    // Put into the map directly, without the factory, so that the factory below can hand out a
    // manager that already has an owner.
    ProcessMessageManager::mInstances["b"] = registered;
    TheApplet().factory = [registered]() -> ProcessMessageManager* { return registered; };
    EXPECT_EQ(ProcessMessageManager::getInstance("a", true), nullptr);
    EXPECT_EQ(ProcessMessageManager::mInstances.size(), 1u);
    // Refusing the manager must not delete it either, since "b" still refers to it.
    EXPECT_EQ(destroyed, 0);
}

// A temporary directory removed with everything in it.
class ResourceDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "resdir-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and root can
        // be read from pattern only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        panel = root + "/Panel";
        std::filesystem::create_directory(panel);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string root;
    std::string panel;
    ProcessMessageManager manager;
};

TEST_F(ResourceDirTest, UiBundleResourcesWhenPresentElseResource)
{
    manager.appletDIR = panel;
    // The fallback is returned although no resource directory exists under Panel; only the bundle
    // has to be present to be chosen.
    EXPECT_EQ(manager.getResourceDir(), panel + "/resource");

    // The bundle's name comes from the applet directory's last component: Panel gives
    // PanelUI.bundle.
    const std::string bundle = panel + "/PanelUI.bundle/Contents/Resources";
    std::filesystem::create_directories(bundle);
    EXPECT_EQ(manager.getResourceDir(), bundle);
    // The trailing slash must not make that last component empty, or the bundle would no longer be
    // found.
    manager.appletDIR = panel + "/";  // the same directory
    EXPECT_EQ(manager.getResourceDir(), bundle);

    // Another applet's bundle next to it does not count.
    manager.appletDIR = root;
    // The root's own name starts with resdir-, so PanelUI.bundle does not match it and the
    // fallback is used.
    std::filesystem::create_directories(root + "/PanelUI.bundle/Contents/Resources");
    EXPECT_EQ(manager.getResourceDir(), root + "/resource");
}

TEST_F(ResourceDirTest, UnknownDirectoryGivesNoPath)
{
    manager.appletDIR.clear();
    // An empty directory must not yield "/resource", which would be a path at the root of the file
    // system.
    EXPECT_EQ(manager.getResourceDir(), "");
}

}  // namespace
