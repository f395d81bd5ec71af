#pragma once

#include <cstddef>

namespace qk::core::platform {

// An alternate signal stack for the calling thread, so that the crash report
// (CrashReport.h) can still run when the thread's own stack has overflowed.
// The stack is per thread: every thread of ours holds one for its life. A
// thread that has one already (a sanitizer's) keeps it. Made and destroyed on
// the thread it serves; not copyable.
class SignalStack {
public:
    SignalStack();
    // The thread's signals go back to its own stack before the memory goes.
    ~SignalStack();
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

    // The size of such a stack: room for the report's handler, at least the
    // system's minimum.
    static std::size_t bytes();

private:
    char* m_memory = nullptr;
};

} // namespace qk::core::platform
