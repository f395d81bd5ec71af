#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/task/ForwardClient.h"
#include "webtask/task/ForwardConnection.h"

namespace webtask {

// The user interface's one door into the tunnel engine: at most one forward
// at a time, always TCP, always to 127.0.0.1 at the game server's port, never
// through a proxy. User-interface thread only; holds no lock. Every call
// reaches the client it holds, which binds to its first caller and checks
// every later call in debug builds (the destructor too).
class GameForward {
public:
    explicit GameForward(const ForwardTimings& timings = ForwardTimings());
    // Stops the forward and waits for its thread.
    virtual ~GameForward();
    GameForward(const GameForward&) = delete;
    GameForward& operator=(const GameForward&) = delete;

    bool isRunning() const;
    // The forward's ping time in ms; -1 while not bound or when none runs.
    int delay() const;
    // The relayed connections (may wait up to 3000 ms); false, out untouched,
    // when no forward runs or no snapshot came in time.
    bool connections(qk::core::Array<ForwardConnection>& out);
    // False, doing nothing, while a forward runs or for a negative port.
    bool start(const qk::core::String& server, const qk::core::String& key, int localPort);
    // Returns when the forward's thread has ended.
    void stop();

private:
    ForwardTask* _lastTask() const;

    ForwardClient m_client;
};

} // namespace webtask
