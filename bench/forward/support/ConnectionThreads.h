#pragma once

// The blocking targets' common part: a listener on a loopback port of its
// own, one thread that accepts, and a thread of its own for every accepted
// connection. On destruction the listener and every connection are shut
// down, so that each serve call returns, and the sockets are closed once all
// threads have ended.

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "bench/forward/support/LoopbackSockets.h"

namespace bench {

class ConnectionThreads {
public:
    // serve: runs on the connection's thread with its socket, which stays
    // this object's to close; it returns when the peer closes or the socket
    // is shut down.
    explicit ConnectionThreads(std::function<void(int fd)> serve) : m_serve(std::move(serve)) {
        m_listener = listenLoopback(&m_port);
        m_thread = std::thread([this] { _run(); });
    }
    ~ConnectionThreads() {
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
        for (int fd : m_fds) {
            shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : m_workers) {
            t.join();
        }
        for (int fd : m_fds) {
            close(fd);
        }
    }
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    int port() const { return m_port; }
    // Connections accepted so far; any thread.
    int accepted() const { return m_accepted.load(); }

private:
    void _run() {
        for (;;) {
            int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            m_fds.push_back(fd);
            ++m_accepted;
            m_workers.emplace_back([this, fd] { m_serve(fd); });
        }
    }

    std::function<void(int fd)> m_serve;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
    // The accepting thread's until the destructor has joined it.
    std::vector<int> m_fds;
    std::vector<std::thread> m_workers;
};

} // namespace bench
