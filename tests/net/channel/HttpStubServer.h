#pragma once

// A stand-in HTTP server for the client tests, written on plain POSIX sockets
// and independent of the library's HTTP code, so a fault in the codec cannot
// cancel itself out. It listens on 127.0.0.1 only, on a port of the system's
// choosing, and plays one script per accepted connection.

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/net/RawPeer.h"

namespace qk::test {

struct StubStep {
    enum Kind { READ_REQUEST, SEND, TRICKLE, SLEEP, HOLD, CLOSE, RESET };
    Kind kind;
    std::string bytes;
    int ms = 0;

    // Waits for one whole request (head and Content-Length body).
    static StubStep read() { return {READ_REQUEST, {}, 0}; }
    static StubStep send(std::string bytes) { return {SEND, std::move(bytes), 0}; }
    // One byte every intervalMs.
    static StubStep trickle(std::string bytes, int intervalMs) {
        return {TRICKLE, std::move(bytes), intervalMs};
    }
    static StubStep sleep(int ms) { return {SLEEP, {}, ms}; }
    // Waits until the test calls release(): what follows comes after
    // whatever the test did first, however slow the machine.
    static StubStep hold() { return {HOLD, {}, 0}; }
    static StubStep close() { return {CLOSE, {}, 0}; }
    // Closes with a reset.
    static StubStep reset() { return {RESET, {}, 0}; }
};
using StubScript = std::vector<StubStep>;

// A whole response with a Content-Length header unless one is given.
inline std::string stubResponse(int status, const std::string& reason, const std::string& body,
                                const std::vector<std::pair<std::string, std::string>>& headers = {},
                                bool addLength = true) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
    }
    if (addLength) {
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return out + "\r\n" + body;
}

// A request-and-answer script: read one request, send the response, then
// keep the connection open for more (the next steps) or close.
inline StubScript stubAnswer(const std::string& response, bool close = false) {
    StubScript script{StubStep::read(), StubStep::send(response)};
    if (close) {
        script.push_back(StubStep::close());
    }
    return script;
}

class HttpStubServer {
public:
    HttpStubServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listen, 64);
        socklen_t size = sizeof(address);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { _acceptLoop(); });
    }

    ~HttpStubServer() {
        m_stop = true;
        m_acceptor.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            threads.swap(m_threads);
        }
        for (auto& thread : threads) {
            thread.join();
        }
        ::close(m_listen);
    }

    HttpStubServer(const HttpStubServer&) = delete;
    HttpStubServer& operator=(const HttpStubServer&) = delete;

    int port() const { return m_port; }
    // The Host header value: "127.0.0.1:" and the port.
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string url(const std::string& path = "/") const { return "http://" + host() + path; }

    // The script of the next connection, in accept order.
    void script(StubScript script) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_scripts.push_back(std::move(script));
    }
    // Played by every connection beyond the scripted ones.
    void fallback(StubScript script) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fallback = std::move(script);
    }

    // Every whole request received so far, head and body, in arrival order.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    int connections() const { return m_connections; }
    // Lets every held script go on.
    void release() { m_released = true; }
    // Connections the server has closed (scripted or after the peer left).
    int closedConnections() const { return m_closed; }

private:
    void _acceptLoop() {
        while (!m_stop) {
            pollfd entry{m_listen, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0) {
                continue;
            }
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            std::lock_guard<std::mutex> guard(m_lock);
            StubScript script = m_fallback;
            if (m_next < m_scripts.size()) {
                script = m_scripts[m_next];
            }
            ++m_next;
            ++m_connections;
            m_threads.emplace_back([this, fd, script] { _play(fd, script); });
        }
    }

    // Waits up to ms for readability; false on stop or time-out.
    bool _readable(int fd, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 10) > 0) {
                return true;
            }
        }
        return false;
    }

    static size_t _contentLength(const std::string& head) {
        std::string lower = head;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const size_t at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    }

    // One whole request out of pending (reading more as needed).
    bool _readRequest(int fd, std::string& pending) {
        for (;;) {
            const size_t headEnd = pending.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const size_t total = headEnd + 4 + _contentLength(pending.substr(0, headEnd + 2));
                if (pending.size() >= total) {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_requests.push_back(pending.substr(0, total));
                    pending.erase(0, total);
                    return true;
                }
            }
            if (!_readable(fd, 10000)) {
                return false;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                return false;
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
    }

    static void _sendAll(int fd, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<size_t>(n);
        }
    }

    void _sleep(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void _play(int fd, const StubScript& script) {
        std::string pending;
        bool closed = false;
        for (const StubStep& step : script) {
            if (m_stop || closed) {
                break;
            }
            switch (step.kind) {
            case StubStep::READ_REQUEST:
                if (!_readRequest(fd, pending)) {
                    closed = true;
                }
                break;
            case StubStep::SEND:
                _sendAll(fd, step.bytes);
                break;
            case StubStep::TRICKLE:
                for (char c : step.bytes) {
                    if (m_stop) {
                        break;
                    }
                    _sendAll(fd, std::string(1, c));
                    _sleep(step.ms);
                }
                break;
            case StubStep::SLEEP:
                _sleep(step.ms);
                break;
            case StubStep::HOLD:
                while (!m_stop && !m_released) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                break;
            case StubStep::RESET: {
                linger option{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
                closed = true;
                break;
            }
            case StubStep::CLOSE:
                closed = true;
                break;
            }
        }
        // Without a scripted close, hold the connection until the peer goes.
        while (!closed && _readable(fd, 10000)) {
            char buffer[4096];
            if (::recv(fd, buffer, sizeof(buffer), 0) <= 0) {
                break;
            }
        }
        ::close(fd);
        ++m_closed;
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_closed{0};
    std::thread m_acceptor;
    mutable std::mutex m_lock;
    std::vector<std::thread> m_threads;
    std::vector<StubScript> m_scripts;
    StubScript m_fallback;
    size_t m_next = 0;
    std::vector<std::string> m_requests;
};

} // namespace qk::test
