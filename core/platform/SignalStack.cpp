#include "core/platform/SignalStack.h"

#include <csignal>

namespace qk::core::platform {

namespace {

// The report's handler formats a block of a few kilobytes on the stack.
constexpr std::size_t MIN_BYTES = 65536;

} // namespace

SignalStack::SignalStack() {
    stack_t current = {};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) {
        return;
    }
    m_memory = new char[bytes()];
    stack_t stack = {};
    stack.ss_sp = m_memory;
    stack.ss_size = bytes();
    if (::sigaltstack(&stack, nullptr) != 0) {
        delete[] m_memory;
        m_memory = nullptr;
    }
}

SignalStack::~SignalStack() {
    if (m_memory == nullptr) {
        return;
    }
    stack_t off = {};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    delete[] m_memory;
}

std::size_t SignalStack::bytes() {
    // SIGSTKSZ is a run-time value on current C libraries.
    static const std::size_t system = static_cast<std::size_t>(SIGSTKSZ);
    static const std::size_t size = system > MIN_BYTES ? system : MIN_BYTES;
    return size;
}

} // namespace qk::core::platform
