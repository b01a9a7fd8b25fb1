/*
 * Tests the simulated host itself by calling the raw callbacks it hands out. Small helpers build a
 * message, send it and, if wanted, release the reply, after which the tests read the host's
 * records and counters. They cover the choice of route, replies released twice or not at all, the
 * formatting of log lines, and the rule that one host is active at a time.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace {

using Reply = SimulatedHost::Reply;

/* Sends as the library does, through the callbacks the host hands out. */
struct RawSend {
    const char* reply = nullptr;
    // Stays null when the reply needs no release.
    ReleaseOutputFn release = nullptr;
};

// Leaves the reply unreleased, so the caller decides whether to release it once, twice or not at
// all.
RawSend Send(const SimulatedHost& host, const std::string& type, const std::string& id,
             const std::string& command)
{
    MessageObject message;
    message.targetType = type;
    message.targetID = id;
    message.message = command;
    RawSend sent;
    sent.reply =
        host.initializationStructure().sendMessageFnPtr(message.convertToMessageStruct(), &sent.release);
    return sent;
}

std::string SendAndRelease(const SimulatedHost& host, const std::string& type, const std::string& id,
                           const std::string& command)
{
    RawSend sent = Send(host, type, id, command);
    // The text has to be copied before the release below, which ends the life of a heap reply. The
    // marker keeps a null reply apart from an empty one.
    std::string text = sent.reply != nullptr ? sent.reply : "<null>";
    if (sent.release != nullptr) {
        sent.release(sent.reply);
    }
    return text;
}

TEST(SimulatedHost, NewestMatchingRouteAnswers)
{
    SimulatedHost host;
    host.setDefaultReply(Reply::Text("default"));
    // Matches applet "A" as well as "B"; "B" gets its own answer because its route is added later.
    host.route("Applet", SimulatedHost::kAny, "Ping", Reply::Text("any applet"));
    host.route("Applet", "B", "Ping",
               [](const SimulatedHost::SentMessage& m) { return Reply::Text("B got " + m.message); });
    host.route("Core", "", "Quiet", Reply::None());

    EXPECT_EQ(SendAndRelease(host, "Applet", "A", "Ping"), "any applet");
    EXPECT_EQ(SendAndRelease(host, "Applet", "B", "Ping"), "B got Ping");
    EXPECT_EQ(SendAndRelease(host, "Applet", "B", "Pong"), "default");
    EXPECT_EQ(SendAndRelease(host, "Core", "", "Quiet"), "<null>");
    // Added for a target that already has a route: the newer one wins without the older being
    // removed.
    host.route("Applet", "B", "Ping", Reply::StaticText("overridden"));
    RawSend kept = Send(host, "Applet", "B", "Ping");
    EXPECT_STREQ(kept.reply, "overridden");
    EXPECT_EQ(kept.release, nullptr);

    // Three heap replies: "any applet", "B got Ping" and "default". The null reply and the static
    // text do not count.
    EXPECT_EQ(host.heapRepliesHandedOut(), 3u);
    EXPECT_EQ(host.releases(), 3u);
    EXPECT_EQ(host.outstandingReplies(), 0u);
    // Index 3 is the fourth message sent, "Quiet".
    EXPECT_TRUE(host.sent()[3].replyNull);
    EXPECT_TRUE(host.faults().empty());
}

TEST(SimulatedHost, SeesRepliesReleasedTwiceOrNever)
{
    SimulatedHost host;
    host.setDefaultReply(Reply::Text("r"));
    RawSend sent = Send(host, "Core", "", "X");
    ASSERT_NE(sent.release, nullptr);
    EXPECT_EQ(host.outstandingReplies(), 1u);
    EXPECT_TRUE(sent.release(sent.reply));
    // The second release is refused and recorded as a fault, and the message's release count stays
    // at 1.
    EXPECT_FALSE(sent.release(sent.reply));
    EXPECT_EQ(host.sent()[0].releaseCount, 1);
    ASSERT_EQ(host.faults().size(), 1u);
    EXPECT_NE(host.faults()[0].find("plugin misbehaving"), std::string::npos);

    Send(host, "Core", "", "Y");  // never released: freed by the host's destructor
    // Only "Y" is open, since "X" was released above.
    EXPECT_EQ(host.outstandingReplies(), 1u);
}

TEST(SimulatedHost, FormatsLogLinesIncludingTaggedOnes)
{
    SimulatedHost host;
    const HostLogMessageFn log = host.initializationStructure().logMessageFnPtr;
    log(30, "VerdlesUI", "", "", "", "Initialize called: %s (%d)", "args", 4);
    // Here the sixth argument is a tag and the format follows it, whereas in the call above the
    // sixth argument is the format itself. The tag ends up in front of the text, as
    // "MethodNotFound: ".
    log(20, "VerdlesUI", "ProcessMessageManager", "", "", "MethodNotFound", "WARN: %s message is not defined",
        "Foo");
    ASSERT_EQ(host.logLines().size(), 2u);
    EXPECT_EQ(host.logLines()[0].text, "Initialize called: args (4)");
    EXPECT_EQ(host.logLines()[1].text, "MethodNotFound: WARN: Foo message is not defined");
    EXPECT_TRUE(host.logged("Initialize called: args (4)"));
}

TEST(SimulatedHost, OneActiveHostAtATime)
{
    // Declared outside the block because the observer writes to the list and the callbacks are
    // used again after the host is gone.
    std::vector<SimulatedHost::EventKind> events;
    InitializationStructure init;
    {
        SimulatedHost host;
        EXPECT_EQ(SimulatedHost::Active(), &host);
        // The failed construction must leave the first host active, as the rest of the block still
        // works with it.
        EXPECT_THROW(SimulatedHost second, std::logic_error);
        host.setObserver([&events](const SimulatedHost::Event& e) { events.push_back(e.kind); });
        init = host.initializationStructure();
        host.setDefaultReply(Reply::Text("r"));
        SendAndRelease(host, "Core", "", "X");
        init.hostFnPtr3();  // the library must never call these
        EXPECT_EQ(host.faults().size(), 1u);
    }
    EXPECT_EQ(events, (std::vector<SimulatedHost::EventKind>{SimulatedHost::EventKind::MessageSent,
                                                             SimulatedHost::EventKind::ReplyReleased,
                                                             SimulatedHost::EventKind::Fault}));
    // Callbacks kept after the host is gone answer nothing.
    EXPECT_EQ(SimulatedHost::Active(), nullptr);
    MessageObject message;
    ReleaseOutputFn release = nullptr;
    EXPECT_EQ(init.sendMessageFnPtr(message.convertToMessageStruct(), &release), nullptr);
    // There is no host left to record the line, so the call only has to return.
    init.logMessageFnPtr(20, "m", "c", "", "", "dropped");
}

}  // namespace
