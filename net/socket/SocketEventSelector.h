#pragma once

#include <functional>

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/Timer.h"
#include "core/lang/ThreadAffinity.h"
#include "net/socket/EpollSet.h"
#include "net/socket/SocketPlatform.h"

namespace qk::net {

class ISocketEventHandler;

// A readiness reactor without a thread of its own: the owner calls run() in a
// loop. Each pass asks every registered handler what it wants, waits once for
// all of them, delivers what became ready, and ticks every handler at a fixed
// interval. Readiness is level-triggered: an event not handled in one pass is
// reported again in the next.
//
// On Linux the wait is epoll's: a handler's registration with the kernel
// changes only when its answer to events() changes, so a pass costs the
// questions and what is ready, not a system call per open descriptor.
// Should epoll be unavailable, each pass polls every interested handler.
//
// The selector and all its handlers belong to the one thread that calls run();
// hooks and callbacks run inside run(). It owns no handler: its owner closes or
// destroys the handlers before it.
//
// Owning thread: the first run() binds the selector to its caller, and from
// then on every call of the selector, its channels and its connectors must
// come from that thread (checked in debug builds). Before the first run, and
// after releaseThread(), any thread may set it up: a selector built on one
// thread may be handed to another, and an object that pumps its own selector
// (one blocking request at a time) may be used by one thread after another.
class SocketEventSelector {
public:
    static constexpr int MAX_HANDLERS = 65536;

    // Tick interval in ms; 0 (or negative) ticks on every run().
    explicit SocketEventSelector(int tickMs);
    virtual ~SocketEventSelector();
    SocketEventSelector(const SocketEventSelector&) = delete;
    SocketEventSelector& operator=(const SocketEventSelector&) = delete;

    // False for a null handler, handle -1, a full table or a handle that is
    // registered already.
    bool addEventHandler(int handle, ISocketEventHandler* handler);
    // Also from inside onEvent(): the handler's deliveries still waiting in
    // this pass are dropped. Unknown handles are ignored.
    void removeEventHandler(int handle);
    // One pass, then the tick. ms >= 0 waits at most that long (never past the
    // next tick), -1 without limit. Called from inside onEvent() it returns at
    // once without delivering anything.
    void run(int ms);

    bool contains(int handle) const;
    core::Array<int> handles() const;

    // Whether the calling thread may use the selector and what is registered
    // with it: the owning thread, or any thread while none owns it.
    bool isOwningThread() const { return m_thread.allows(); }
    // Gives the selector up; the next run() binds it to its caller. Only the
    // owning thread, between runs.
    void releaseThread();

    // Called at the end of every run() that is not nested in a delivery,
    // after its deliveries and its tick, on the owning thread: where an owner
    // writes out in one go what the handlers queued during the pass.
    std::function<void()> onPassEnd;

private:
    struct EventItem {
        ISocketEventHandler* handler;
        int mask;
    };
    struct Registration {
        ISocketEventHandler* handler;
        // The event bits the kernel's readiness set holds for the handle.
        int registered;
        // The handler's place in the current pass's walk of the table.
        int order;
    };
    struct ReadyItem {
        int order;
        EventItem item;
    };

    void _poll(int ms);
    // The pass over epoll; false when the set cannot be used.
    bool _pollEpoll(int ms);
    void _pollEach(int ms);
    void _dispatch();
    void _tick();

    // Handle -> handler, in the order passes walk it.
    core::HashMap<int, Registration> m_handlers;
    // Deliveries of the current pass, taken from the end.
    core::Array<EventItem> m_events;
    core::Array<ReadyItem> m_ready;
    platform::EpollSet m_epoll;
    // The interested handlers of a poll() pass, index for index with m_poll.
    core::Array<EventItem> m_asked;
    platform::PollSet m_poll;
    core::Timer m_tick;
    bool m_dispatching;
    core::ThreadAffinity m_thread;
};

} // namespace qk::net
