#pragma once

#include <atomic>
#include <thread>

#include "core/Assert.h"

namespace qk::core {

// The thread an object belongs to, for the debug-build checks of objects that
// one thread drives: a selector and what is registered with it, the window's
// entry points into the tunnel engine. Unbound at first; claim() binds it to
// the calling thread and release() unbinds it, so that an object set up on one
// thread can be handed to another, or used by one thread after another.
//
// Any thread may call; the binding itself is atomic.
class ThreadAffinity {
public:
    ThreadAffinity() = default;
    ThreadAffinity(const ThreadAffinity&) = delete;
    ThreadAffinity& operator=(const ThreadAffinity&) = delete;

    // Binds an unbound affinity to the calling thread. True when the calling
    // thread owns it now.
    bool claim();
    // True when unbound or bound to the calling thread; binds nothing.
    bool allows() const;
    // Unbinds; the next claim() binds again.
    void release();
    bool isBound() const { return m_owner.load() != std::thread::id(); }

private:
    std::atomic<std::thread::id> m_owner{};
};

} // namespace qk::core

// A call from a thread the object does not belong to ends the process, in
// debug builds only: unlike QK_ASSERT, a release build does not evaluate the
// check at all, so it must carry no work.
#ifdef NDEBUG
#define QK_ASSERT_THREAD(check) ((void)0)
#else
#define QK_ASSERT_THREAD(check)                                                                              \
    ((check) ? (void)0                                                                                       \
             : ::qk::core::Assert::raise("called off its owning thread: " #check, __FILE__, __LINE__))
#endif
