#include "net/channel/SizeHeaderTcpSocketChannel.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "tests/net/SocketPair.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::net::SizeHeaderTcpSocketChannel;
using qk::net::SocketEventSelector;
using namespace qk::test;

constexpr int TUNNEL_LIMIT = 10485760;

std::string le32(int32_t value) {
    uint32_t n = static_cast<uint32_t>(value);
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return out;
}

std::string frame(const std::string& payload) {
    return le32(static_cast<int32_t>(payload.size() + 4)) + payload;
}

// Holds one channel with its raw peer and records what the hooks report. Tests call open
// themselves because some need other limits.
struct SizeHeaderTcpSocketChannelTest : ::testing::Test {
    // Calling it again replaces peer and channel but keeps packets and closes, so a loop has to
    // reset those itself.
    void open(int limit = TUNNEL_LIMIT, int keep = 10240) {
        SocketPair pair = connectedPair();
        ASSERT_TRUE(pair.ours.isValid());
        peer = std::move(pair.peer);
        channel = std::make_unique<SizeHeaderTcpSocketChannel>(&pair.ours, &selector, limit, keep);
        ASSERT_TRUE(channel->isOpen());
        channel->onPacket = [this](Binary& p) {
            packets.emplace_back(p.data(), static_cast<size_t>(p.length()));
        };
        channel->onClose = [this] { ++closes; };
    }
    // Hands bytes to the framing as if the base channel had read them.
    void feed(const std::string& bytes) {
        Binary chunk = toCoreBinary(bytes);
        channel->onRecv(chunk);
    }

    // Declared before channel so that it is destroyed after it: the channel was given a pointer to
    // this selector.
    SocketEventSelector selector{0};
    std::unique_ptr<SizeHeaderTcpSocketChannel> channel;
    Fd peer;
    std::vector<std::string> packets;
    int closes = 0;
};

TEST_F(SizeHeaderTcpSocketChannelTest, DeliversTheExampleFrameFromTheWire) {
    open();
    EXPECT_EQ(SizeHeaderTcpSocketChannel::RECV_CREDIT, channel->recvLength());
    rawSendAll(peer.get(), std::string("\x09\x00\x00\x00\x61\x62\x63\x64\x65", 9));
    ASSERT_TRUE(runUntil(selector, [&] { return !packets.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"abcde"}, packets);
    // Every byte read is granted again.
    EXPECT_EQ(SizeHeaderTcpSocketChannel::RECV_CREDIT, channel->recvLength());
}

TEST_F(SizeHeaderTcpSocketChannelTest, EverySplitDeliversTheSameFramesOnce) {
    open();
    std::string stream = frame("first") + frame("") + frame(std::string(300, 'm')) + frame("z");
    // The empty frame is left out on purpose: the channel consumes it without calling onPacket.
    std::vector<std::string> expected = {"first", std::string(300, 'm'), "z"};
    // Cuts at 0 and at stream.size() make one of the two feeds empty. The channel is kept between
    // rounds, so bytes left over from one would spoil the next.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        packets.clear();
        feed(stream.substr(0, cut));
        feed(stream.substr(cut));
        ASSERT_EQ(expected, packets) << "cut at " << cut;
    }
    packets.clear();
    for (char c : stream) {
        feed(std::string(1, c));
    }
    EXPECT_EQ(expected, packets);
    EXPECT_EQ(SizeHeaderTcpSocketChannel::STATE_OPEN, channel->state());
    EXPECT_EQ(0, closes);
}

TEST_F(SizeHeaderTcpSocketChannelTest, ASingleByteFrameIsDeliveredAfterItsLastByte) {
    open();
    std::string f = frame("late");
    // Stops one byte short: the first 7 of the frame's 8 bytes must deliver nothing.
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        feed(f.substr(i, 1));
        ASSERT_TRUE(packets.empty()) << i;
    }
    feed(f.substr(f.size() - 1));
    EXPECT_EQ(std::vector<std::string>{"late"}, packets);
}

TEST_F(SizeHeaderTcpSocketChannelTest, AnEmptyFrameIsConsumedSilently) {
    open();
    feed(std::string("\x04\x00\x00\x00", 4) + frame("after"));
    EXPECT_EQ(std::vector<std::string>{"after"}, packets);
}

TEST_F(SizeHeaderTcpSocketChannelTest, AHeaderBelowFourAbortsAfterTheGoodFrames) {
    for (int32_t bad : {3, 0, -1, -2147483647 - 1}) {
        packets.clear();
        closes = 0;
        open();
        // Good frame, bad header and a further frame arrive in one read, so delivery has to stop
        // in the middle of it.
        feed(frame("good") + le32(bad) + frame("never"));
        EXPECT_EQ(std::vector<std::string>{"good"}, packets) << bad;
        EXPECT_EQ(SizeHeaderTcpSocketChannel::STATE_ABORTED, channel->state()) << bad;
        // The state has already changed within feed, but the selector is run before onClose is
        // expected.
        ASSERT_TRUE(runUntil(selector, [&] { return closes > 0; })) << bad;
        EXPECT_EQ(1, closes);
        EXPECT_FALSE(channel->isOpen());
    }
}

TEST_F(SizeHeaderTcpSocketChannelTest, AFrameUpToTheLimitIsHeldAndOneAboveItAbortsAtOnce) {
    // The limit counts the whole frame, header included. A header announcing
    // more can never complete: the stream is broken as soon as it is read,
    // rather than swallowing every later frame.
    for (int extra : {-1, 0, 1}) {
        SCOPED_TRACE(extra);
        closes = 0;
        packets.clear();
        open();
        // Gives 10485759, 10485760 and 10485761; only the last is over the limit.
        int size = TUNNEL_LIMIT + extra;
        feed(frame("before") + le32(size));
        EXPECT_EQ(std::vector<std::string>{"before"}, packets);
        if (extra > 0) {
            EXPECT_EQ(SizeHeaderTcpSocketChannel::STATE_ABORTED, channel->state());
            selector.run(0);
            EXPECT_EQ(1, closes);
            continue;
        }
        std::string filler(1 << 20, 'f');
        int rest = size - 4;
        while (rest > 0) {
            int n = rest < static_cast<int>(filler.size()) ? rest : static_cast<int>(filler.size());
            EXPECT_EQ(SizeHeaderTcpSocketChannel::STATE_OPEN, channel->state());
            // At the limit, 10485756 payload bytes are fed as nine pieces of 1048576 and one of
            // 1048572. The last piece also carries the next frame, so the end of a held frame and
            // a new header meet in one read.
            feed(filler.substr(0, static_cast<size_t>(n)) + (n == rest ? frame("after") : std::string()));
            rest -= n;
        }
        ASSERT_EQ(3u, packets.size());
        EXPECT_EQ(static_cast<size_t>(size - 4), packets[1].size());
        EXPECT_EQ("after", packets[2]);
        EXPECT_EQ(SizeHeaderTcpSocketChannel::STATE_OPEN, channel->state());
        EXPECT_EQ(0, closes);
    }
}

TEST_F(SizeHeaderTcpSocketChannelTest, AHugeHeaderFromThePeerBreaksTheStreamAtOnce) {
    open();
    rawSendAll(peer.get(), frame("first") + le32(0x7FFFFFFF) + frame("never"));
    ASSERT_TRUE(runUntil(selector, [&] { return closes > 0; }));
    EXPECT_EQ(std::vector<std::string>{"first"}, packets);
    EXPECT_EQ(1, closes);
}

TEST_F(SizeHeaderTcpSocketChannelTest, PayloadsCanBeTakenWhereTheyLie) {
    // With a limit of 64, the 60-byte payload below makes a frame of exactly the limit.
    open(64, 16);
    std::vector<std::string> seen;
    channel->onPacketData = [&](const char* data, int length) {
        seen.emplace_back(data, static_cast<size_t>(length));
    };
    std::string stream = frame("one") + frame("") + frame(std::string(60, 's')) + frame("three");
    // Every split of the stream into two reads delivers the same payloads.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        seen.clear();
        feed(stream.substr(0, cut));
        feed(stream.substr(cut));
        EXPECT_EQ((std::vector<std::string>{"one", std::string(60, 's'), "three"}), seen) << cut;
    }
    // With onPacketData set, payloads go there and onPacket is not called.
    EXPECT_TRUE(packets.empty());
}

TEST_F(SizeHeaderTcpSocketChannelTest, PayloadsStayWhereTheyLieUntilTheirReadIsHandedOver) {
    open(64, 16);
    // A frame completed from the held bytes of an earlier read, then frames
    // of the read itself, then the start of the next one: an owner that
    // writes the payloads out once per read finds all of them intact.
    std::string stream = frame("one") + frame(std::string(40, 'h')) + frame("two") +
                         frame(std::string(30, 't')) + frame("end");
    std::vector<std::pair<const char*, std::string>> lying;
    std::vector<std::string> intact;
    int broken = 0;
    channel->onPacketData = [&](const char* data, int length) {
        lying.emplace_back(data, std::string(data, static_cast<size_t>(length)));
    };
    channel->onPacketsRead = [&] {
        for (const auto& payload : lying) {
            if (std::string(payload.first, payload.second.size()) == payload.second) {
                intact.push_back(payload.second);
            } else {
                ++broken;
            }
        }
        lying.clear();
    };
    const std::vector<std::string> expected = {"one", std::string(40, 'h'), "two", std::string(30, 't'),
                                               "end"};
    for (size_t first = 0; first <= stream.size(); ++first) {
        for (size_t second = first; second <= stream.size(); second += 3) {
            intact.clear();
            feed(stream.substr(0, first));
            feed(stream.substr(first, second - first));
            feed(stream.substr(second));
            ASSERT_EQ(expected, intact) << first << " " << second;
        }
    }
    EXPECT_EQ(broken, 0);
}

TEST_F(SizeHeaderTcpSocketChannelTest, SendPacketQueuesHeaderAndPayload) {
    open();
    ASSERT_TRUE(channel->sendPacket(toCoreBinary("abcde")));
    // Four header bytes plus five of payload, all still queued because the selector has not run
    // since.
    EXPECT_EQ(9, channel->unsentBytes());
    ASSERT_TRUE(channel->sendPacket(Binary()));
    std::string got;
    ASSERT_TRUE(runUntil(selector, [&] {
        // Asks for no more than is missing of the 13 bytes: 9 for the first frame and 4 for the
        // empty one, which is sent even though this channel would swallow it on receipt.
        got += rawRead(peer.get(), 13 - got.size(), 0);
        return got.size() >= 13;
    }));
    EXPECT_EQ(std::string("\x09\x00\x00\x00"
                          "abcde"
                          "\x04\x00\x00\x00",
                          13),
              got);
    channel->closeAfterSend();
    EXPECT_FALSE(channel->sendPacket(toCoreBinary("x")));
}

TEST_F(SizeHeaderTcpSocketChannelTest, LargeFramesAndManySmallOnesCrossTheWire) {
    open();
    std::string big(3 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        // The pattern repeats every 256 bytes, so lost or moved bytes show unless the shift is a
        // multiple of that.
        big[i] = static_cast<char>(i * 7 + 3);
    }
    std::string stream = frame(big);
    for (int i = 0; i < 1000; ++i) {
        stream += frame(std::to_string(i));
    }
    // Sending has its own thread while this one drains the channel, as more than 3 MiB may not fit
    // in the kernel's socket buffers.
    std::thread writer([&] { rawSendAll(peer.get(), stream); });
    ASSERT_TRUE(runUntil(
        selector, [&] { return packets.size() >= 1001; }, 10000));
    writer.join();
    ASSERT_EQ(1001u, packets.size());
    EXPECT_TRUE(packets[0] == big);
    // The big frame is at index 0, so number n is at n + 1.
    EXPECT_EQ("999", packets[1000]);
}

TEST_F(SizeHeaderTcpSocketChannelTest, AChannelMayBeDeletedInsideOnPacket) {
    open();
    channel->onPacket = [this](Binary& p) {
        packets.emplace_back(p.data(), static_cast<size_t>(p.length()));
        // Destroys the channel together with the onPacket function that is running, so the payload
        // is stored first and nothing captured is used afterwards.
        channel.reset();
    };
    ASSERT_TRUE(rawSendAll(peer.get(), frame("first") + frame("second") + frame("third")));
    ASSERT_TRUE(runUntil(selector, [&] { return channel == nullptr; }));
    EXPECT_EQ(std::vector<std::string>{"first"}, packets);
    EXPECT_TRUE(selector.handles().isEmpty());
    // Keeps the selector turning, so that a late use of the deleted channel has a chance to show.
    runFor(selector, 10);
}

TEST_F(SizeHeaderTcpSocketChannelTest, NotOpenSendsNothing) {
    SocketEventSelector selector(0);
    SizeHeaderTcpSocketChannel channel(nullptr, &selector, 100, 10);
    EXPECT_FALSE(channel.sendPacket(Binary("x")));
    EXPECT_EQ(0, channel.recvLength());
}

} // namespace
