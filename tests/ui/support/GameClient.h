#pragma once

// A player of the fake game server: a TCP client that joins by sending its
// name and a line feed, and reads what the server says to it ("welcome
// NAME", "tell TEXT", "kicked"). Nothing here blocks: the test thread also
// runs the window.

#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qk::test {

class GameClient {
public:
    GameClient() = default;
    ~GameClient() { close(); }
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    // Connects to 127.0.0.1 at the port and sends the name. from: the
    // loopback address to connect from (127.0.0.2 looks like another
    // machine to a server that sees only 127.0.0.1 from its relay).
    bool join(int port, const std::string& name, const char* from = nullptr) {
        close();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && from != nullptr) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            if (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
                ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                return false;
            }
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            return false;
        }
        const std::string line = name + "\n";
        return ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    }
    // Reads what has arrived without waiting; true once the text is among
    // everything read so far (kept in received()). The test keeps its event
    // loop going between two looks (the window answers the player).
    bool has(const std::string& text) {
        while (_readSome(0)) {
        }
        return m_received.find(text) != std::string::npos;
    }
    // The server has closed the connection (looked at without waiting).
    bool isClosed() {
        while (_readSome(0)) {
        }
        return m_closed;
    }
    const std::string& received() const { return m_received; }
    void close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_closed = false;
        m_received.clear();
    }

private:
    // False when nothing came within ms (0: at once) or the peer closed.
    bool _readSome(int ms) {
        if (m_fd < 0 || m_closed) {
            return false;
        }
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, ms) <= 0) {
            return false;
        }
        char buf[4096];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0) {
            m_closed = true;
            return false;
        }
        m_received.append(buf, static_cast<size_t>(n));
        return true;
    }

    int m_fd = -1;
    bool m_closed = false;
    std::string m_received;
};

} // namespace qk::test
