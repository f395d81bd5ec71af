#include "webtask/forward/TcpTunnelChannel.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/PackageCodec.h"
#include "net/URL.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/PackageBytes.h"
#include "tests/webtask/support/StandInProcess.h"
#include "webtask/forward/TunnelValue.h"

using qk::core::Binary;
using qk::core::PackageCodec;
using qk::test::lengthFrame;
using qk::test::packageEntry;
using qk::test::toCoreBinary;
using webtask::TcpTunnelChannel;
using webtask::TunnelValue;
using Package = webtask::TunnelChannel::Package;

namespace {

// One length frame holding the package as the codec encodes it: what the
// server must receive for each package, byte for byte.
std::string frameOf(const Package& package) {
    Binary payload;
    PackageCodec::encode(package, &payload);
    return lengthFrame(std::string(payload.data(), static_cast<size_t>(payload.length())));
}

Package channelPackage(const char* command, long long cid) {
    Package package;
    package[u"do"] = Binary(command);
    package[u"cid"] = TunnelValue::fromLong(cid);
    return package;
}

// The packages of one relayed read as the protocol has always had them: at
// most 8192 bytes of data each, one empty package for an empty read.
std::string sendFrames(long long cid, const std::string& data) {
    std::string frames;
    size_t at = 0;
    do {
        size_t n = std::min<size_t>(8192, data.size() - at);
        Package package = channelPackage("channel_send", cid);
        package[u"buffer"] = toCoreBinary(data.substr(at, n));
        frames += frameOf(package);
        at += n;
    } while (at < data.size());
    return frames;
}

// A tunnel channel connected to a raw socket that this thread reads, so the
// test sees every byte the channel writes. The test thread runs the
// channel's selector itself.
class TcpTunnelChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        int port = 0;
        m_listener = qk::test::loopbackListener(4, &port);
        m_tunnel = std::make_unique<TcpTunnelChannel>(
            qk::test::toCoreString("127.0.0.1:" + std::to_string(port)), qk::net::URL::empty());
        ASSERT_TRUE(m_tunnel->isConnected());
        m_server = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        ASSERT_GE(m_server, 0);
    }
    void TearDown() override {
        m_tunnel.reset();
        ::close(m_server);
        ::close(m_listener);
    }

    // Runs the selector and reads what arrives until as many bytes as
    // expected have come, a byte differs, or the watchdog ends the wait.
    std::string receive(const std::string& expected) {
        std::string got;
        std::vector<char> buffer(1 << 16);
        qk::test::waitFor([&] {
            m_tunnel->selector()->run(0);
            ssize_t r = ::recv(m_server, buffer.data(), buffer.size(), 0);
            if (r > 0) {
                got.append(buffer.data(), static_cast<size_t>(r));
            }
            return got.size() >= expected.size() || expected.compare(0, got.size(), got) != 0;
        });
        return got;
    }
    void push(const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            ssize_t w = ::send(m_server, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (w > 0) {
                at += static_cast<size_t>(w);
            }
            m_tunnel->selector()->run(0);
        }
    }

    int m_listener = -1;
    int m_server = -1;
    std::unique_ptr<TcpTunnelChannel> m_tunnel;
};

struct Send {
    long long cid;
    size_t size;
};

// Data of every size around the package limit and the 64 KiB read, and cids
// whose text has every length, written directly and between small packages.
const Send SENDS[] = {{1, 0},
                      {7, 1},
                      {-5, 8191},
                      {123456789012345LL, 8192},
                      {LLONG_MAX, 8193},
                      {LLONG_MIN, 16384},
                      {0, 65535},
                      {42, 65536},
                      {99, 65537},
                      {3, 200000}};

} // namespace

TEST_F(TcpTunnelChannelTest, WrittenBytesAreTheCodecsEncodingOfEveryPackage) {
    for (bool paused : {false, true}) {
        // Paused: nothing is read until all is sent, so the packages fill the
        // socket, the connection's queue and the tunnel's own queue first.
        std::string expected;
        unsigned seed = 1;
        bool queued = false;
        for (int round = 0; round < (paused ? 12 : 1); ++round) {
            for (const Send& send : SENDS) {
                std::string data = qk::test::patternBytes(send.size, seed++);
                m_tunnel->channelRecv(send.cid, 8192 + static_cast<int>(send.size));
                Package recv = channelPackage("channel_recv", send.cid);
                recv[u"length"] = TunnelValue::fromInt(8192 + static_cast<int>(send.size));
                expected += frameOf(recv);
                m_tunnel->channelSend(send.cid, toCoreBinary(data));
                expected += sendFrames(send.cid, data);
                if (!paused) {
                    EXPECT_TRUE(receive(expected) == expected) << send.cid << " " << send.size;
                    expected.clear();
                }
                queued = queued || m_tunnel->queuedPackages() > 0;
            }
        }
        m_tunnel->channelAckConnect(11, true);
        m_tunnel->channelAckConnect(12, false);
        m_tunnel->channelShutdown(13);
        m_tunnel->channelDisconnect(14);
        Package ack = channelPackage("channel_ack_connect", 11);
        ack[u"connected"] = Binary("true");
        Package refused = channelPackage("channel_ack_connect", 12);
        refused[u"connected"] = Binary("false");
        expected += frameOf(ack) + frameOf(refused) + frameOf(channelPackage("channel_shutdown", 13)) +
                    frameOf(channelPackage("channel_disconnect", 14));
        EXPECT_EQ(queued, paused);
        std::string got = receive(expected);
        ASSERT_EQ(got.size(), expected.size()) << paused;
        EXPECT_TRUE(got == expected) << paused;
        EXPECT_EQ(m_tunnel->queuedPackages(), 0);
        EXPECT_EQ(m_tunnel->queuedBytes(), 0);
    }
}

TEST_F(TcpTunnelChannelTest, SmallPackagesLeaveTogetherAtTheEndOfThePass) {
    // Credit for many connections, queued outside a pass, waits for the end
    // of the next one and leaves in one write; data goes at once, behind it.
    std::string expected;
    for (long long cid = 1; cid <= 50; ++cid) {
        m_tunnel->channelRecv(cid, 8192);
        Package recv = channelPackage("channel_recv", cid);
        recv[u"length"] = TunnelValue::fromInt(8192);
        expected += frameOf(recv);
    }
    EXPECT_EQ(m_tunnel->backlog(), static_cast<int>(expected.size()));
    m_tunnel->selector()->run(0);
    EXPECT_EQ(m_tunnel->backlog(), 0);
    m_tunnel->channelRecv(51, 1);
    m_tunnel->channelSend(51, toCoreBinary("data"));
    EXPECT_EQ(m_tunnel->backlog(), 0);
    Package last = channelPackage("channel_recv", 51);
    last[u"length"] = TunnelValue::fromInt(1);
    expected += frameOf(last) + sendFrames(51, "data");
    EXPECT_TRUE(receive(expected) == expected);
}

namespace {

// What the callbacks report of one push, as text for the comparison.
std::string callbackOf(const Package& package) {
    if (package.contains(u"code")) {
        return "";
    }
    const Binary& command = package.value(u"do");
    long long cid = TunnelValue::toLong(package.value(u"cid"));
    if (command == Binary("channel_send")) {
        const Binary& data = package.value(u"buffer");
        return "send " + std::to_string(cid) + " " +
               std::string(data.data(), static_cast<size_t>(data.length()));
    }
    if (command == Binary("channel_recv")) {
        return "recv " + std::to_string(cid) + " " +
               std::to_string(TunnelValue::toInt(package.value(u"length")));
    }
    return "";
}

} // namespace

TEST_F(TcpTunnelChannelTest, ChannelPushesReadInPlaceAreWhatDecodingGives) {
    const std::string digits70(70, '7');
    const std::string payloads[] = {
        packageEntry("buffer", "abc") + packageEntry("cid", "5") + packageEntry("do", "channel_send"),
        // Keys in any order, a byte-order mark on a key, a key twice.
        packageEntry("do", "channel_send") +
            packageEntry("\xEF\xBB\xBF"
                         "cid",
                         "6") +
            packageEntry("buffer", "x"),
        packageEntry("cid", "1") + packageEntry("do", "channel_send") + packageEntry("cid", "2") +
            packageEntry("buffer", "later"),
        // No data; numbers as the text rules read them; extra keys.
        packageEntry("cid", " -12abc") + packageEntry("do", "channel_send") + packageEntry("extra", "1"),
        packageEntry("cid", digits70) + packageEntry("do", "channel_recv") +
            packageEntry("length", "99999999999"),
        packageEntry("cid", "\xEF\xBB\xBF"
                            "8") +
            packageEntry("do", "channel_recv") + packageEntry("length", "-3"),
        // A malformed entry ends the package; what follows it does not count.
        packageEntry("cid", "9") + packageEntry("do", "channel_recv") + packageEntry("length", "10") +
            std::string("\xDA\xDA\x01\x00", 4) + packageEntry("length", "20"),
        // Keys outside ASCII, a reply, an unknown command, an empty key.
        packageEntry("c\xC3\xAF"
                     "d",
                     "4") +
            packageEntry("cid", "10") + packageEntry("do", "channel_send") + packageEntry("buffer", "y"),
        packageEntry("cid", "11") + packageEntry("code", "0") + packageEntry("do", "channel_send") +
            packageEntry("buffer", "z"),
        packageEntry("cid", "12") + packageEntry("do", "channel_sendx") + packageEntry("buffer", "w"),
        packageEntry("", "q") + packageEntry("cid", "13") + packageEntry("do", "channel_recv") +
            packageEntry("length", "4096"),
    };
    std::vector<std::string> seen;
    // Read in place or decoded, the same data reaches the owner.
    m_tunnel->onChannelSendData = [&seen](long long cid, const char* data, int length) {
        seen.push_back("send " + std::to_string(cid) + " " + std::string(data, static_cast<size_t>(length)));
    };
    m_tunnel->onChannelSend = [&seen](long long cid, const Binary& data) {
        seen.push_back("send " + std::to_string(cid) + " " +
                       std::string(data.data(), static_cast<size_t>(data.length())));
    };
    m_tunnel->onChannelRecv = [&seen](long long cid, int length) {
        seen.push_back("recv " + std::to_string(cid) + " " + std::to_string(length));
    };
    std::vector<std::string> expected;
    std::string bytes;
    for (const std::string& payload : payloads) {
        Package decoded;
        PackageCodec::decode(toCoreBinary(payload), &decoded);
        std::string callback = callbackOf(decoded);
        if (!callback.empty()) {
            expected.push_back(callback);
        }
        bytes += lengthFrame(payload);
    }
    push(bytes);
    ASSERT_TRUE(qk::test::waitFor([&] {
        m_tunnel->selector()->run(0);
        return seen.size() >= expected.size();
    }));
    EXPECT_EQ(seen, expected);
}
