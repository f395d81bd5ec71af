#pragma once

// A fast stand-in for the account service's tunnel server, with a package
// code of its own: one thread, epoll, level-triggered, interest changed only
// when a socket's needs change. A forward engine connects to the tunnel port
// and binds (any key); every client of the public port is then announced
// with "channel_connect" and relayed as a channel, with the credit rules of
// the protocol on both sides: the engine gets a first window of 131072 bytes
// and every byte written to the client back in batches of at least 8192;
// data from a client goes out only within the engine's window, in
// "channel_send" packages of at most 8192 bytes.
//
// Single-threaded: construct, then run() on one thread until the stop flag
// is set.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/epoll.h>

#include "bench/forward/support/LoopbackSockets.h"

namespace bench {

class StandInTunnelServer {
public:
    // Bytes of client data per "channel_send".
    static constexpr size_t CHUNK = 8192;
    static constexpr long long FIRST_WINDOW = 131072;
    static constexpr long long ACK_BATCH = 8192;
    // Unsent bytes on the tunnel above which clients are not read.
    static constexpr size_t TUNNEL_BACKLOG_LIMIT = 4u << 20;
    static constexpr size_t READ_SIZE = 65536;
    // A client's output buffer keeps this much capacity between writes.
    static constexpr size_t KEPT_OUT = 256 * 1024;

    // Failures are not thrown. If either listener is missing, neither is watched, so check
    // isListening() before run().
    StandInTunnelServer(uint32_t ip, uint16_t tunnelPort, uint16_t publicPort) {
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        m_tunnelListener = listenOn(ip, tunnelPort);
        m_publicListener = listenOn(ip, publicPort);
        if (m_tunnelListener >= 0 && m_publicListener >= 0) {
            _watch(m_tunnelListener, TUNNEL_LISTENER_ID, EPOLLIN, nullptr);
            _watch(m_publicListener, PUBLIC_LISTENER_ID, EPOLLIN, nullptr);
        }
        m_scratch.resize(READ_SIZE);
    }
    // Dropping an open tunnel logs a line, so whatever onLog refers to must outlive this object.
    ~StandInTunnelServer() {
        _dropTunnel();
        for (int fd : {m_tunnelListener, m_publicListener, m_epoll}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    StandInTunnelServer(const StandInTunnelServer&) = delete;
    StandInTunnelServer& operator=(const StandInTunnelServer&) = delete;

    bool isListening() const { return m_tunnelListener >= 0 && m_publicListener >= 0 && m_epoll >= 0; }
    // Asked of the socket, since the constructor may have been given port 0.
    uint16_t tunnelPort() const { return localPort(m_tunnelListener); }
    uint16_t publicPort() const { return localPort(m_publicListener); }

    // One line per event worth telling (a bind, a lost tunnel).
    std::function<void(const std::string&)> onLog;

    void run(const volatile std::sig_atomic_t* stop) {
        epoll_event events[256];
        while (*stop == 0) {
            // The 200 ms limit bounds how long a set stop flag goes unseen when no socket is
            // ready. A wait interrupted by a signal returns -1, which skips the event loop below.
            int n = epoll_wait(m_epoll, events, 256, 200);
            for (int i = 0; i < n; ++i) {
                _dispatch(events[i].data.u64, events[i].events);
            }
            // Sending once per pass lets the packages of up to 256 events share a send. It must
            // come before _updateInterest, which looks at what could not be sent.
            _flushTunnel();
            _updateInterest();
        }
    }

private:
    static constexpr uint64_t TUNNEL_LISTENER_ID = 1;
    static constexpr uint64_t PUBLIC_LISTENER_ID = 2;
    static constexpr uint64_t TUNNEL_ID = 3;
    // A cid is also the client's epoll id, so cids start above the three fixed ids.
    static constexpr long long FIRST_CID = 16;

    // One channel. It is created unacknowledged and is read only after the engine accepts it. The
    // two directions end separately: readEof when the client has finished sending, engineShutdown
    // when the engine has.
    struct Client {
        int fd = -1;
        // The events now registered with epoll; 0 means the socket is not in the set.
        uint32_t interest = 0;
        bool acked = false;
        bool readEof = false;
        bool engineShutdown = false;
        long long window = 0;  // what the engine still takes from this client
        long long unacked = 0; // written to the client, not yet granted back
        std::string out;       // from the engine, not yet written
        // Bytes of out before this position are already sent; equal to out.size() means nothing
        // waits.
        size_t outPos = 0;
    };

    struct Entry {
        const char* key;
        size_t keyLength;
        const char* value;
        size_t valueLength;
        bool is(const char* name) const {
            return std::strlen(name) == keyLength && std::memcmp(key, name, keyLength) == 0;
        }
        std::string_view view() const { return std::string_view(value, valueLength); }
        // The decimal number the value holds (the engine writes no other).
        long long number() const {
            long long n = 0;
            std::from_chars(value, value + valueLength, n);
            return n;
        }
    };

    // With current null the socket is simply added, as for the listeners. Otherwise *current must
    // match what epoll holds, since it decides between add, modify, delete and no call at all.
    void _watch(int fd, uint64_t id, uint32_t events, uint32_t* current) {
        epoll_event event{};
        event.events = events;
        event.data.u64 = id;
        if (current == nullptr) {
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
            return;
        }
        if (*current == events) {
            return;
        }
        // A socket that wants nothing leaves the set, or a hang-up would be
        // reported on every wait.
        if (events == 0) {
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        } else {
            epoll_ctl(m_epoll, *current == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event);
        }
        *current = events;
    }

    void _dispatch(uint64_t id, uint32_t events) {
        if (id == TUNNEL_LISTENER_ID) {
            _acceptTunnel();
        } else if (id == PUBLIC_LISTENER_ID) {
            _acceptClient();
        } else if (id == TUNNEL_ID) {
            // A hang-up or error is found by reading: recv then returns 0 or fails, and the tunnel
            // is dropped. EPOLLOUT needs no handler here, as waking the loop is enough for run()
            // to flush.
            if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
                _readTunnel();
            }
        } else {
            auto it = m_clients.find(static_cast<long long>(id));
            // An earlier event of the same batch may have closed this client. Cids are not reused,
            // so a stale event cannot reach a newer one.
            if (it == m_clients.end()) {
                return;
            }
            if ((events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0) {
                _writeClient(it->first, it->second);
            }
            // Looked up again because _writeClient may have erased the client.
            it = m_clients.find(static_cast<long long>(id));
            if (it != m_clients.end() && (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
                _readClient(it->first, it->second);
            }
        }
    }

    void _log(const std::string& line) {
        if (onLog) {
            onLog(line);
        }
    }

    void _acceptTunnel() {
        int fd = accept4(m_tunnelListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        // One engine at a time: a new connection replaces the old one.
        _dropTunnel();
        noDelay(fd);
        m_tunnel = fd;
        // The old connection's value would make _watch take the new socket for one already
        // registered and skip adding it.
        m_tunnelInterest = 0;
        _watch(m_tunnel, TUNNEL_ID, EPOLLIN, &m_tunnelInterest);
    }

    // Resets all state of the connection, so a new engine starts with empty buffers and must bind
    // again. m_nextCid alone runs on, which keeps old cids from naming new clients.
    void _dropTunnel() {
        for (auto& entry : m_clients) {
            close(entry.second.fd);
        }
        m_clients.clear();
        if (m_tunnel >= 0) {
            close(m_tunnel);
            _log(m_bound ? "tunnel closed" : "tunnel closed before a bind");
        }
        m_tunnel = -1;
        m_bound = false;
        m_inLength = 0;
        m_inPos = 0;
        m_out.clear();
        m_outPos = 0;
    }

    void _acceptClient() {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        int fd = accept4(m_publicListener, reinterpret_cast<sockaddr*>(&from), &length,
                         SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        // Without a bound engine nobody could answer the announcement, so the client is closed at
        // once.
        if (!m_bound) {
            close(fd);
            return;
        }
        noDelay(fd);
        long long cid = m_nextCid++;
        // The new client has interest 0 and is not polled yet; _updateInterest adds it once there
        // is something to read or write.
        Client& client = m_clients[cid];
        client.fd = fd;
        _package({{"cid", std::to_string(cid)}, {"do", "channel_connect"}, {"orig_addr", addressText(from)}});
    }

    // ---- the package code ----

    void _appendEntry(const char* key, const char* value, size_t n) {
        // The length is explicit because the marker contains zero bytes, at which a plain append
        // would stop.
        m_out.append("\xDA\xDA\x00\x00", 4);
        m_out.append(key);
        m_out.push_back('\0');
        uint32_t length = static_cast<uint32_t>(n);
        char bytes[4] = {static_cast<char>(length), static_cast<char>(length >> 8),
                         static_cast<char>(length >> 16), static_cast<char>(length >> 24)};
        m_out.append(bytes, 4);
        m_out.append(value, n);
    }

    // A frame whose entries are the data (as "buffer", when given), then the
    // pairs: keys in the codec's order.
    void _package(std::initializer_list<std::pair<const char*, std::string_view>> pairs,
                  const char* data = nullptr, size_t dataLength = 0) {
        size_t header = m_out.size();
        m_out.append(4, '\0');
        if (data != nullptr) {
            _appendEntry("buffer", data, dataLength);
        }
        for (const auto& pair : pairs) {
            _appendEntry(pair.first, pair.second.data(), pair.second.size());
        }
        uint32_t total = static_cast<uint32_t>(m_out.size() - header);
        for (int i = 0; i < 4; ++i) {
            m_out[header + static_cast<size_t>(i)] = static_cast<char>(total >> (8 * i));
        }
    }

    // Splits a frame's body into entries without copying. Every length is checked against the
    // bytes that remain before it is used, and false means the entries must be ignored. An empty
    // body gives true and no entries.
    static bool _decode(const char* p, size_t n, std::vector<Entry>* out) {
        out->clear();
        size_t i = 0;
        while (i < n) {
            if (n - i < 4 || std::memcmp(p + i, "\xDA\xDA\x00\x00", 4) != 0) {
                return false;
            }
            const char* key = p + i + 4;
            const char* zero = static_cast<const char*>(std::memchr(key, 0, n - i - 4));
            if (zero == nullptr) {
                return false;
            }
            size_t at = static_cast<size_t>(zero - p) + 1;
            if (n - at < 4) {
                return false;
            }
            const unsigned char* b = reinterpret_cast<const unsigned char*>(p + at);
            size_t length = static_cast<size_t>(b[0]) | static_cast<size_t>(b[1]) << 8 |
                            static_cast<size_t>(b[2]) << 16 | static_cast<size_t>(b[3]) << 24;
            // Compared by subtraction, so that a huge length cannot overflow a sum; the check
            // above ensures n - at is at least 4.
            if (length > n - at - 4) {
                return false;
            }
            out->push_back(Entry{key, static_cast<size_t>(zero - key), p + at + 4, length});
            i = at + 4 + length;
        }
        return true;
    }

    // ---- the tunnel ----

    void _readTunnel() {
        // Unread bytes move to the front before a read; the buffer grows only
        // for a frame larger than it.
        if (m_inPos > 0) {
            std::memmove(m_in.data(), m_in.data() + m_inPos, m_inLength - m_inPos);
            m_inLength -= m_inPos;
            m_inPos = 0;
        }
        if (m_in.size() - m_inLength < READ_SIZE) {
            m_in.resize(std::max(m_in.size() * 2, m_inLength + READ_SIZE * 4));
        }
        ssize_t n = recv(m_tunnel, m_in.data() + m_inLength, m_in.size() - m_inLength, 0);
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                _dropTunnel();
            }
            return;
        }
        m_inLength += static_cast<size_t>(n);
        std::vector<Entry> entries;
        while (m_tunnel >= 0 && m_inLength - m_inPos >= 4) {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(m_in.data() + m_inPos);
            uint32_t total = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
            if (total < 4 || total > (16u << 20)) {
                _dropTunnel();
                return;
            }
            if (m_inLength - m_inPos < total) {
                break;
            }
            if (_decode(m_in.data() + m_inPos + 4, total - 4, &entries)) {
                _onPackage(entries);
            }
            m_inPos += total;
        }
        // The data of one read for a client leaves in one write.
        for (long long cid : m_toWrite) {
            auto it = m_clients.find(cid);
            if (it != m_clients.end()) {
                _writeClient(cid, it->second);
            }
        }
        m_toWrite.clear();
    }

    void _onPackage(const std::vector<Entry>& entries) {
        std::string_view command;
        long long cid = 0;
        const Entry* buffer = nullptr;
        long long length = 0;
        bool connected = false;
        for (const Entry& e : entries) {
            if (e.is("do")) {
                command = e.view();
            } else if (e.is("cid")) {
                cid = e.number();
            } else if (e.is("buffer")) {
                buffer = &e;
            } else if (e.is("length")) {
                length = e.number();
            } else if (e.is("connected")) {
                connected = e.view() == "true";
            }
        }
        if (command == "bind" || command == "ping" || command == "unbind") {
            _package({{"code", "0"}, {"msg", "ok"}});
            if (command == "bind" && !m_bound) {
                m_bound = true;
                _log("bound");
            }
            return;
        }
        auto it = m_clients.find(cid);
        if (it == m_clients.end()) {
            return;
        }
        Client& client = it->second;
        if (command == "channel_ack_connect") {
            if (!connected) {
                _closeClient(cid);
                return;
            }
            client.acked = true;
            _package({{"cid", std::to_string(cid)},
                      {"do", "channel_recv"},
                      {"length", std::to_string(FIRST_WINDOW)}});
        } else if (command == "channel_recv") {
            client.window += length;
        } else if (command == "channel_send" && buffer != nullptr) {
            if (client.outPos == client.out.size()) {
                m_toWrite.push_back(cid);
            }
            client.out.append(buffer->value, buffer->valueLength);
        } else if (command == "channel_shutdown") {
            client.engineShutdown = true;
            _writeClient(cid, client);
        } else if (command == "channel_disconnect") {
            _closeClient(cid);
        }
    }

    void _flushTunnel() {
        while (m_tunnel >= 0 && m_outPos < m_out.size()) {
            ssize_t n = send(m_tunnel, m_out.data() + m_outPos, m_out.size() - m_outPos, MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    _dropTunnel();
                }
                break;
            }
            m_outPos += static_cast<size_t>(n);
        }
        if (m_outPos == m_out.size()) {
            m_out.clear();
            m_outPos = 0;
        } else if (m_outPos >= READ_SIZE && m_outPos >= m_out.size() / 2) {
            // Moves at most as much as has been sent since the last move.
            m_out.erase(0, m_outPos);
            m_outPos = 0;
        }
    }

    // ---- the clients ----

    void _closeClient(long long cid) {
        auto it = m_clients.find(cid);
        if (it == m_clients.end()) {
            return;
        }
        // Closing also takes the socket out of the epoll set. After the erase, any Client
        // reference the caller holds is dead.
        close(it->second.fd);
        m_clients.erase(it);
    }

    // Grants window back for bytes the client's socket took, not for bytes merely queued, so a
    // slow client slows the engine down. Writes of 5000 and 4000 bytes give one grant of 9000 at
    // the second.
    void _acked(long long cid, Client& client, size_t written) {
        client.unacked += static_cast<long long>(written);
        if (client.unacked >= ACK_BATCH) {
            _package({{"cid", std::to_string(cid)},
                      {"do", "channel_recv"},
                      {"length", std::to_string(client.unacked)}});
            client.unacked = 0;
        }
    }

    void _writeClient(long long cid, Client& client) {
        while (client.outPos < client.out.size()) {
            ssize_t n = send(client.fd, client.out.data() + client.outPos, client.out.size() - client.outPos,
                             MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    _package({{"cid", std::to_string(cid)}, {"do", "channel_disconnect"}});
                    _closeClient(cid);
                }
                return;
            }
            client.outPos += static_cast<size_t>(n);
            _acked(cid, client, static_cast<size_t>(n));
        }
        if (client.out.capacity() > KEPT_OUT) {
            std::string().swap(client.out);
        } else {
            client.out.clear();
        }
        client.outPos = 0;
        if (client.readEof) {
            _closeClient(cid);
        } else if (client.engineShutdown) {
            shutdown(client.fd, SHUT_WR);
        }
    }

    void _readClient(long long cid, Client& client) {
        if (!client.acked || client.readEof || client.window <= 0) {
            return;
        }
        // Never reads more than the engine granted, so window cannot fall below 0 here. With
        // 100000 granted, a first read takes up to 65536 and leaves 34464.
        size_t want = static_cast<size_t>(std::min<long long>(client.window, READ_SIZE));
        ssize_t n = recv(client.fd, m_scratch.data(), want, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        if (n <= 0) {
            if (n == 0) {
                // After its "channel_shutdown" a server hears nothing more of
                // the channel: the engine writes what it holds to its target
                // and closes. What came before is written out, then the client
                // connection closes.
                client.readEof = true;
                _package({{"cid", std::to_string(cid)}, {"do", "channel_shutdown"}});
                // With bytes still waiting the client stays until _writeClient has sent them.
                if (client.outPos == client.out.size()) {
                    _closeClient(cid);
                }
            } else {
                _package({{"cid", std::to_string(cid)}, {"do", "channel_disconnect"}});
                _closeClient(cid);
            }
            return;
        }
        client.window -= n;
        std::string cidText = std::to_string(cid);
        // A full read of 65536 bytes becomes 8 packages; one of 34464 becomes 4 of 8192 and a last
        // one of 1696.
        for (size_t at = 0; at < static_cast<size_t>(n); at += CHUNK) {
            size_t piece = std::min(CHUNK, static_cast<size_t>(n) - at);
            _package({{"cid", cidText}, {"do", "channel_send"}}, m_scratch.data() + at, piece);
        }
    }

    void _updateInterest() {
        if (m_tunnel >= 0) {
            _watch(m_tunnel, TUNNEL_ID, EPOLLIN | (m_outPos < m_out.size() ? EPOLLOUT : 0u),
                   &m_tunnelInterest);
        }
        // Too much unsent data pauses reading from all clients; their data then waits in the
        // kernel and TCP slows the senders. Writing to clients goes on.
        bool tunnelFull = m_out.size() - m_outPos > TUNNEL_BACKLOG_LIMIT;
        for (auto& entry : m_clients) {
            Client& c = entry.second;
            // Computed afresh from the client's state on each pass, so handlers need not report
            // changes. Leaving out EPOLLIN while reading is not allowed matters with level
            // triggering: unread data would wake the loop again and again.
            uint32_t wanted = 0;
            if (c.acked && !c.readEof && c.window > 0 && !tunnelFull) {
                wanted |= EPOLLIN;
            }
            if (c.outPos < c.out.size()) {
                wanted |= EPOLLOUT;
            }
            _watch(c.fd, static_cast<uint64_t>(entry.first), wanted, &c.interest);
        }
    }

    int m_epoll = -1;
    int m_tunnelListener = -1;
    int m_publicListener = -1;
    int m_tunnel = -1;
    uint32_t m_tunnelInterest = 0;
    bool m_bound = false;
    std::vector<char> m_in;
    size_t m_inLength = 0;
    size_t m_inPos = 0;
    std::string m_out;
    size_t m_outPos = 0;
    std::vector<char> m_scratch;
    std::unordered_map<long long, Client> m_clients;
    // Clients that got data in the current tunnel read.
    std::vector<long long> m_toWrite;
    long long m_nextCid = FIRST_CID;
};

} // namespace bench
