/*
 * Receives several streams at once with a single poll loop instead of a thread for each
 * connection. The constructor opens the listener and starts _run(), which accepts connections,
 * assembles the stream id of each, picks the matching pattern offset and compares what follows.
 * The loop ends when the expected number of streams is complete or the destructor raises m_stop.
 * Results reach other threads through atomics, while the Stream records stay local to the worker.
 */
#pragma once

// The target of the upload runs: accepts `expected` connections, each a
// 4-byte stream id and then that stream's bytes, and checks every byte on one
// thread of its own.

#include <atomic>
#include <thread>
#include <vector>

#include <poll.h>

#include "bench/forward/support/StreamPattern.h"

namespace bench {

class StreamSink {
public:
    StreamSink(size_t perStream, int expected) : m_perStream(perStream), m_expected(expected) {
        // m_port is written before the thread starts and not changed after, so port() needs no
        // lock.
        m_listener = listenLoopback(&m_port);
        m_thread = std::thread([this] { _run(); });
    }
    ~StreamSink() {
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }
    StreamSink(const StreamSink&) = delete;
    StreamSink& operator=(const StreamSink&) = delete;

    int port() const { return m_port; }
    bool done() const { return m_done.load(); }
    bool allGood() const { return m_good.load() && m_done.load(); }

private:
    struct Stream {
        int fd;
        uint32_t id = 0;
        int idBytes = 0;
        size_t offset = 0;
        size_t count = 0;
    };

    void _run() {
        std::vector<Stream> streams;
        std::vector<char> buf(256 * 1024);
        int finished = 0;
        while (!m_stop && finished < m_expected) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (auto& s : streams) {
                // A closed stream keeps its slot with fd -1, which poll ignores, so fds[i] still
                // belongs to streams[i - 1].
                fds.push_back({s.fd, static_cast<short>(s.fd >= 0 ? POLLIN : 0), 0});
            }
            if (poll(fds.data(), fds.size(), 50) <= 0) {
                continue;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // This stream has no entry in fds yet; the loop below is bounded by fds.size()
                    // and leaves it for the next poll.
                    streams.push_back(Stream{fd});
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                Stream& s = streams[i - 1];
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || s.fd < 0) {
                    continue;
                }
                ssize_t n = recv(s.fd, buf.data(), buf.size(), 0);
                if (n <= 0) {
                    close(s.fd);
                    s.fd = -1;
                    continue;
                }
                const char* p = buf.data();
                size_t left = static_cast<size_t>(n);
                // The id may arrive split: if 3 bytes come first, left drops to 0 and the next
                // recv supplies the fourth. Id 256 then gives offset 256 * 4099 % 1048576 = 768.
                while (s.idBytes < 4 && left > 0) {
                    reinterpret_cast<char*>(&s.id)[s.idBytes++] = *p++;
                    --left;
                    if (s.idBytes == 4) {
                        s.offset = streamStart(s.id);
                    }
                }
                s.count += left;
                if (!matchesPattern(p, left, &s.offset) || s.count > m_perStream) {
                    m_good = false;
                }
                if (s.count == m_perStream && s.idBytes == 4 && left > 0) {
                    ++finished;
                }
            }
        }
        for (auto& s : streams) {
            if (s.fd >= 0) {
                close(s.fd);
            }
        }
        m_done = finished == m_expected;
    }

    size_t m_perStream;
    int m_expected;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_good{true};
    std::thread m_thread;
};

} // namespace bench
