#pragma once

// Echoes every connection (one blocking thread each): the target of the
// round-trip runs, and the far end of the idle relayed connections.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/forward/support/LoopbackSockets.h"

namespace bench {

class EchoServer {
public:
    EchoServer() {
        m_listener = listenLoopback(&m_port);
        m_thread = std::thread([this] { _run(); });
    }
    ~EchoServer() {
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int fd : m_fds) {
                shutdown(fd, SHUT_RDWR);
            }
        }
        for (auto& t : m_workers) {
            t.join();
        }
        for (int fd : m_fds) {
            close(fd);
        }
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    int port() const { return m_port; }
    int accepted() const { return m_accepted.load(); }

private:
    void _run() {
        for (;;) {
            int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            noDelay(fd);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_fds.push_back(fd);
            }
            ++m_accepted;
            m_workers.emplace_back([fd] {
                char buf[4096];
                for (;;) {
                    ssize_t n = recv(fd, buf, sizeof buf, 0);
                    if (n <= 0 || !sendAll(fd, buf, static_cast<size_t>(n))) {
                        break;
                    }
                }
            });
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<int> m_fds;
    std::vector<std::thread> m_workers;
};

} // namespace bench
