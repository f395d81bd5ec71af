#pragma once

#include <functional>

// Long work behind the window: the task runs on a qk::core::Thread of its own
// while the calling GUI thread keeps handling timers, paints and posted calls
// (user input waits) until the task has ended.
class TaskPump {
public:
    // The pause between two rounds of event handling.
    static constexpr int PUMP_INTERVAL_MS = 30;

    // Returns when the task has run to its end. GUI thread only. When no
    // thread can be started the task runs here, so its work is never lost.
    static void run(const std::function<void()>& task);
};
