/* ReusableMessageObjects.h — message objects kept for reuse on a path that
 * builds one per call: assigning into a kept object reuses its text
 * buffers, where a fresh object allocates every long text and its record.
 *
 *   verdles::detail::ReusableMessageObjects copies;                  // one per path
 *   verdles::detail::ReusableMessageObjects::Lease lease(copies);
 *   MessageObject& copy = lease.object();             // held until the lease ends
 *   copy = incoming;                                  // no allocation once warm
 *
 * Leases nest: a call that re-enters the same path while a lease is held
 * (a send that comes back into the library) gets an object of its own,
 * one per depth. A leased object holds whatever its last user left in it.
 * An object whose buffers hold more than kKeptBytes is dropped when a
 * lease ends whose texts fit in kKeptBytes: a run of large payloads reuses
 * the buffers, and one large payload is not kept for the life of the
 * library.
 * [host thread] Not locked.
 */
#ifndef VERDLES_FRAMEWORK_REUSABLEMESSAGEOBJECTS_H
#define VERDLES_FRAMEWORK_REUSABLEMESSAGEOBJECTS_H

#include <cstddef>
#include <memory>
#include <vector>

#include <VerdlesPanel/framework/MessageObject.h>

namespace verdles::detail {

class ReusableMessageObjects {
public:
    /* The most buffer bytes an object keeps once a message that fits
       them has used it. */
    static constexpr std::size_t kKeptBytes = std::size_t{64} * 1024;

    /* The use of one kept object, for as long as the lease lives. */
    class Lease {
    public:
        /* The next depth's object (made on first use; may throw
           std::bad_alloc). */
        explicit Lease(ReusableMessageObjects& owner);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        /* The leased object. */
        MessageObject& object() { return *leased; }

    private:
        ReusableMessageObjects& owner;
        MessageObject* leased;
    };

    ReusableMessageObjects() = default;
    ReusableMessageObjects(const ReusableMessageObjects&) = delete;
    ReusableMessageObjects& operator=(const ReusableMessageObjects&) = delete;

private:
    std::vector<std::unique_ptr<MessageObject>> objects;  // index = lease depth
    std::size_t leasesHeld = 0;
};

}  // namespace verdles::detail

#endif  // VERDLES_FRAMEWORK_REUSABLEMESSAGEOBJECTS_H
