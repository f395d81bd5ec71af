#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "net/URL.h"
#include "net/socket/Socket.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/StandInServer.h"
#include "webtask/forward/DirectConnector.h"
#include "webtask/forward/HostResolution.h"
#include "webtask/forward/HttpsProxyConnector.h"
#include "webtask/forward/TunnelChannel.h"

using qk::test::toCoreString;

namespace {

// An HTTP proxy stand-in on 127.0.0.1: reads one request head, answers with
// the given status line and, after a 200, splices the connection to the
// target that the request named.
class ProxyStandIn {
public:
    explicit ProxyStandIn(std::string answer) : m_answer(std::move(answer)) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(m_listener, 8);
        // The port was left at 0, so the system picked a free one at bind; it has to be read back
        // to be known to the test.
        socklen_t len = sizeof addr;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, once listener and port are set, because the thread uses the listener at
        // once.
        m_thread = std::thread([this] { _run(); });
    }
    ~ProxyStandIn() {
        // The flag ends the thread's loops, which look at it at least every 20 ms while they wait
        // in poll. The listener is closed after the join, so the thread never polls a closed
        // descriptor.
        m_stop = true;
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }
    std::string head() {
        // The proxy thread writes the head while the test thread may ask for it, so a copy is
        // handed out under the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_head;
    }

private:
    void _run() {
        pollfd p{m_listener, POLLIN, 0};
        // The short poll lets the thread notice a stop even when no client ever connects; accept
        // alone would block.
        while (!m_stop && poll(&p, 1, 20) <= 0) {
        }
        if (m_stop) {
            return;
        }
        int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        std::string head;
        char c;
        // Reading one byte at a time stops exactly behind the blank line. Bytes that follow belong
        // to the tunnel and must stay in the socket for the splice loop.
        while (head.find("\r\n\r\n") == std::string::npos && recv(client, &c, 1, 0) == 1) {
            head += c;
        }
        {
            // The head is stored before the answer goes out, so a client that has seen the answer
            // can rely on head() being filled.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_head = head;
        }
        if (m_answer.empty()) {
            // A silent proxy: holds the connection and never answers.
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            close(client);
            return;
        }
        send(client, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
        int target = -1;
        if (m_answer.find(" 200 ") != std::string::npos) {
            size_t colon = head.find(':');
            int port = std::atoi(head.c_str() + colon + 1);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(port));
            target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(target, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                close(target);
                target = -1;
            }
        }
        char buf[65536];
        // Without a target, as after a 407, this loop is skipped and the client is closed at once.
        while (!m_stop && target >= 0) {
            pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0) {
                continue;
            }
            bool closed = false;
            for (int i = 0; i < 2; ++i) {
                // A hang-up is read as well, because the recv that then returns 0 is what ends the
                // splice.
                if (!(fds[i].revents & (POLLIN | POLLHUP))) {
                    continue;
                }
                ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
                // The other end of descriptor i is 1 - i. An end of stream, an error or a short
                // send on either side finishes both directions.
                if (n <= 0 || send(fds[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                    closed = true;
                }
            }
            if (closed) {
                break;
            }
        }
        if (target >= 0) {
            close(target);
        }
        close(client);
    }

    std::string m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_head;
    std::thread m_thread;
};

} // namespace

TEST(HostResolutionTest, DottedAddressesNeedNoLookupAndPortsFollowTheFirstColon) {
    // The first octet is the highest byte: 203 is CB, 0 is 00, 113 is 71 and 7 is 07. An empty or
    // unresolvable name gives 0.
    EXPECT_EQ(webtask::resolveHost(u"203.0.113.7").value, 0xCB007107u);
    EXPECT_EQ(webtask::resolveHost(u"").value, 0u);
    EXPECT_EQ(webtask::resolveHost(u"no-such-host.invalid").value, 0u);
    qk::net::SocketAddress a = webtask::resolveHostPort(u"10.0.0.1:8080");
    EXPECT_EQ(a.ip.value, 0x0A000001u);
    EXPECT_EQ(a.port, 8080);
    qk::net::SocketAddress b = webtask::resolveHostPort(u"10.0.0.1");
    // A missing port and one that is not a number both read as 0, while the address part is still
    // resolved.
    EXPECT_EQ(b.port, 0);
    qk::net::SocketAddress c = webtask::resolveHostPort(u"10.0.0.1:x");
    EXPECT_EQ(c.port, 0);
    // Just the top byte is compared, so whichever 127.x.x.x address the system has for localhost
    // passes.
    EXPECT_EQ(webtask::resolveHostPort(u"localhost:1").ip.value >> 24, 127u);
}

TEST(DirectConnectorTest, ConnectsToADottedAddressAndRefusesBadArguments) {
    qk::test::LocalTcpPeer peer;
    webtask::DirectConnector connector;
    qk::net::Socket socket;
    ASSERT_TRUE(connector.connnect(toCoreString("127.0.0.1:" + std::to_string(peer.port())), &socket,
                                   qk::test::HANG_MS));
    EXPECT_TRUE(socket.isValid());
    EXPECT_TRUE(qk::test::waitFor([&] { return peer.accepted() == 1; }));
    // A socket that already holds a connection, no socket, no address.
    EXPECT_FALSE(connector.connnect(toCoreString("127.0.0.1:" + std::to_string(peer.port())), &socket, 2000));
    EXPECT_FALSE(connector.connnect(u"127.0.0.1:1", nullptr, 2000));
    qk::net::Socket other;
    EXPECT_FALSE(connector.connnect(u"", &other, 2000));
    EXPECT_FALSE(other.isValid());
    EXPECT_FALSE(connector.connnect(toCoreString("127.0.0.1:" + std::to_string(qk::test::refusedPort())),
                                    &other, 2000));
    EXPECT_FALSE(other.isValid());
}

TEST(HttpsProxyConnectorTest, ConnectRequestNamesTheServerAndTheTunnelRunsThroughIt) {
    qk::test::StandInServer server;
    server.answerBindAndPing();
    ProxyStandIn proxy("HTTP/1.1 200 Connection established\r\n\r\n");
    webtask::ForwardTimings timings;
    timings.requestTimeoutMs = qk::test::HANG_MS;
    timings.connectTimeoutMs = qk::test::HANG_MS;
    // Scheme case does not matter.
    webtask::TunnelChannel tunnel(
        toCoreString(server.address()),
        qk::net::URL(toCoreString("HTTPS://127.0.0.1:" + std::to_string(proxy.port()))), timings);
    ASSERT_TRUE(tunnel.isConnected());
    EXPECT_EQ(proxy.head(),
              "CONNECT " + server.address() + " HTTP/1.1\r\nHost: " + server.address() + "\r\n\r\n");
    ASSERT_TRUE(tunnel.bind(u"proxied-key"));
    int conn = server.accept();
    EXPECT_EQ(server.expect(conn).get("key"), "proxied-key");
}

TEST(HttpsProxyConnectorTest, TargetWithoutPortGetsPort80) {
    struct Case {
        const char* server;
        const char* target;
    } cases[] = {{"tunnel.invalid", "tunnel.invalid:80"}, {"tunnel.invalid:", "tunnel.invalid::80"}};
    for (const Case& c : cases) {
        ProxyStandIn proxy("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
        webtask::HttpsProxyConnector connector(
            qk::net::SocketAddress(qk::net::IpAddress(0x7F000001u), proxy.port()));
        qk::net::Socket socket;
        EXPECT_FALSE(connector.connect(toCoreString(c.server), &socket, qk::test::HANG_MS));
        EXPECT_FALSE(socket.isValid());
        std::string target = c.target;
        EXPECT_EQ(proxy.head(), "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
    }
}

TEST(HttpsProxyConnectorTest, UnusableProxiesFail) {
    qk::net::Socket socket;
    // A proxy address without host and port fails by itself; the next connector has a real address
    // on which nobody listens.
    webtask::HttpsProxyConnector none(qk::net::SocketAddress::ANY);
    EXPECT_FALSE(none.connect(u"127.0.0.1:1", &socket, 1000));
    webtask::HttpsProxyConnector refused(
        qk::net::SocketAddress(qk::net::IpAddress(0x7F000001u), qk::test::refusedPort()));
    EXPECT_FALSE(refused.connect(u"127.0.0.1:1", &socket, 1000));
    EXPECT_FALSE(refused.connect(u"127.0.0.1:1", nullptr, 1000));
    EXPECT_FALSE(socket.isValid());
}

TEST(HttpsProxyConnectorTest, SilentProxyEndsTheExchangeAtTheTimeOut) {
    for (int timeoutMs : {0, 400}) {
        ProxyStandIn proxy("");
        webtask::HttpsProxyConnector connector(
            qk::net::SocketAddress(qk::net::IpAddress(0x7F000001u), proxy.port()));
        qk::net::Socket socket;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(connector.connect(u"127.0.0.1:1", &socket, timeoutMs));
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Ended by its own time-out, not by a longer one of the product's.
        EXPECT_LT(ms.count(), timeoutMs + 5000) << timeoutMs;
        EXPECT_FALSE(socket.isValid());
    }
}
