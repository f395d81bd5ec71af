#pragma once

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/Timer.h"
#include "net/socket/SocketPlatform.h"

namespace qk::net {

class ISocketEventHandler;

// A poll() reactor without a thread of its own: the owner calls run() in a
// loop. Each pass asks every registered handler what it wants, waits once for
// all of them, delivers what became ready, and ticks every handler at a fixed
// interval. Readiness is level-triggered: an event not handled in one pass is
// reported again in the next.
//
// The selector and all its handlers belong to the one thread that calls run();
// hooks and callbacks run inside run(). It owns no handler: its owner closes or
// destroys the handlers before it.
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

    bool contains(int handle) const { return m_handlers.contains(handle); }
    core::Array<int> handles() const;

private:
    struct EventItem {
        ISocketEventHandler* handler;
        int mask;
    };

    void _poll(int ms);
    void _dispatch();
    void _tick();

    // Handle -> handler, in the order passes walk it.
    core::HashMap<int, ISocketEventHandler*> m_handlers;
    // Deliveries of the current pass, taken from the end.
    core::Array<EventItem> m_events;
    // The interested handlers of the current pass, index for index with m_poll.
    core::Array<EventItem> m_asked;
    platform::PollSet m_poll;
    core::Timer m_tick;
    bool m_dispatching;
};

} // namespace qk::net
