#pragma once

namespace qk::net {

// What a selector drives: each pass asks events(), then calls onEvent() with
// what became ready, and at every tick calls onEvent(0). Runs on the thread
// that calls the selector's run(); a handler must not destroy itself inside
// onEvent(), because the selector touches it after the call returns.
class ISocketEventHandler {
public:
    static constexpr int EVENT_READ = 1;
    static constexpr int EVENT_WRITE = 2;
    static constexpr int EVENT_EXCEPT = 4;

    // The events wanted in this pass; 0 asks for nothing.
    virtual int events() = 0;
    // The ready events; 0 is a tick (time to look at timers).
    virtual void onEvent(int readyMask) = 0;
    virtual ~ISocketEventHandler() = default;
};

} // namespace qk::net
