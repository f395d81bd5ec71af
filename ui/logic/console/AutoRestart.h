#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "core/Timer.h"

// Whether a game server that ended by itself (a crash, a typed "stop") is
// started again for "console.restart_on_error": not after the third such end
// within ten minutes, so a server that crashes at start is not restarted
// without end. A start the user asks for begins a fresh count. A plain value
// on the monotonic clock; GUI thread.
class AutoRestart {
public:
    // The end that stops the restarts, and the span the ends are counted in.
    static constexpr int MAX_ENDS = 3;
    static constexpr int WINDOW_MS = 10 * 60 * 1000;

    // Counts one more end; true when the server may be started again.
    bool onEnd();
    // The user started the server: earlier ends no longer count.
    void reset();
    // What the console page says once onEnd has said no: MAX_ENDS ends
    // within WINDOW_MS (in minutes), no more restarts.
    static qk::core::String giveUpNotice();

private:
    // One per end within the span, expiring WINDOW_MS after it.
    qk::core::Array<qk::core::Timer> m_ends;
};
