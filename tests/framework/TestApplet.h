// The applet the framework's tests run: a manager with one handler per
// behaviour under test, and a fixture that gives every test a fresh
// simulated host, fresh handler tables and a re-initialised manager.
#ifndef VERDLES_TESTS_FRAMEWORK_TESTAPPLET_H
#define VERDLES_TESTS_FRAMEWORK_TESTAPPLET_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

class TestApplet : public ProcessMessageManager {
public:
    using ProcessMessageManager::processMessage;
    using ProcessMessageManager::sendMessageToParent;

    /* Registers every handler below in the static tables. */
    static void RegisterHandlers();

    ProcessMessageOutput literal(const std::string& xml);       // "Success"
    ProcessMessageOutput echo(const std::string& xml);          // owned "echo:" + xml
    ProcessMessageOutput ownedEmpty(const std::string& xml);    // owned ""
    ProcessMessageOutput payloadTable(const std::string& xml);  // "payload"
    ProcessMessageOutput wholeMessage(const MessageObject& m);  // owned requestID|message|xmlData
    ProcessMessageOutput wholeRecord(const MessageStruct& r);   // the same, its record handler
    ProcessMessageOutput messageTable(const MessageObject& m);  // "message"
    ProcessMessageOutput sendsFirst(const std::string& xml);    // core's reply to "Nested"
    ProcessMessageOutput identity(const std::string& xml);      // owned appletID
    ProcessMessageOutput throws(const std::string& xml);        // std::bad_alloc

    int recordCalls = 0;  // how often wholeRecord ran
    bool throwOnInitialize = false;
    bool skipBaseInitialize = false;  // an override that never calls the base's
    bool initialize(const char* commandLineArguments, InitializationStructure* init) override;

    /* What createInstance returns; unset (no factory) by default. */
    std::function<ProcessMessageManager*()> factory;
    ProcessMessageManager* createInstance() override;
};

/* The applet GetMessageManager returns. */
TestApplet& TheApplet();

/* A fresh host, handler tables and registry; the applet initialised with
   `commandLineArguments` through the exported initialize. */
class FrameworkTest : public ::testing::Test {
protected:
    static constexpr const char* kArguments =
        "<CommandLineArguments><appletID>com.test.applet</appletID>"
        "<appletVersion>1.2</appletVersion><appletInstanceID>inst-7</appletInstanceID>"
        "<appletDIR>/opt/test</appletDIR><isHighDPI>1</isHighDPI></CommandLineArguments>";

    void SetUp() override;
    void TearDown() override;
    /* A message for the applet, as a host would send it. */
    static MessageObject Incoming(const std::string& command, const std::string& xml = "");
    /* The log lines of the framework (module "VerdlesUI"), without the
       utility library's. */
    std::vector<SimulatedHost::LogLine> FrameworkLines() const;

    std::unique_ptr<SimulatedHost> host;
};

#endif  // VERDLES_TESTS_FRAMEWORK_TESTAPPLET_H
