/*
 * Drives the plug-in through its entry points as a host would: initialize, then messages or raw
 * records, then finalize. Handlers may send back to the simulated host before they return, so one
 * message can cross the boundary several times. The tests follow who releases each reply, which
 * log lines reach the host, and how bad records, deep nesting and exceptions end. The log callback
 * pointers are shared state that initialize sets or clears, so tests that change the callbacks
 * initialize again.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestApplet.h"
#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/XMLParser.h>

namespace {

using Reply = SimulatedHost::Reply;
using Record = SimulatedHost::Record;

class EntryPointsTest : public FrameworkTest {};

TEST_F(EntryPointsTest, NullArgumentsAreRefusedSilently)
{
    InitializationStructure init = host->initializationStructure();
    const HostLogMessageFn before = kLogMessageFnPtr;
    EXPECT_EQ(host->initialize(nullptr, &init), 0);
    EXPECT_EQ(host->initialize("<CommandLineArguments/>", nullptr), 0);
    EXPECT_EQ(host->finalize(nullptr), 0);
    // The refusal has to come before the callbacks are taken over: a valid structure passed with
    // null arguments must not change the log pointer.
    EXPECT_EQ(kLogMessageFnPtr, before);
    EXPECT_TRUE(host->logLines().empty());
}

TEST_F(EntryPointsTest, InitializeAndFinalizeLogTheirArguments)
{
    ASSERT_EQ(host->initialize("<CommandLineArguments/>"), 1);
    EXPECT_EQ(host->finalize("shutting down"), 0);  // the base manager's result
    const std::vector<SimulatedHost::LogLine> lines = FrameworkLines();
    ASSERT_EQ(lines.size(), 2u);
    const SimulatedHost::LogLine& first = lines[0];
    EXPECT_EQ(first.level, 30);
    EXPECT_EQ(first.module, "VerdlesUI");
    EXPECT_EQ(first.component, "");
    EXPECT_EQ(first.context1, "");
    EXPECT_EQ(first.context2, "");
    // format is the unexpanded string the plug-in passed, while text is the line with the argument
    // filled in.
    EXPECT_EQ(first.format, "Initialize called: %s");
    EXPECT_EQ(first.text, "Initialize called: <CommandLineArguments/>");
    const SimulatedHost::LogLine& second = lines[1];
    EXPECT_EQ(second.level, 30);
    EXPECT_EQ(second.module, "VerdlesUI");
    EXPECT_EQ(second.component, "");
    EXPECT_EQ(second.format, "Finalize called: %s");
    EXPECT_EQ(second.text, "Finalize called: shutting down");
}

TEST_F(EntryPointsTest, RepliesAreStaticOrHeapWithTheLibrarysRelease)
{
    // One command with its expected reply; onHeap says whether the reply must come with a release
    // function.
    struct Case {
        const char* command;
        const char* text;
        bool onHeap;
    };
    const Case cases[] = {
        {"Literal", "Success", false}, {"OwnedEmpty", "", false},
        {"Echo", "echo:<x/>", true},   {"Both", "payload", false},  // the payload table wins
        {"NotRegistered", "", false},
    };
    for (const Case& c : cases) {
        // The reply is left unreleased here, so that the test can look at its release function
        // first and then release it itself.
        SimulatedHost::PluginReply reply =
            host->processRecord(Record(Incoming(c.command, "<x/>")).get(), false);
        EXPECT_EQ(reply.text, c.text) << c.command;
        // Even an empty reply or an unregistered command writes the slot; an untouched slot is the
        // mark of a refused record.
        EXPECT_FALSE(reply.slotUntouched) << c.command;
        if (c.onHeap) {
            EXPECT_EQ(reply.release, &releaseOutputString) << c.command;
            EXPECT_TRUE(host->releasePluginReply(reply));
            EXPECT_TRUE(reply.releaseResult);
        } else {
            // A static reply carries no release function, which tells the host that there is
            // nothing to give back. Empty replies take this form too.
            EXPECT_EQ(reply.release, nullptr) << c.command;
        }
    }
}

TEST_F(EntryPointsTest, UnhandledCommandIsWarnedAbout)
{
    EXPECT_EQ(host->processMessage(Incoming("Nope")).text, "");
    ASSERT_EQ(host->logLines().size(), 1u);
    const SimulatedHost::LogLine& line = host->logLines()[0];
    EXPECT_EQ(line.level, 20);
    EXPECT_EQ(line.module, "VerdlesUI");
    EXPECT_EQ(line.component, "ProcessMessageManager");
    // The format here is a fixed tag, not a pattern; the warning that names the command appears
    // only in the text.
    EXPECT_EQ(line.format, "MethodNotFound");
    EXPECT_EQ(line.text, "MethodNotFound: WARN: Nope message is not defined");
}

TEST_F(EntryPointsTest, InvalidRecordsGetInvalidArgumentsAndAnUntouchedSlot)
{
    SimulatedHost::PluginReply reply = host->processRecord(nullptr);
    EXPECT_EQ(reply.text, "InvalidArguments");
    // The answer says InvalidArguments while the reply slot keeps its old content, so a host must
    // not read the slot after a refusal.
    EXPECT_TRUE(reply.slotUntouched);
    for (int field = Record::TargetType; field <= Record::XmlData; ++field) {
        Record record(Incoming("Literal"));
        record.setNull(static_cast<Record::Field>(field));
        reply = host->processRecord(record.get());
        EXPECT_EQ(reply.text, "InvalidArguments") << "field " << field;
        EXPECT_TRUE(reply.slotUntouched);
    }

    MessageObject empty;
    empty.targetType.clear();
    reply = host->processMessage(empty);  // nine empty texts are a valid record
    EXPECT_EQ(reply.text, "");
    EXPECT_FALSE(reply.slotUntouched);
}

TEST_F(EntryPointsTest, VersionOneRecordsHaveNoRequestId)
{
    MessageObject message = Incoming("WholeMessage", "<x/>");
    message.requestID = "r-1";
    // The handler's reply joins requestID, message and xmlData with bars. The message has
    // requestID "r-1", but a version 1 record gives "|WholeMessage|<x/>" with nothing before the
    // first bar.
    EXPECT_EQ(host->processMessage(message, 1).text, "|WholeMessage|<x/>");
    EXPECT_EQ(host->processMessage(message, 2).text, "r-1|WholeMessage|<x/>");

    Record noRequestID(message, 2);
    // A null requestID does not make a version 2 record invalid; it reads as empty, just as in
    // version 1.
    noRequestID.setNull(Record::RequestID);
    EXPECT_EQ(host->processRecord(noRequestID.get()).text, "|WholeMessage|<x/>");
    EXPECT_EQ(TheApplet().recordCalls, 3);  // all three read from the host's record
}

TEST_F(EntryPointsTest, AHandlerMaySendBeforeItReturns)
{
    host->route("Core", "", "Nested",
                [](const SimulatedHost::SentMessage& m) { return Reply::Text("core saw " + m.xmlData); });
    // The handler sends its payload on and returns the host's answer as its own: "<q/>" goes out
    // and "core saw <q/>" comes back through both calls.
    EXPECT_EQ(host->processMessage(Incoming("SendsFirst", "<q/>")).text, "core saw <q/>");
    ASSERT_EQ(host->sent().size(), 1u);
    const SimulatedHost::SentMessage& nested = host->sent()[0];
    // The source fields of the nested message carry the identity of the applet that sent it.
    EXPECT_EQ(nested.sourceID, "com.test.applet");
    EXPECT_EQ(nested.sourceVersion, "1.2");
    EXPECT_EQ(nested.sourceInstanceID, "inst-7");
    // Two releases in opposite directions: the library gives back the host's answer to the nested
    // send, and the host gives back the plug-in's reply.
    EXPECT_EQ(nested.releaseCount, 1);
    EXPECT_EQ(host->pluginReleases(), 1u);
}

TEST_F(EntryPointsTest, CallsNestedTooDeepAreRefusedWithALogLine)
{
    // The host answers every send by delivering the same message again, so
    // each level nests one call deeper until the library refuses one.
    int deepest = 0;
    host->route("Core", "", "Nested", [&](const SimulatedHost::SentMessage&) {
        ++deepest;
        return Reply::Text(host->processMessage(Incoming("SendsFirst", "<q/>")).text);
    });
    EXPECT_EQ(host->processMessage(Incoming("SendsFirst", "<q/>")).text, "InvalidArguments");
    // Calls 1 to 64 each send once, which makes 64 route calls. The 65th processMessage is
    // refused, and its InvalidArguments travels back unchanged through all 64 levels.
    EXPECT_EQ(deepest, 64);
    int refusals = 0;
    for (const SimulatedHost::LogLine& line : host->logLines()) {
        if (line.text == "processMessage refused: calls nested more than 64 deep") {
            ++refusals;
        }
    }
    // Only the refused call logs; the 64 that return afterwards must not repeat the line.
    EXPECT_EQ(refusals, 1);
    // Once the calls have returned, the next one is served again.
    host->route("Core", "", "Nested", Reply::Text("answered"));
    EXPECT_EQ(host->processMessage(Incoming("SendsFirst")).text, "answered");
}

TEST_F(EntryPointsTest, WithoutASendCallbackHandlersGetNoReplies)
{
    host->setSendCallbackEnabled(false);
    // Matches every message, so a send that did get through would show up as "never" in the reply.
    host->route(SimulatedHost::kAny, SimulatedHost::kAny, SimulatedHost::kAny, Reply::Text("never"));
    // Initializing again hands the library a structure without the send callback, in place of the
    // one it had.
    ASSERT_EQ(host->initialize(kArguments), 1);
    EXPECT_EQ(host->processMessage(Incoming("SendsFirst")).text, "");
    EXPECT_TRUE(host->sent().empty());
}

TEST_F(EntryPointsTest, ARegisteredInstanceGetsTheMessagesForItsId)
{
    auto* other = new TestApplet();
    other->appletID = "other-applet";
    // Entered in the registry directly, without the factory; the registry then owns the manager,
    // so the test does not delete it.
    ProcessMessageManager::mInstances["other"] = other;

    MessageObject toOther = Incoming("Identity");
    toOther.targetInstanceID = "other";
    EXPECT_EQ(host->processMessage(toOther).text, "other-applet");
    toOther.targetInstanceID = "unknown";
    // An id that is not registered falls back to the applet itself instead of failing.
    EXPECT_EQ(host->processMessage(toOther).text, "com.test.applet");
}

TEST_F(EntryPointsTest, WithoutALogCallbackNothingIsLogged)
{
    host->setLogCallbackEnabled(false);
    ASSERT_EQ(host->initialize("<CommandLineArguments><appletID>x"), 1);  // not XML
    // Both pointers, the framework's and the utility library's, end up null, so the calls below
    // must skip logging rather than call through them.
    EXPECT_EQ(kLogMessageFnPtr, nullptr);
    EXPECT_EQ(pelixUtilsLogMessageFnPtr, nullptr);
    host->processMessage(Incoming("Nope"));
    host->finalize("");
    EXPECT_TRUE(host->logLines().empty());
}

TEST_F(EntryPointsTest, AnAppletThatSkipsTheBaseInitializeStillLogs)
{
    // Ends the running session first, so that the next initialize is the one in which the applet
    // skips the base class. Logging then has to be set up by the entry point itself.
    host->finalize("");
    TheApplet().skipBaseInitialize = true;
    ASSERT_EQ(host->initialize(kArguments), 1);
    // Drops the lines written by initialize, so that only the two provoked below can satisfy the
    // checks.
    host->clearRecords();
    host->processMessage(Incoming("Nope"));  // a framework line
    PelixUtils::XMLParser parser;
    EXPECT_FALSE(parser.initWithXMLString("not xml"));  // a utility line
    EXPECT_FALSE(FrameworkLines().empty());
    bool utilityLine = false;
    for (const SimulatedHost::LogLine& line : host->logLines()) {
        utilityLine = utilityLine || line.module == "PelixUtils";
    }
    EXPECT_TRUE(utilityLine);
    EXPECT_NE(kLogMessageFnPtr, nullptr);
}

TEST_F(EntryPointsTest, ExceptionsBecomeTheFailureResult)
{
    // An exception must not cross the plug-in boundary. The host gets an empty static reply in a
    // written slot, as for an unknown command, and only the level 40 line tells them apart.
    SimulatedHost::PluginReply reply = host->processMessage(Incoming("Throws"));
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(reply.release, nullptr);
    EXPECT_FALSE(reply.slotUntouched);
    ASSERT_FALSE(host->logLines().empty());
    EXPECT_EQ(host->logLines().back().level, 40);

    TheApplet().throwOnInitialize = true;
    // An exception in initialize gives 0, the same result as refused arguments.
    EXPECT_EQ(host->initialize(kArguments), 0);
}

}  // namespace
