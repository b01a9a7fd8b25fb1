/*
 * Serves a plug-in replies held in mapped pages and changes their protection at each stage, so
 * that a first touch, a write and a touch after release all arrive as faults. Send maps and closes
 * the pages, OnFault opens them for reading at the first touch, and Release closes them again.
 * These static callbacks reach the host through one file-level pointer. Send and Release hold its
 * mutex, while OnFault takes no lock. No code here unmaps a reply, so its address is not reused
 * and a late touch still finds its record.
 */
#include "GuardedReplyHost.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "tools/verdles-host/output/PayloadFormatter.h"

namespace VerdlesHost {

namespace {

// The callbacks get no host argument, so this is their way to the object. While it is null, Send
// returns null and Release returns false.
GuardedReplyHost* guarded = nullptr;

std::string textOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

std::string quoted(const std::string& text)
{
    return "\"" + PayloadFormatter::Shorten(text, 40) + "\"";
}

// Runs inside the signal handler, hence only write and _exit, which are async-signal-safe. _exit
// also skips destructors and atexit handlers.
[[noreturn]] void endWith(int fd, const std::string& line)
{
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    _exit(0);
}

}  // namespace

GuardedReplyHost::GuardedReplyHost(Services& servicesIn, int resultFdIn, FailureLine failureLineIn)
    : services(servicesIn), resultFd(resultFdIn), failureLine(std::move(failureLineIn))
{
    guarded = this;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &OnFault;
    // Without SA_SIGINFO the handler would not be given the siginfo_t that holds the faulting
    // address.
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, nullptr);
}

GuardedReplyHost::~GuardedReplyHost()
{
    signal(SIGSEGV, SIG_DFL);
    guarded = nullptr;
}

InitializationStructure GuardedReplyHost::initializationStructure() const
{
    InitializationStructure init{};
    init.sendMessageFnPtr = &Send;
    init.logMessageFnPtr = &Log;
    return init;
}

void GuardedReplyHost::endSession()
{
    std::lock_guard<std::mutex> held(mutex);  // no send or release is half done
    // Atomic because OnFault reads it without the mutex.
    over = true;
}

std::vector<std::string> GuardedReplyHost::unreleased() const
{
    std::vector<std::string> commands;
    for (const Reply& reply : replies) {
        if (reply.releases == 0) {
            commands.push_back(quoted(reply.command));
        }
    }
    return commands;
}

bool GuardedReplyHost::Release(const void* text)
{
    if (guarded == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> held(guarded->mutex);
    for (Reply& reply : guarded->replies) {
        // Only the start address matches; a pointer into the middle of a reply counts as a text
        // never handed out.
        if (reply.base != text) {
            continue;
        }
        if (guarded->over) {
            return true;  // after the session: not counted, the pages stay as they are
        }
        // Tested for equality, so a third release adds no further entry.
        if (++reply.releases == 2) {
            guarded->faults.push_back("released the reply to " + quoted(reply.command) + " twice");
        }
        if (reply.read == 0 && reply.releases == 1) {
            guarded->faults.push_back("released the reply to " + quoted(reply.command) +
                                      " without reading it");
        }
        mprotect(reply.base, reply.size, PROT_NONE);
        return true;
    }
    if (!guarded->over) {
        guarded->faults.emplace_back(text == nullptr ? "released a null reply"
                                                     : "released a text the host never handed out");
    }
    return false;
}

const char* GuardedReplyHost::Send(MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    if (guarded == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> held(guarded->mutex);
    if (guarded->over) {
        return nullptr;  // the session is over: nothing more is answered or recorded
    }
    if (record == nullptr || releaseOut == nullptr) {
        guarded->faults.emplace_back("sent without a record or a release slot");
        return nullptr;
    }
    SimulatedHost::SentMessage message;
    message.targetType = textOrEmpty(record->targetType);
    message.targetID = textOrEmpty(record->targetID);
    message.message = textOrEmpty(record->message);
    message.xmlData = textOrEmpty(record->xmlData);
    const SimulatedHost::Reply reply = guarded->services.answer(message);
    // A null answer leaves the release slot untouched and records no Reply, so it is never listed
    // as unreleased.
    if (reply.isNull) {
        return nullptr;
    }
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, with 1 for the terminator. With 4096-byte pages, 4095 characters
    // take one page and 4096 take two.
    const std::size_t size = (reply.text.size() + 1 + page - 1) / page * page;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    std::memcpy(block, reply.text.c_str(), reply.text.size() + 1);
    mprotect(block, size, PROT_NONE);
    Reply kept;
    kept.base = static_cast<char*>(block);
    kept.size = size;
    kept.command = message.message;
    // Both lines are built now because the handler may interrupt an allocation and must not
    // allocate itself.
    kept.readAfterRelease =
        guarded->failureLine("read the host's reply to " + quoted(message.message) + " after releasing it");
    kept.writtenInto = guarded->failureLine("wrote into the host's reply to " + quoted(message.message));
    // Recorded before the pointer is returned, so the handler can already find the reply at its
    // first touch.
    guarded->replies.push_back(std::move(kept));
    *releaseOut = &Release;
    return static_cast<const char*>(block);
}

void GuardedReplyHost::Log(int, const char*, const char*, const char*, const char*, const char*, ...) {}

void GuardedReplyHost::OnFault(int, siginfo_t* info, void*)
{
    const char* address = static_cast<const char*>(info->si_addr);
    if (guarded != nullptr) {
        for (Reply& reply : guarded->replies) {
            if (address < reply.base || address >= reply.base + reply.size) {
                continue;
            }
            if (guarded->over) {
                // The verdict is made already: a late touch changes nothing
                // and does not end the process before the verdict is out.
                mprotect(reply.base, reply.size, PROT_READ | PROT_WRITE);
                return;
            }
            if (reply.releases > 0) {
                endWith(guarded->resultFd, reply.readAfterRelease);
            }
            if (reply.read != 0) {
                endWith(guarded->resultFd, reply.writtenInto);  // readable already: the fault was a write
            }
            // A write as the very first touch also lands here: it runs again, faults on the
            // read-only pages and then ends at the writtenInto line.
            reply.read = 1;
            mprotect(reply.base, reply.size, PROT_READ);
            return;  // the read runs again and succeeds
        }
    }
    // Returning reruns the faulting instruction, this time under the default action.
    signal(SIGSEGV, SIG_DFL);  // any other fault: die of it as usual
}

}  // namespace VerdlesHost
