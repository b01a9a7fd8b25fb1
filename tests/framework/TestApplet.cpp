/*
 * Supplies the applet and the fixture that the framework tests share. The library obtains the
 * single applet through GetMessageManager, and its handlers are reached through static tables that
 * RegisterHandlers fills. Because applet and tables outlive a test, SetUp resets them by hand
 * before it initialises the applet through a new host. TearDown empties the registry, reports
 * unreleased replies and recorded faults, and then destroys the host.
 */
#include "TestApplet.h"

#include <new>

ProcessMessageManager* GetMessageManager()
{
    return &TheApplet();
}

TestApplet& TheApplet()
{
    // Built on the first call and kept until the program ends, so a new field that tests change
    // also needs a reset in SetUp.
    static TestApplet applet;
    return applet;
}

namespace {

// The parameter type fixes the handler's signature, so passing a message handler here does not
// compile.
void onPayload(const char* command, ProcessMessageOutput (TestApplet::*method)(const std::string&))
{
    ProcessMessageManager::registerHandler(command, method);
}

void onMessage(const char* command, ProcessMessageOutput (TestApplet::*method)(const MessageObject&))
{
    ProcessMessageManager::registerHandler(command, method);
}

}  // namespace

void TestApplet::RegisterHandlers()
{
    onPayload("Literal", &TestApplet::literal);
    onPayload("Echo", &TestApplet::echo);
    onPayload("OwnedEmpty", &TestApplet::ownedEmpty);
    onPayload("Both", &TestApplet::payloadTable);
    // The command is in both tables on purpose, to test which one comes first.
    onMessage("Both", &TestApplet::messageTable);
    onMessage("WholeMessage", &TestApplet::wholeMessage);
    onPayload("SendsFirst", &TestApplet::sendsFirst);
    onPayload("Identity", &TestApplet::identity);
    onPayload("Throws", &TestApplet::throws);
    // Names the handler it stands for, not a command, so it applies only while the tables still
    // lead to wholeMessage.
    registerRecordHandler(&TestApplet::wholeMessage, &TestApplet::wholeRecord);
}

ProcessMessageOutput TestApplet::literal(const std::string&)
{
    // A string literal is a constant array, so it goes out as static text; the handlers that
    // return a std::string produce owned text.
    return "Success";
}

ProcessMessageOutput TestApplet::echo(const std::string& xml)
{
    return std::string("echo:") + xml;
}

ProcessMessageOutput TestApplet::ownedEmpty(const std::string&)
{
    return std::string();
}

ProcessMessageOutput TestApplet::payloadTable(const std::string&)
{
    return "payload";
}

ProcessMessageOutput TestApplet::wholeMessage(const MessageObject& m)
{
    return m.requestID + "|" + m.message + "|" + m.xmlData;
}

ProcessMessageOutput TestApplet::wholeRecord(const MessageStruct& r)
{
    ++recordCalls;
    // The request id is read only from records of version 2 or later; an older record or a null id
    // gives "", as in "|WholeMessage|<x/>".
    const char* requestID = r.structVersion >= 2 && r.requestID != nullptr ? r.requestID : "";
    return std::string(requestID) + "|" + r.message + "|" + r.xmlData;
}

ProcessMessageOutput TestApplet::messageTable(const MessageObject&)
{
    return "message";
}

ProcessMessageOutput TestApplet::sendsFirst(const std::string& xml)
{
    return sendSyncMessageToCore("Nested", xml);
}

ProcessMessageOutput TestApplet::identity(const std::string&)
{
    return appletID;
}

ProcessMessageOutput TestApplet::throws(const std::string&)
{
    throw std::bad_alloc();
}

bool TestApplet::initialize(const char* commandLineArguments, InitializationStructure* init)
{
    if (throwOnInitialize) {
        throw std::bad_alloc();
    }
    if (skipBaseInitialize) {
        // Reports success although the base class was never initialised.
        return true;
    }
    return ProcessMessageManager::initialize(commandLineArguments, init);
}

ProcessMessageManager* TestApplet::createInstance()
{
    // An unset std::function tests as false, which leads to the base class.
    return factory ? factory() : ProcessMessageManager::createInstance();
}

void FrameworkTest::SetUp()
{
    // The previous host must be gone by now, since constructing a second active one throws.
    host = std::make_unique<SimulatedHost>();
    ProcessMessageManager::mFunctionMapper.clear();
    ProcessMessageManager::mFunctionMessageObjectMapper.clear();
    TestApplet::RegisterHandlers();
    TestApplet& applet = TheApplet();
    applet.throwOnInitialize = false;
    applet.skipBaseInitialize = false;
    applet.factory = nullptr;
    applet.recordCalls = 0;
    applet.appletID.clear();
    applet.appletVersion.clear();
    applet.appletInstanceID.clear();
    applet.appletDIR.clear();
    applet.isHighDPI = false;
    applet.parentAppletID.clear();
    applet.parentAppletVersion.clear();
    // Has to follow the resets above, as it fills the applet's fields from the arguments.
    ASSERT_EQ(host->initialize(kArguments), 1);
    // Drops what initialisation itself recorded, so a test sees just its own traffic.
    host->clearRecords();
}

void FrameworkTest::TearDown()
{
    TheApplet().ProcessMessageManager::finalize("");  // empties the instance registry
    EXPECT_EQ(host->outstandingReplies(), 0u) << "a host reply was never released";
    for (const std::string& fault : host->faults()) {
        // A test that provokes a fault on the fixture's host therefore fails here.
        ADD_FAILURE() << fault;
    }
    host.reset();
}

MessageObject FrameworkTest::Incoming(const std::string& command, const std::string& xml)
{
    MessageObject message;
    message.targetType = "Applet";
    message.targetID = "com.test.applet";
    message.sourceID = "host.test";
    message.message = command;
    message.xmlData = xml;
    return message;
}

std::vector<SimulatedHost::LogLine> FrameworkTest::FrameworkLines() const
{
    std::vector<SimulatedHost::LogLine> framework;
    for (const SimulatedHost::LogLine& line : host->logLines()) {
        if (line.module == kModuleName) {
            framework.push_back(line);
        }
    }
    return framework;
}
