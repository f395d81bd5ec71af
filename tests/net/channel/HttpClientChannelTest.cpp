#include "net/channel/HttpClientChannel.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "net/channel/HttpRequest.h"
#include "net/channel/HttpResponse.h"
#include "net/socket/IpAddress.h"
#include "net/socket/Socket.h"
#include "net/socket/SocketAddress.h"
#include "net/socket/SocketEventSelector.h"
#include "net/socket/TcpSocketConnector.h"
#include "tests/net/channel/HttpStubServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::core::String;
using qk::net::HttpClientChannel;
using qk::net::HttpRequest;
using qk::net::HttpResponse;
using qk::net::IpAddress;
using qk::net::Socket;
using qk::net::SocketAddress;
using qk::net::SocketEventSelector;
using qk::test::HttpStubServer;
using qk::test::stubResponse;
using qk::test::StubStep;
using qk::test::toBytes;
using qk::test::toCoreString;

class HttpClientChannelTest : public ::testing::Test {
protected:
    // A channel connected to the stand-in server.
    std::unique_ptr<HttpClientChannel> connect(int bufferLimit = 1 << 20) {
        Socket socket;
        qk::net::TcpSocketConnector connector(&m_selector);
        connector.connect(
            SocketAddress(IpAddress(String(u"127.0.0.1")), static_cast<unsigned short>(m_server.port())),
            [&socket](Socket* connected) {
                if (connected) {
                    socket.swap(*connected);
                }
            },
            qk::test::HANG_MS);
        EXPECT_TRUE(qk::test::waitFor([&] {
            m_selector.run(1);
            return !connector.isConnecting();
        }));
        EXPECT_TRUE(socket.isValid());
        auto channel = std::make_unique<HttpClientChannel>(&socket, &m_selector, bufferLimit, 10240);
        channel->onResponse = [this](HttpResponse& response) { m_responses.push_back(response); };
        channel->onClose = [this] {
            m_closedAfter = static_cast<int>(m_responses.size());
            ++m_closes;
        };
        return channel;
    }

    // The selector runs before each look at the condition, so the condition sees what that run
    // delivered.
    bool pumpUntil(const std::function<bool()>& condition) {
        return qk::test::waitFor([&] {
            m_selector.run(1);
            return condition();
        });
    }

    // For checks that nothing further happens, where there is no condition to wait for.
    void pumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            m_selector.run(1);
        }
    }

    static HttpRequest get(const std::string& path) {
        HttpRequest request;
        request.method = String(u"GET");
        request.path = toCoreString(path);
        request.version = String(u"HTTP/1.1");
        request.headers[String(u"Host")] = String(u"h");
        return request;
    }

    HttpStubServer m_server;
    SocketEventSelector m_selector{0};
    std::vector<HttpResponse> m_responses;
    int m_closes = 0;
    // -1 means no close was seen, as distinct from 0, a close before any response.
    int m_closedAfter = -1;
};

// The body comes as "h", "el" and "lo" with pauses between, so the channel has to gather 1 + 2 + 2
// = 5 bytes over several reads before it may deliver.
TEST_F(HttpClientChannelTest, WritesTheRequestAndDeliversThePiecedResponse) {
    m_server.script({StubStep::read(), StubStep::send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nh"),
                     StubStep::sleep(20), StubStep::send("el"), StubStep::sleep(20), StubStep::send("lo")});
    auto channel = connect();
    HttpRequest request = get("/x?y=1");
    request.headers[String(u"Connection")] = String(u"Keep-Alive");
    request.body = Binary("data");
    // The stub server finds the end of a request by this header. Without it the recorded request
    // would stop at the blank line and lack "data".
    request.headers[String(u"Content-Length")] = String(u"4");
    ASSERT_TRUE(channel->sendRequest(request));
    ASSERT_TRUE(pumpUntil([&] { return !m_responses.empty(); }));
    EXPECT_EQ(toBytes(m_responses[0].body), "hello");
    // Headers go out in name order, not in the order they were set: Host was set first and is
    // written last.
    EXPECT_EQ(m_server.requests().at(0),
              "GET /x?y=1 HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Length: 4\r\nHost: h\r\n\r\ndata");
    EXPECT_TRUE(channel->isReusable());
    EXPECT_EQ(m_closes, 0);
}

TEST_F(HttpClientChannelTest, BodyUntilTheCloseIsDeliveredBeforeOnClose) {
    m_server.script({StubStep::read(), StubStep::send("HTTP/1.1 200 OK\r\nServer: s\r\n\r\nevery byte"),
                     StubStep::close()});
    auto channel = connect();
    ASSERT_TRUE(channel->sendRequest(get("/")));
    ASSERT_TRUE(pumpUntil([&] { return m_closes > 0; }));
    ASSERT_EQ(m_responses.size(), 1u);
    EXPECT_EQ(toBytes(m_responses[0].body), "every byte");
    // One response was already recorded when onClose ran, so the body came first.
    EXPECT_EQ(m_closedAfter, 1);
    EXPECT_EQ(m_closes, 1);
    EXPECT_FALSE(channel->isReusable());
    EXPECT_FALSE(channel->sendRequest(get("/")));
}

TEST_F(HttpClientChannelTest, KeptConnectionClosedByThePeerIsNotReusable) {
    m_server.script({StubStep::read(), StubStep::send(stubResponse(200, "OK", "x")), StubStep::hold(),
                     StubStep::close()});
    auto channel = connect();
    ASSERT_TRUE(channel->sendRequest(get("/")));
    ASSERT_TRUE(pumpUntil([&] { return !m_responses.empty(); }));
    EXPECT_TRUE(channel->isReusable());
    m_server.release();
    // Nobody pumps the selector between exchanges: the check itself sees the close.
    EXPECT_TRUE(qk::test::waitFor([&] { return !channel->isReusable(); }));
}

TEST_F(HttpClientChannelTest, UnaskedBytesMakeTheConnectionUnusable) {
    m_server.script({StubStep::read(), StubStep::send(stubResponse(200, "OK", "x")), StubStep::hold(),
                     StubStep::send("HTTP/1.1 200")});
    auto channel = connect();
    ASSERT_TRUE(channel->sendRequest(get("/")));
    ASSERT_TRUE(pumpUntil([&] { return !m_responses.empty(); }));
    m_server.release();
    // Seen unread on the socket, and once read as a started response.
    EXPECT_TRUE(qk::test::waitFor([&] { return !channel->isReusable(); }));
    pumpFor(50);
    EXPECT_FALSE(channel->isReusable());
}

TEST_F(HttpClientChannelTest, OverflowAbortsWithoutAResponse) {
    // The body is 300 * 1024 = 307200 bytes against a buffer limit of 1000. With no length given
    // it could only end at a close, yet the abort must not pass off the part already read as a
    // response.
    m_server.script({StubStep::read(),
                     StubStep::send("HTTP/1.1 200 OK\r\nServer: s\r\n\r\n" + std::string(300 * 1024, 'b'))});
    auto channel = connect(1000);
    ASSERT_TRUE(channel->sendRequest(get("/")));
    ASSERT_TRUE(pumpUntil([&] { return m_closes > 0; }));
    EXPECT_TRUE(m_responses.empty());
}

// A proxy's "200 Connection established" carries headers but no length and
// stays open: the answer must arrive at once, not at a close that never comes,
// and the tunnel's first bytes must not be read as another response.
TEST_F(HttpClientChannelTest, ConnectAnswerArrivesAtItsHeadWithTheTunnelOpen) {
    m_server.script({StubStep::read(),
                     StubStep::send("HTTP/1.1 200 Connection established\r\nProxy-Agent: stub\r\n\r\nhello"),
                     StubStep::hold()});
    auto channel = connect();
    HttpRequest request;
    request.method = String(u"CONNECT");
    request.path = String(u"tunnel:80");
    request.version = String(u"HTTP/1.1");
    request.headers[String(u"Host")] = String(u"tunnel:80");
    ASSERT_TRUE(channel->sendRequest(request));
    ASSERT_TRUE(pumpUntil([&] { return !m_responses.empty() || m_closes > 0; }));
    ASSERT_EQ(m_responses.size(), 1u);
    EXPECT_EQ(m_responses[0].status, 200);
    EXPECT_EQ(m_closes, 0);
    EXPECT_TRUE(channel->isOpen());
    // The tunnel's bytes read along with the head are kept for the owner.
    Binary early = channel->takeUnread();
    pumpFor(30);
    early.append(channel->takeUnread());
    EXPECT_EQ(toBytes(early), "hello");
    EXPECT_EQ(m_responses.size(), 1u);
    EXPECT_TRUE(channel->isOpen());
}

TEST_F(HttpClientChannelTest, SendsNothingOnceClosed) {
    m_server.script({StubStep::close()});
    auto channel = connect();
    // Succeeds even if the server has already closed: the selector has not run since the channel
    // was made, and TCP still accepts a first write after the peer's close.
    EXPECT_TRUE(channel->sendChunk(Binary("abc")));
    ASSERT_TRUE(pumpUntil([&] { return m_closes > 0; }));
    EXPECT_FALSE(channel->sendChunk(Binary("abc")));
    EXPECT_FALSE(channel->sendRequest(get("/")));
}

} // namespace
