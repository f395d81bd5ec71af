#pragma once

// Runs one task on a qk::core::Thread of its own and waits for its end, as
// the window runs the work behind its waiting dialog. False, without running
// the task, when no thread can be started.

#include <functional>

#include "core/lang/Thread.h"

namespace qk::test {

inline bool runOnThread(const std::function<bool()>& task) {
    bool result = false;
    core::Thread thread;
    if (!thread.start([&] { result = task(); })) {
        return false;
    }
    thread.join();
    return result;
}

} // namespace qk::test
