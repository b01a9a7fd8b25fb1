/*
 * Plays the host's half of the plugin interface inside one process and records what the library
 * does with it. Static thunks find the live object through activeHost and hand over to its member
 * functions. A record the library sends goes to receive, which stores a copy and runs a responder,
 * and handOut turns the result into a pointer; heap pointers come back through release, which
 * checks them against the outstanding map. In the other direction, processMessage builds a Record
 * and processRecord calls the library's entry point. Recorded events also reach the observer
 * through notify.
 */
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include <VerdlesPanel/utils/FormatText.h>

namespace {

SimulatedHost* activeHost = nullptr;

// Takes the place of the message index in outstanding once clearRecords has dropped the message
// the reply belonged to.
const std::size_t kNoIndex = std::numeric_limits<std::size_t>::max();

/* Log calls whose format position holds a tag, with the real format as the
   first variadic argument. */
const char* const kTaggedFormats[] = {"MethodNotFound"};

// The whole string must equal a tag, and strcmp needs a real pointer, so the caller rules out a
// null format first.
bool isTaggedFormat(const char* format)
{
    for (const char* tag : kTaggedFormats) {
        if (std::strcmp(format, tag) == 0) {
            return true;
        }
    }
    return false;
}

// Constructing a std::string from a null pointer is undefined, so null log texts are given a
// visible substitute.
std::string textOf(const char* text)
{
    return text != nullptr ? std::string(text) : std::string("(null)");
}

// The wildcard counts on the pattern side only. An empty pattern is no wildcard: it matches just
// an empty value.
bool matches(const std::string& pattern, const std::string& value)
{
    return pattern == SimulatedHost::kAny || pattern == value;
}

/* Copies one text field of a received record, noting a null pointer. */
void copyText(const char* text, const char* name, std::string& out, std::vector<std::string>& nulls)
{
    // A null pointer leaves the output string as it was, so only the name added to the list tells
    // a null field from an empty one.
    if (text == nullptr) {
        nulls.emplace_back(name);
    } else {
        out = text;
    }
}

}  // namespace

// --- Reply ---------------------------------------------------------------------

SimulatedHost::Reply SimulatedHost::Reply::Text(std::string text)
{
    Reply reply;
    reply.isNull = false;
    reply.onHeap = true;
    reply.text = std::move(text);
    return reply;
}

SimulatedHost::Reply SimulatedHost::Reply::StaticText(std::string text)
{
    Reply reply = Text(std::move(text));
    reply.onHeap = false;
    return reply;
}

SimulatedHost::Reply SimulatedHost::Reply::None()
{
    // The member defaults already describe a null reply. onHeap is true in them, but handOut tests
    // isNull first and never gets to it.
    return Reply();
}

// --- Record ----------------------------------------------------------------------

SimulatedHost::Record::Record(const MessageObject& message, int32_t structVersion)
    : texts{{message.targetType, message.targetID, message.targetVersion, message.targetInstanceID,
             message.sourceID, message.sourceVersion, message.sourceInstanceID, message.message,
             message.xmlData, message.requestID}}
{
    // Only the plain values are set here; the text pointers stay null until get() fills them. The
    // texts above are listed in the order of the Field enum, because get() and setNull() index by
    // it.
    record.structVersion = structVersion;
    record.isAsync = message.isAsync;
    record.enableLog = message.enableLog;
    record.mainThread = message.mainThread;
    record.isMsgExternal = message.isMsgExternal;
}

void SimulatedHost::Record::setNull(Field field)
{
    // at() throws std::out_of_range for FieldCount. The text itself is kept; only the pointer that
    // get() hands out becomes null.
    nulls.at(field) = true;
}

void SimulatedHost::Record::setStructVersion(int32_t version)
{
    record.structVersion = version;
}

// Rewrites every text pointer on each call, so a setNull() shows only after the next get(). A
// copied Record needs its own get() too, since until then its pointers lead into the strings of
// the original.
MessageStruct* SimulatedHost::Record::get()
{
    auto text = [this](Field field) { return nulls[field] ? nullptr : texts[field].c_str(); };
    record.targetType = text(TargetType);
    record.targetID = text(TargetID);
    record.targetVersion = text(TargetVersion);
    record.targetInstanceID = text(TargetInstanceID);
    record.sourceID = text(SourceID);
    record.sourceVersion = text(SourceVersion);
    record.sourceInstanceID = text(SourceInstanceID);
    record.message = text(Message);
    record.xmlData = text(XmlData);
    record.requestID = text(RequestID);
    return &record;
}

// --- life ------------------------------------------------------------------------

SimulatedHost::SimulatedHost(const EntryPoints& entryPoints)
    : plugin(entryPoints), defaultResponder([](const SentMessage&) { return Reply::None(); })
{
    // Throwing from here leaves the first host in charge: the destructor does not run for an
    // object whose constructor threw, so activeHost is not reset.
    if (activeHost != nullptr) {
        throw std::logic_error("SimulatedHost: another simulated host is active in this process");
    }
    activeHost = this;
}

SimulatedHost::~SimulatedHost()
{
    // From here on the thunks find no host, so a late release returns false without touching the
    // blocks freed below, which are the replies the library never gave back.
    activeHost = nullptr;
    for (const auto& entry : outstanding) {
        std::free(const_cast<void*>(entry.first));
    }
}

SimulatedHost* SimulatedHost::Active()
{
    return activeHost;
}

// --- callbacks handed to the library ------------------------------------------------

void SimulatedHost::setSendCallbackEnabled(bool enabled)
{
    sendEnabled = enabled;
}

void SimulatedHost::setLogCallbackEnabled(bool enabled)
{
    logEnabled = enabled;
}

// A disabled callback is passed as a null pointer. The two reserved entries are filled in
// regardless, so that a call to one is recorded as a fault.
InitializationStructure SimulatedHost::initializationStructure() const
{
    InitializationStructure init{};
    init.hostWord0 = nullptr;
    init.sendMessageFnPtr = sendEnabled ? &SendThunk : nullptr;
    init.logMessageFnPtr = logEnabled ? &LogThunk : nullptr;
    init.hostFnPtr3 = &ReservedThunk;
    init.hostFnPtr4 = &ReservedThunk;
    return init;
}

const char* SimulatedHost::SendThunk(MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    SimulatedHost* host = activeHost;
    if (host == nullptr) {
        return nullptr;
    }
    // Whatever receive throws, including from a responder, becomes a fault line and a null reply
    // rather than unwinding into the library's frames.
    try {
        return host->receive(record, releaseOut);
    } catch (const std::exception& error) {
        host->addFault(std::string("host: a route failed: ") + error.what());
    } catch (...) {
        host->addFault("host: a route failed");
    }
    return nullptr;
}

bool SimulatedHost::ReleaseThunk(const void* text)
{
    SimulatedHost* host = activeHost;
    return host != nullptr && host->release(text);
}

void SimulatedHost::LogThunk(int level, const char* module, const char* component, const char* context1,
                             const char* context2, const char* format, ...)
{
    SimulatedHost* host = activeHost;
    if (host == nullptr) {
        return;
    }
    try {
        LogLine line;
        line.level = level;
        line.module = textOf(module);
        line.component = textOf(component);
        line.context1 = textOf(context1);
        line.context2 = textOf(context2);
        line.format = textOf(format);
        // Without a format the number and types of the arguments are unknown, so they are left
        // unread and the text stays empty.
        if (format != nullptr) {
            va_list args;
            va_start(args, format);
            if (isTaggedFormat(format)) {
                // Taking the real format moves args on to the values that belong to it. With
                // format "MethodNotFound" followed by "WARN: %s" and "Foo", the line reads
                // "MethodNotFound: WARN: Foo".
                const char* realFormat = va_arg(args, const char*);
                line.text =
                    line.format + ": " +
                    (realFormat != nullptr ? PelixUtils::FormatText(realFormat, args) : std::string());
            } else {
                line.text = PelixUtils::FormatText(format, args);
            }
            va_end(args);
        }
        host->addLogLine(std::move(line));
    } catch (...) {
        // Out of memory while recording: the line is lost, the caller is not.
    }
}

void SimulatedHost::ReservedThunk()
{
    if (activeHost != nullptr) {
        activeHost->addFault("plugin misbehaving: called a reserved host entry");
    }
}

// Its address is the value processRecord puts in the out-slot beforehand. Finding it there
// afterwards means the slot was not written; arriving here means the library called that preset
// value.
bool SimulatedHost::MarkerRelease(const void* /*text*/)
{
    if (activeHost != nullptr) {
        activeHost->addFault("plugin misbehaving: called the out-slot it did not write");
    }
    return false;
}

// --- answering -----------------------------------------------------------------------

const char* SimulatedHost::receive(const MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    // No SentMessage is stored in this case, so sent() does not grow and only the fault shows the
    // call.
    if (record == nullptr) {
        addFault("plugin misbehaving: sent a null record");
        return nullptr;
    }
    SentMessage copy;
    // The index is the position push_back gives the copy below. The depth is 0 for a first send
    // and 1 for a send made while the responder of the first is running.
    copy.index = sentMessages.size();
    copy.depth = sendDepth;
    copy.structVersion = record->structVersion;
    copyText(record->targetType, "targetType", copy.targetType, copy.nullTexts);
    copyText(record->targetID, "targetID", copy.targetID, copy.nullTexts);
    copyText(record->targetVersion, "targetVersion", copy.targetVersion, copy.nullTexts);
    copyText(record->targetInstanceID, "targetInstanceID", copy.targetInstanceID, copy.nullTexts);
    copyText(record->sourceID, "sourceID", copy.sourceID, copy.nullTexts);
    copyText(record->sourceVersion, "sourceVersion", copy.sourceVersion, copy.nullTexts);
    copyText(record->sourceInstanceID, "sourceInstanceID", copy.sourceInstanceID, copy.nullTexts);
    copyText(record->message, "message", copy.message, copy.nullTexts);
    copyText(record->xmlData, "xmlData", copy.xmlData, copy.nullTexts);
    copyText(record->requestID, "requestID", copy.requestID, copy.nullTexts);
    copy.isAsync = record->isAsync;
    copy.enableLog = record->enableLog;
    copy.mainThread = record->mainThread;
    copy.isMsgExternal = record->isMsgExternal;
    // One fault per record, naming the first null field in copying order: with targetID and
    // xmlData both null it names targetID, while nullTexts lists both.
    if (!copy.nullTexts.empty()) {
        addFault("plugin misbehaving: sent a record with a null " + copy.nullTexts.front());
    }
    const std::size_t index = copy.index;
    // Stored before the responder runs, so nested sends follow their outer message in sent(). An
    // observer told of MessageSent therefore still sees the default reply fields.
    sentMessages.push_back(copy);
    notify(EventKind::MessageSent, index);

    // The responder may re-enter the library, which may send again: hold
    // the record by index only.
    const Responder responder = responderFor(copy);
    ++sendDepth;
    Reply reply;
    // The depth is lowered on both ways out; otherwise later sends would be recorded as nested.
    // After a throw the message stays recorded with replyNull still true.
    try {
        reply = responder(copy);
    } catch (...) {
        --sendDepth;
        throw;
    }
    --sendDepth;
    return handOut(index, reply, releaseOut);
}

SimulatedHost::Responder SimulatedHost::responderFor(const SentMessage& message) const
{
    // Searched from the newest route back, so a later ("*", "*", "Init") hides an earlier ("Core",
    // "Core", "Init").
    for (auto route = routes.rbegin(); route != routes.rend(); ++route) {
        if (matches(route->targetType, message.targetType) && matches(route->targetID, message.targetID) &&
            matches(route->command, message.message)) {
            return route->responder;
        }
    }
    return defaultResponder;
}

const char* SimulatedHost::handOut(std::size_t index, const Reply& reply, ReleaseOutputFn* releaseOut)
{
    if (reply.isNull) {
        return nullptr;
    }
    SentMessage& message = sentMessages[index];
    message.replyNull = false;
    message.reply = reply.text;
    // Replies that cannot be released go into a deque, whose push_back does not move existing
    // strings, so pointers given out earlier stay valid until the host is destroyed. A heap reply
    // without a slot lands here too and is not counted as handed out.
    if (!reply.onHeap || releaseOut == nullptr) {
        if (reply.onHeap) {
            addFault("plugin misbehaving: sent without a release slot");
        }
        keptReplies.push_back(reply.text);
        return keptReplies.back().c_str();
    }
    // One byte more than the text for the terminator: "<r/>" takes 5 bytes.
    auto* block = static_cast<char*>(std::malloc(reply.text.size() + 1));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(block, reply.text.c_str(), reply.text.size() + 1);
    // Entries are added here and erased in release, in step with the two counters, so handedOut
    // equals releaseCount plus the size of this map.
    outstanding[block] = index;
    message.replyOnHeap = true;
    ++handedOut;
    *releaseOut = &ReleaseThunk;
    return block;
}

bool SimulatedHost::release(const void* text)
{
    // The address is looked up before the memory is touched, so an unknown pointer is neither read
    // nor freed. A second release of the same block fails here because the first erased its entry.
    const auto found = outstanding.find(text);
    if (found == outstanding.end()) {
        addFault(text == nullptr ? "plugin misbehaving: released a null reply"
                                 : "plugin misbehaving: released a reply it does not hold "
                                   "(twice, or never given)");
        return false;
    }
    // Read before the erase, which invalidates the iterator.
    const std::size_t index = found->second;
    outstanding.erase(found);
    ++releaseCount;
    auto* block = static_cast<char*>(const_cast<void*>(text));
    // Poison the block, so that a read after the release shows in the reply.
    std::memset(block, '#', std::strlen(block));
    std::free(block);
    // A reply whose message was cleared is still counted and freed, but no record is updated and
    // no ReplyReleased event is raised.
    if (index != kNoIndex && index < sentMessages.size()) {
        ++sentMessages[index].releaseCount;
        notify(EventKind::ReplyReleased, index);
    }
    return true;
}

void SimulatedHost::route(const std::string& targetType, const std::string& targetID,
                          const std::string& command, const Reply& reply)
{
    // The lambda keeps its own copy of the reply, and handOut makes a fresh text from it for each
    // matching message.
    route(targetType, targetID, command, [reply](const SentMessage&) { return reply; });
}

void SimulatedHost::route(const std::string& targetType, const std::string& targetID,
                          const std::string& command, Responder responder)
{
    routes.push_back(Route{targetType, targetID, command, std::move(responder)});
}

void SimulatedHost::setDefaultReply(const Reply& reply)
{
    defaultResponder = [reply](const SentMessage&) { return reply; };
}

void SimulatedHost::clearRoutes()
{
    // The default responder stays as set, so from now on it answers everything.
    routes.clear();
}

// --- driving the library ---------------------------------------------------------------

int32_t SimulatedHost::initialize(const std::string& commandLineArguments)
{
    // This structure lives only until the call returns, so the library has to copy out the
    // callbacks it wants to keep.
    InitializationStructure init = initializationStructure();
    return initialize(commandLineArguments.c_str(), &init);
}

int32_t SimulatedHost::initialize(const char* commandLineArguments, InitializationStructure* init)
{
    return plugin.initialize(commandLineArguments, init);
}

SimulatedHost::PluginReply SimulatedHost::processMessage(const MessageObject& message, int32_t structVersion)
{
    // The record owns the texts the library reads, so it has to outlive the call; the reply is
    // copied before it goes.
    Record record(message, structVersion);
    return processRecord(record.get());
}

SimulatedHost::PluginReply SimulatedHost::processRecord(const MessageStruct* record, bool releaseNow)
{
    PluginReply reply;
    ReleaseOutputFn slot = &MarkerRelease;
    reply.pointer = plugin.processMessage(record, &slot);
    reply.slotUntouched = slot == &MarkerRelease;
    reply.release = reply.slotUntouched ? nullptr : slot;
    reply.isNull = reply.pointer == nullptr;
    if (reply.isNull) {
        addFault("plugin misbehaving: processMessage returned null");
    } else {
        // Copied before any release, since the pointer may dangle afterwards. A null reply is
        // still passed to the release function if the library wrote one to the slot.
        reply.text = reply.pointer;
    }
    if (releaseNow) {
        releasePluginReply(reply);
    }
    return reply;
}

bool SimulatedHost::releasePluginReply(PluginReply& reply)
{
    if (reply.release == nullptr || reply.released) {
        return false;
    }
    // Marked before the call, so a repeated attempt on this object returns false. The flag belongs
    // to this object alone: a copy taken earlier would release the same pointer again.
    reply.released = true;
    reply.releaseResult = reply.release(reply.pointer);
    ++pluginReleaseCount;
    return true;
}

int32_t SimulatedHost::finalize(const char* finalizeInfo)
{
    return plugin.finalize(finalizeInfo);
}

// --- records -----------------------------------------------------------------------------

const std::vector<SimulatedHost::SentMessage>& SimulatedHost::sent() const
{
    // A reference to the live vector: a further send may reallocate it, so references to single
    // elements should not be held across one.
    return sentMessages;
}

std::vector<SimulatedHost::SentMessage> SimulatedHost::sentWithCommand(const std::string& command) const
{
    std::vector<SentMessage> found;
    for (const SentMessage& message : sentMessages) {
        if (message.message == command) {
            found.push_back(message);
        }
    }
    return found;
}

const std::vector<SimulatedHost::LogLine>& SimulatedHost::logLines() const
{
    return lines;
}

bool SimulatedHost::logged(const std::string& text) const
{
    for (const LogLine& line : lines) {
        if (line.text == text) {
            return true;
        }
    }
    return false;
}

const std::vector<std::string>& SimulatedHost::faults() const
{
    return faultLines;
}

std::size_t SimulatedHost::heapRepliesHandedOut() const
{
    return handedOut;
}

std::size_t SimulatedHost::releases() const
{
    return releaseCount;
}

std::size_t SimulatedHost::outstandingReplies() const
{
    return outstanding.size();
}

std::size_t SimulatedHost::pluginReleases() const
{
    return pluginReleaseCount;
}

void SimulatedHost::clearRecords()
{
    sentMessages.clear();
    lines.clear();
    faultLines.clear();
    // Indexes start again at 0 after the clear. Without this mark, releasing an old reply with
    // index 0 would be credited to the new first message.
    for (auto& entry : outstanding) {
        entry.second = kNoIndex;
    }
}

void SimulatedHost::setObserver(Observer newObserver)
{
    // An empty function turns the events off, as notify tests for one.
    observer = std::move(newObserver);
}

void SimulatedHost::addLogLine(LogLine line)
{
    // Stored before notifying, so the observer can already look the line up by the index it
    // receives.
    lines.push_back(std::move(line));
    notify(EventKind::LogLine, lines.size() - 1);
}

void SimulatedHost::addFault(const std::string& what)
{
    faultLines.push_back(what);
    notify(EventKind::Fault, faultLines.size() - 1);
}

void SimulatedHost::notify(EventKind kind, std::size_t index)
{
    if (observer) {
        observer(Event{kind, index});
    }
}
