#include "net/socket/SocketEventSelector.h"

#include <algorithm>

#include "core/lang/Thread.h"
#include "net/socket/ISocketEventHandler.h"

namespace qk::net {

namespace {

constexpr int EVENT_MASK =
    ISocketEventHandler::EVENT_READ | ISocketEventHandler::EVENT_WRITE | ISocketEventHandler::EVENT_EXCEPT;

} // namespace

SocketEventSelector::SocketEventSelector(int tickMs)
    : m_tick(tickMs < 0 ? 0 : tickMs), m_dispatching(false) {}

SocketEventSelector::~SocketEventSelector() = default;

bool SocketEventSelector::addEventHandler(int handle, ISocketEventHandler* handler) {
    QK_ASSERT_THREAD(m_thread.allows());
    if (handler == nullptr || handle == -1 || m_handlers.count() >= MAX_HANDLERS ||
        m_handlers.contains(handle)) {
        return false;
    }
    // Registered with the kernel once it asks for something.
    m_handlers.insert(handle, Registration{handler, 0, 0});
    return true;
}

void SocketEventSelector::removeEventHandler(int handle) {
    QK_ASSERT_THREAD(m_thread.allows());
    auto it = m_handlers.find(handle);
    if (it == m_handlers.end()) {
        return;
    }
    ISocketEventHandler* handler = it->second.handler;
    for (int i = m_events.count() - 1; i >= 0; --i) {
        if (m_events[i].handler == handler) {
            m_events.removeRange(i, 1);
        }
    }
    // The descriptor may stay open (an exported socket), so its registration
    // goes explicitly.
    if (it->second.registered != 0) {
        m_epoll.change(handle, it->second.registered, 0);
    }
    m_handlers.erase(it);
}

bool SocketEventSelector::contains(int handle) const {
    QK_ASSERT_THREAD(m_thread.allows());
    return m_handlers.contains(handle);
}

core::Array<int> SocketEventSelector::handles() const {
    QK_ASSERT_THREAD(m_thread.allows());
    core::Array<int> result;
    result.reserve(m_handlers.count());
    for (const auto& entry : m_handlers) {
        result.append(entry.first);
    }
    return result;
}

void SocketEventSelector::releaseThread() {
    QK_ASSERT_THREAD(m_thread.allows() && !m_dispatching);
    m_thread.release();
}

void SocketEventSelector::run(int ms) {
    QK_ASSERT_THREAD(m_thread.claim());
    if (m_tick.interval() != 0) {
        int r = m_tick.remaining();
        if (ms < 0 || r < ms) {
            ms = r;
        }
    }
    const bool nested = m_dispatching;
    if (!nested) {
        m_dispatching = true;
        _poll(ms);
        _dispatch();
        m_dispatching = false;
    }
    _tick();
    if (!nested && onPassEnd) {
        onPassEnd();
    }
}

void SocketEventSelector::_poll(int ms) {
    if (!_pollEpoll(ms)) {
        _pollEach(ms);
    }
}

bool SocketEventSelector::_pollEpoll(int ms) {
    if (!m_epoll.isValid()) {
        return false;
    }
    m_ready.clear();
    int interested = 0;
    int waiting = 0;
    int order = 0;
    // events() must not add or remove handlers: the table is being walked.
    for (auto& entry : m_handlers) {
        Registration& r = entry.second;
        r.order = order++;
        int mask = r.handler->events();
        if (mask == 0) {
            // Nothing asked: out of the set, or a hang-up would be reported
            // on every wait.
            if (r.registered != 0) {
                m_epoll.change(entry.first, r.registered, 0);
                r.registered = 0;
            }
            continue;
        }
        ++interested;
        int wanted = mask & EVENT_MASK;
        if (wanted != r.registered) {
            if (m_epoll.change(entry.first, r.registered, wanted) == 0) {
                r.registered = wanted;
            } else {
                // The kernel refuses the descriptor (it is closed, say): it
                // counts as ready for all it asked, like poll()'s report of an
                // invalid descriptor, so its handler finds out at once.
                m_epoll.change(entry.first, r.registered, 0);
                r.registered = 0;
                m_ready.append(ReadyItem{r.order, EventItem{r.handler, wanted}});
            }
        }
        if (r.registered != 0) {
            ++waiting;
        }
    }
    if (interested == 0) {
        // Nobody to wait for: sleep rather than spin the owner's loop.
        if (ms > 0) {
            core::Thread::sleep(ms);
        }
        return true;
    }
    // Interest without any known event bit waits for nothing.
    int n = waiting == 0 ? 0 : m_epoll.wait(m_ready.isEmpty() ? ms : 0);
    for (int i = 0; i < n; ++i) {
        auto it = m_handlers.find(m_epoll.readyFd(i));
        if (it == m_handlers.end()) {
            continue;
        }
        int ready = m_epoll.readyMask(i) & it->second.registered;
        if (ready != 0) {
            m_ready.append(ReadyItem{it->second.order, EventItem{it->second.handler, ready}});
        }
    }
    // Delivered in table order from the end, as a walk of the table would.
    std::sort(m_ready.begin(), m_ready.end(),
              [](const ReadyItem& a, const ReadyItem& b) { return a.order < b.order; });
    for (const ReadyItem& ready : m_ready) {
        m_events.append(ready.item);
    }
    return true;
}

void SocketEventSelector::_pollEach(int ms) {
    m_asked.clear();
    m_poll.clear();
    int interested = 0;
    for (const auto& entry : m_handlers) {
        int mask = entry.second.handler->events();
        if (mask == 0) {
            continue;
        }
        ++interested;
        if ((mask & EVENT_MASK) != 0) {
            m_asked.append(EventItem{entry.second.handler, mask & EVENT_MASK});
            m_poll.add(entry.first, mask & EVENT_MASK);
        }
    }
    if (interested == 0) {
        if (ms > 0) {
            core::Thread::sleep(ms);
        }
        return;
    }
    if (m_poll.count() == 0 || m_poll.wait(ms) <= 0) {
        return;
    }
    for (int i = 0; i < m_asked.count(); ++i) {
        int ready = m_poll.ready(i);
        if (ready != 0) {
            m_events.append(EventItem{m_asked[i].handler, ready});
        }
    }
}

void SocketEventSelector::_dispatch() {
    while (!m_events.isEmpty()) {
        int last = m_events.count() - 1;
        EventItem item = m_events[last];
        m_events.removeRange(last, 1);
        item.handler->onEvent(item.mask);
    }
}

void SocketEventSelector::_tick() {
    if (!m_tick.isTimeout()) {
        return;
    }
    m_tick.rearm();
    if (m_dispatching) {
        return;
    }
    m_dispatching = true;
    for (const auto& entry : m_handlers) {
        m_events.append(EventItem{entry.second.handler, 0});
    }
    _dispatch();
    m_dispatching = false;
}

} // namespace qk::net
