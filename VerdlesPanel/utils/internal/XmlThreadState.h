// XmlThreadState — what the XML layer keeps for one thread between
// documents: the XPath evaluation context and the compiled queries.
//
//   verdles::detail::XmlThreadUse use;   // for the length of one operation
//   verdles::detail::XmlThreadState::current().xpath.selectFirst(doc, query, first, error);
//
// Each thread's state is reached through a plain thread-local pointer and
// released by the library itself, never by the C runtime at thread exit: a
// thread-local object with a destructor registers that destructor with the
// runtime, which then keeps the library mapped after dlclose until the
// thread ends, so a host that reloads the library would get the old one
// back. The state is made on first use and released as soon as nothing on
// its thread uses it: no parser made on the thread is alive, no operation is
// running, and the thread does not keep it (keepOnThisThread, which the
// plug-in entry points set from initialize to finalize so that a session's
// messages share one cache). Releasing it at any of those moments is safe:
// every operation looks the state up afresh.
//
// A parser destroyed on another thread than the one that made it leaves the
// maker's count as it was: one thread never touches another's state. The
// maker's state then lives until that thread ends (as a leak of its caches,
// which never keeps the library loaded).
#ifndef VERDLES_UTILS_INTERNAL_XMLTHREADSTATE_H
#define VERDLES_UTILS_INTERNAL_XMLTHREADSTATE_H

#include <VerdlesPanel/utils/internal/XPathEvaluation.h>

namespace verdles::detail {

class XmlThreadState {
public:
    // This thread's state, made on first use. Call it only while something
    // on this thread counts as a use (an XmlThreadUse or a live parser made
    // here); throws std::bad_alloc when the state cannot be made.
    static XmlThreadState& current();

    // Counts one more or one fewer use on this thread; the last one gone
    // releases the state unless the thread keeps it.
    static void addUse() noexcept;
    static void dropUse() noexcept;

    // Whether this thread keeps its state while nothing uses it. Turning it
    // off releases an unused state at once.
    static void keepOnThisThread(bool keep) noexcept;

    // Whether this thread holds a state now (for tests).
    static bool existsOnThisThread() noexcept;

    XPathEvaluation xpath;  // the evaluation context and the compiled queries
};

// One use for as long as the object lives: an operation that runs on a
// thread where no parser of its own was made still finds a state, and
// leaves none behind.
class XmlThreadUse {
public:
    XmlThreadUse() noexcept { XmlThreadState::addUse(); }
    ~XmlThreadUse() { XmlThreadState::dropUse(); }
    XmlThreadUse(const XmlThreadUse&) = delete;
    XmlThreadUse& operator=(const XmlThreadUse&) = delete;
};

}  // namespace verdles::detail

#endif
