// Fuzzes the tunnel's package handling as a hostile tunnel server would: the
// input is a script of frames (bind and ping replies, channel commands for
// known and unknown cids, odd numbers and addresses, malformed frames and
// payloads) written to a real tunnel channel over a loopback connection,
// with the relay managers wired as a forward task wires them. No crash, no
// sanitizer report, and everything the engine sends back is a well-formed
// frame holding a well-formed package with a command.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Binary.h"
#include "core/String.h"
#include "core/platform/ProcessInit.h"
#include "net/URL.h"
#include "net/socket/NetworkInit.h"
#include "net/socket/SocketAddress.h"
#include "net/socket/SocketEventSelector.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/forward/TcpForwardChannel.h"
#include "webtask/forward/TcpForwardChannelManager.h"
#include "webtask/forward/TcpTunnelChannel.h"
#include "webtask/forward/UdpForwardChannel.h"
#include "webtask/forward/UdpForwardChannelManager.h"
#include "webtask/forward/UdpTunnelChannel.h"

namespace {

using qk::core::Binary;

constexpr size_t SCRIPT_LIMIT = 1 << 14;
// Selector passes per pump: enough for a connect to complete and the bytes
// written so far to be read and answered.
constexpr int PASSES_PER_PUMP = 6;
// Not a C string: it has no terminator and holds zeros itself, so it is appended and compared with
// an explicit length of 4.
const char MAGIC[4] = {'\xDA', '\xDA', '\0', '\0'};

// ---- the server's side, written without the engine's codec ----

using Entries = std::vector<std::pair<std::string, std::string>>;

// Puts a little-endian length before the payload. The length counts its own four bytes, so a
// payload of 3 bytes gets the header 07 00 00 00 and an empty one 04 00 00 00.
std::string frame(const std::string& payload) {
    uint32_t total = static_cast<uint32_t>(payload.size() + 4);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[static_cast<size_t>(i)] = static_cast<char>((total >> (8 * i)) & 0xFF);
    }
    return out + payload;
}

// Writes each entry as the magic, the key, a zero byte, a four-byte little-endian value length and
// the value. The pair "do" and "x" takes 4 + 2 + 1 + 4 + 1 = 12 bytes. A value may hold zeros, but
// a key may not, since the first zero ends it.
std::string package(const Entries& entries) {
    std::string out;
    for (const auto& entry : entries) {
        out.append(MAGIC, 4);
        out += entry.first;
        out.push_back('\0');
        uint32_t n = static_cast<uint32_t>(entry.second.size());
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        }
        out += entry.second;
    }
    return out;
}

// Whether a payload is a sequence of whole entries, and its "do" value.
bool parsePackage(const std::string& payload, std::string* command) {
    size_t i = 0;
    bool hasCommand = false;
    while (i < payload.size()) {
        // The length test comes first, so memcmp does not read past a payload with fewer than four
        // bytes left.
        if (payload.size() - i < 4 || std::memcmp(payload.data() + i, MAGIC, 4) != 0) {
            return false;
        }
        // The search starts behind the magic, which ends in zeros itself and would otherwise look
        // like the end of an empty key.
        size_t zero = payload.find('\0', i + 4);
        if (zero == std::string::npos || payload.size() - zero - 1 < 4) {
            return false;
        }
        uint32_t n = 0;
        for (int b = 0; b < 4; ++b) {
            n |= static_cast<uint32_t>(static_cast<unsigned char>(payload[zero + 1 + static_cast<size_t>(b)]))
                 << (8 * b);
        }
        // Skips the key's zero byte and the four length bytes. The check above proved they are
        // there, so value is at most payload.size() and the subtraction below cannot wrap.
        size_t value = zero + 5;
        if (n > payload.size() - value) {
            return false;
        }
        if (payload.compare(i + 4, zero - i - 4, "do") == 0) {
            *command = payload.substr(value, n);
            hasCommand = true;
        }
        i = value + n;
    }
    // An empty payload has no broken entry but no "do" either, so it is refused as well.
    return hasCommand;
}

// A cursor over the fuzzer's bytes, which it does not own. Past the end, byte() and peek() give 0
// and bytes() gives an empty string, so the script builders need no length checks.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }
    std::string bytes(size_t n) {
        // Cuts the request to what is left: asked for 64 with 10 remaining, it returns 10 and
        // stands at the end.
        n = std::min(n, m_size - std::min(m_pos, m_size));
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }
    // Does not move the cursor, so the byte that decides a branch is read again by whatever runs
    // in that branch.
    uint8_t peek() const { return atEnd() ? 0 : m_data[m_pos]; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Few values on purpose: a short script can then name the same cid in several commands and reach a
// channel it opened before.
std::string pickCid(Input& in) {
    static const char* const CIDS[] = {"1", "2", "3", "77", "-1", "9223372036854775807", "0x10", ""};
    return CIDS[in.byte() % 8];
}

std::string pickNumber(Input& in) {
    static const char* const NUMBERS[] = {"0", "-1",         "8192",        "131072",
                                          "1", "2147483647", "99999999999", "abc"};
    uint8_t b = in.byte();
    // Bytes below 200 choose from the table; the others give multiples of 4099, from 0 for 200 and
    // 4099 for 201 up to 225445 for 255.
    return b < 200 ? NUMBERS[b % 8] : std::to_string((b - 200) * 4099);
}

// The first three entries differ in host alone or port alone. The port also matters to fuzzTcp,
// which connects even ports to the local target and odd ones to an address that fails.
std::string pickAddress(Input& in) {
    static const char* const ADDRESSES[] = {"203.0.113.7:5000",
                                            "203.0.113.8:5000",
                                            "203.0.113.7:5001",
                                            "1.2.3",
                                            ":",
                                            "256.1.1.1:70000",
                                            "203.0.113.9",
                                            ""};
    return ADDRESSES[in.byte() % 8];
}

// Binds to port 0, so the kernel picks a free port and getsockname reads it back. The descriptor
// is non-blocking, which lets the accept and receive loops stop when nothing waits.
int listenLoopback(int type, uint16_t* port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Only a stream socket listens. A failed socket() is caught here too, because bind refuses the
    // descriptor -1.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (type == SOCK_STREAM && listen(fd, 4096) != 0)) {
        std::abort();
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// Listeners that live for the whole run: the tunnel server's, the local TCP
// target's and the local UDP target.
struct Fixture {
    Fixture() {
        qk::core::platform::initProcess();
        qk::net::initNetwork();
        tunnelListener = listenLoopback(SOCK_STREAM, &tunnelPort);
        tcpTarget = listenLoopback(SOCK_STREAM, &tcpTargetPort);
        udpTarget = listenLoopback(SOCK_DGRAM, &udpTargetPort);
    }
    int tunnelListener;
    int tcpTarget;
    int udpTarget;
    uint16_t tunnelPort = 0;
    uint16_t tcpTargetPort = 0;
    uint16_t udpTargetPort = 0;
};

// Built on the first call and shared by all later inputs, so the initialisation and the three
// listeners are set up once per process.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// The server end of one tunnel connection and what the target sockets get.
class Server {
public:
    explicit Server(int fd) : m_fd(fd) {}
    ~Server() {
        close(m_fd);
        for (int fd : m_targets) {
            close(fd);
        }
    }
    // The object owns the tunnel descriptor and the accepted target connections and closes them
    // all, so a copy would close them twice.
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Only stores the bytes; they reach the socket at the next exchange().
    void queue(const std::string& bytes) { m_out += bytes; }
    // Writes what it can, reads and checks what the engine sent, and serves
    // the local targets.
    void exchange() {
        while (!m_out.empty()) {
            ssize_t n = send(m_fd, m_out.data(), m_out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) {
                // When the socket buffer is full, the rest stays queued for the next exchange. On
                // any other error, such as a connection closed by the engine, it is dropped.
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    m_out.clear();
                }
                break;
            }
            m_out.erase(0, static_cast<size_t>(n));
        }
        char buffer[65536];
        for (;;) {
            ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            m_in.append(buffer, static_cast<size_t>(n));
        }
        _checkFrames();
        for (;;) {
            int fd = accept4(fixture().tcpTarget, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                break;
            }
            m_targets.push_back(fd);
        }
        // What the relays deliver is thrown away; reading it keeps the socket buffers from filling
        // up.
        for (int fd : m_targets) {
            while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
            }
        }
        // An empty datagram returns 0 and more may follow it, hence >= here. For the TCP targets
        // above, 0 means the other side closed.
        while (recv(fixture().udpTarget, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
        }
    }
    // Something for the relayed connections to read and send to the server.
    void answerFromTargets(const std::string& bytes) {
        for (int fd : m_targets) {
            (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }

private:
    // Takes whole frames off the front of m_in and aborts on a malformed one. An incomplete frame
    // stays there until a later exchange brings the rest.
    void _checkFrames() {
        size_t pos = 0;
        while (m_in.size() - pos >= 4) {
            uint32_t total = 0;
            for (int i = 0; i < 4; ++i) {
                total |= static_cast<uint32_t>(static_cast<unsigned char>(m_in[pos + static_cast<size_t>(i)]))
                         << (8 * i);
            }
            if (total < 4 || total > (1u << 24)) {
                std::abort(); // the engine never frames like that
            }
            if (m_in.size() - pos < total) {
                break;
            }
            std::string command;
            if (!parsePackage(m_in.substr(pos + 4, total - 4), &command)) {
                std::abort();
            }
            pos += total;
        }
        m_in.erase(0, pos);
    }

    int m_fd;
    std::string m_out;
    std::string m_in;
    std::vector<int> m_targets;
};

// An hour between pings is far longer than one input runs, while the request and connect timeouts
// are kept short.
webtask::ForwardTimings fuzzTimings() {
    webtask::ForwardTimings timings;
    timings.requestTimeoutMs = 20;
    timings.connectTimeoutMs = 100;
    timings.pingIntervalMs = 3600000;
    timings.sweepMs = 0;
    return timings;
}

// One frame of the script; false for a pump (the caller runs the engine).
bool appendOp(Input& in, bool udp, std::string* out) {
    // Values 0 to 7 append bytes to the script, and 8 and 9 ask for a pump.
    uint8_t op = in.byte() % 10;
    switch (op) {
    case 0: {
        static const char* const CODES[] = {"0", "1", "x"};
        Entries reply = {{"code", CODES[in.byte() % 3]}, {"msg", "m"}};
        // The odd byte seen here is the one pickNumber then reads, so below 200 it can only pick
        // "-1", "131072", "2147483647" or "abc".
        if (in.peek() % 2 == 1) {
            reply.emplace_back("sleep", pickNumber(in));
        }
        *out += frame(package(reply));
        return true;
    }
    // A braced list is evaluated left to right, so the cid byte is taken before the address byte
    // and an input means the same script on every compiler.
    case 1:
        *out +=
            frame(package({{"cid", pickCid(in)}, {"do", "channel_connect"}, {"orig_addr", pickAddress(in)}}));
        return true;
    case 2: {
        std::string cid = pickCid(in);
        // Up to 255 * 37 = 9435 bytes of filler from a single input byte, which keeps large sends
        // possible in a small script.
        size_t n = static_cast<size_t>(in.byte()) * 37;
        Entries send = {{"buffer", std::string(n, 'd')}, {"cid", cid}, {"do", "channel_send"}};
        // The address goes along only for UDP, where the send handler looks channels up by peer.
        if (udp) {
            send.emplace_back("orig_addr", pickAddress(in));
        }
        *out += frame(package(send));
        return true;
    }
    case 3:
        *out += frame(package({{"cid", pickCid(in)}, {"do", "channel_recv"}, {"length", pickNumber(in)}}));
        return true;
    case 4:
        *out += frame(package({{"cid", pickCid(in)}, {"do", "channel_shutdown"}}));
        return true;
    case 5:
        *out += frame(package({{"cid", pickCid(in)}, {"do", "channel_disconnect"}}));
        return true;
    case 6:
        // Bytes as they are: broken headers, frames cut short, anything.
        *out += in.bytes(in.byte());
        return true;
    case 7:
        // A frame around an arbitrary payload: the package decoder's input.
        *out += frame(in.bytes(in.byte()));
        return true;
    default:
        return false;
    }
}

// Queues frames until the script asks for a pump, so that several commands can reach the engine
// together, then lets server and engine take turns. Every round of the loop reads at least one
// byte, which guarantees its end.
template <typename Tunnel, typename Manager>
void runScript(Input& in, bool bindFirst, bool udp, Tunnel& tunnel, Manager& manager, Server& server) {
    // The exchange comes before the selector run so that the engine finds the queued bytes, and
    // the one after the loop checks what the last pass sent.
    auto pump = [&] {
        for (int i = 0; i < PASSES_PER_PUMP; ++i) {
            server.exchange();
            tunnel.selector()->run(0);
            manager.update();
        }
        server.exchange();
    };
    // Binds only if the next op is a reply, and puts that reply on the wire first, so it is
    // already there when bind() looks for it. At the end of the input peek() gives 0, which counts
    // as a reply with code "0".
    if (bindFirst && in.peek() % 10 == 0) {
        std::string reply;
        appendOp(in, udp, &reply);
        server.queue(reply);
        server.exchange();
        tunnel.bind(u"fuzz-key");
    }
    int pings = 0;
    while (!in.atEnd()) {
        std::string script;
        if (appendOp(in, udp, &script)) {
            server.queue(script);
            continue;
        }
        pump();
        // 0xFF stays in the input, so it is the first of the up to 64 bytes sent. It cannot be
        // confused with a reply, as 255 % 10 is 5.
        if (in.peek() == 0xFF) {
            server.answerFromTargets(in.bytes(64));
        } else if (pings < 2 && in.peek() % 10 == 0) {
            // A request waiting while the server's next frame (a reply)
            // arrives, and pushes with it.
            ++pings;
            std::string reply;
            appendOp(in, udp, &reply);
            server.queue(reply);
            server.exchange();
            tunnel.ping();
        }
    }
    // Delivers frames queued after the last pump op, which would otherwise go unsent.
    pump();
}

void fuzzTcp(Input& in, bool bindFirst, Server& server, webtask::TcpTunnelChannel& tunnel) {
    webtask::ForwardTimings timings = fuzzTimings();
    webtask::TcpForwardChannelManager manager(tunnel.selector(), &tunnel, timings);
    qk::net::SocketAddress target(qk::net::IpAddress(0x7F000001u), fixture().tcpTargetPort);
    auto unknown = [&tunnel](long long cid) { tunnel.channelDisconnect(cid); };
    tunnel.onChannelConnect = [&](long long cid, const qk::net::SocketAddress& peer) {
        // Odd peers go to a port where the connect fails at once.
        qk::net::SocketAddress to = (peer.port % 2 == 0) ? target : qk::net::SocketAddress::ANY;
        if (manager.count() >= 64 || manager.create(cid, to, peer) == nullptr) {
            tunnel.channelAckConnect(cid, false);
        }
    };
    manager.serve(&tunnel, unknown);
    runScript(in, bindFirst, false, tunnel, manager, server);
}

// Channels are found by peer address, not by cid: two sends with different cids but the same
// address share one channel, opened under the first cid.
void fuzzUdp(Input& in, bool bindFirst, Server& server, webtask::UdpTunnelChannel& tunnel) {
    webtask::ForwardTimings timings = fuzzTimings();
    webtask::UdpForwardChannelManager manager(tunnel.selector(), &tunnel, timings);
    qk::net::SocketAddress target(qk::net::IpAddress(0x7F000001u), fixture().udpTargetPort);
    tunnel.onChannelSend = [&](long long cid, const Binary& data, const qk::net::SocketAddress& peer) {
        webtask::UdpForwardChannel* channel = manager.find(peer);
        // With 64 channels open, data from a new peer is dropped without an answer.
        if (channel == nullptr && manager.count() < 64) {
            channel = manager.create(cid, target, peer);
        }
        if (channel != nullptr) {
            channel->sendToLocal(data);
        }
    };
    runScript(in, bindFirst, true, tunnel, manager, server);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no mode byte to read.
    if (size < 1 || size > SCRIPT_LIMIT) {
        return 0;
    }
    Fixture& f = fixture();
    Input in(data, size);
    // Bit 0 chooses UDP over TCP and bit 1 asks for a bind first, so 0 is plain TCP and 3 is UDP
    // with a bind.
    uint8_t mode = in.byte();
    bool udp = (mode & 1) != 0;
    bool bindFirst = (mode & 2) != 0;
    qk::core::String server =
        qk::core::Binary(("127.0.0.1:" + std::to_string(f.tunnelPort)).c_str()).toString();
    webtask::ForwardTimings timings = fuzzTimings();
    // The tunnel (and so its selector) outlives the manager, as in a task.
    std::unique_ptr<webtask::TcpTunnelChannel> tcp;
    std::unique_ptr<webtask::UdpTunnelChannel> udpTunnel;
    if (udp) {
        udpTunnel = std::make_unique<webtask::UdpTunnelChannel>(server, qk::net::URL::empty(), timings);
    } else {
        tcp = std::make_unique<webtask::TcpTunnelChannel>(server, qk::net::URL::empty(), timings);
    }
    // The tunnel has to be built before this, since the listener does not wait. Each earlier input
    // accepted its own connection, so the one found here belongs to this tunnel.
    int fd = accept4(f.tunnelListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        std::abort(); // the connect completed, so the connection is waiting
    }
    // Declared after the tunnels and so destroyed before them: the server's end closes first.
    Server peer(fd);
    if (udp) {
        fuzzUdp(in, bindFirst, peer, *udpTunnel);
    } else {
        fuzzTcp(in, bindFirst, peer, *tcp);
    }
    return 0;
}
