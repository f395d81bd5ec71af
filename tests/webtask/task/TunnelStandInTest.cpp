// The stand-in tunnel server run on its own ("serve"), the way the README has
// people try the forward program by hand: the stand-in, the forward program
// and a local echo server, with a plain client on the stand-in's public port.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/net/RawPeer.h"
#include "tests/support/TestSupport.h"
#include "tests/webtask/support/InteractiveProgram.h"
#include "tests/webtask/support/ServingTunnelStandIn.h"
#include "tests/webtask/support/StandInServer.h"

namespace {

using qk::test::InteractiveProgram;

constexpr char KEY[] = "try-key";

class TunnelStandInTest : public ::testing::Test {
protected:
    TunnelStandInTest() : m_standIn(KEY) {}

    void SetUp() override {
        ASSERT_GT(m_standIn.tunnelPort(), 0) << m_standIn.output() << m_standIn.errors();
        ASSERT_GT(m_standIn.publicPort(), 0) << m_standIn.output() << m_standIn.errors();
    }

    // Whether the stand-in has printed the text before a hang's time.
    bool standInSays(const std::string& text) { return m_standIn.says(text); }

    // Starts the forward program for the stand-in's tunnel port; true once the
    // stand-in has printed the line.
    bool startForward(const std::string& key, int localPort, const std::string& standInLine) {
        m_forward.emplace(qk::test::binaryDir() + "/webtask/tools/qk_forward_cli",
                          std::vector<std::string>{"127.0.0.1:" + std::to_string(m_standIn.tunnelPort()), key,
                                                   std::to_string(localPort)});
        return standInSays(standInLine);
    }

    qk::test::Fd connectPublic() {
        return qk::test::rawConnect(static_cast<uint16_t>(m_standIn.publicPort()));
    }

    // Everything that comes back on the connection within the limit, up to
    // size bytes.
    static std::string readUpTo(int fd, size_t size, int ms) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < size && std::chrono::steady_clock::now() < deadline) {
            int result = 1;
            out += qk::test::rawRead(fd, size - out.size(), 100, &result);
            if (result <= 0) {
                break;
            }
        }
        return out;
    }

    qk::test::ServingTunnelStandIn m_standIn;
    std::optional<InteractiveProgram> m_forward; // goes before the stand-in
};

TEST_F(TunnelStandInTest, RelaysAPublicConnectionBothWaysAndEndsItOnBothSides) {
    qk::test::LocalTcpPeer game;
    ASSERT_TRUE(startForward(KEY, game.port(), "bind accepted")) << m_standIn.output();

    qk::test::Fd client = connectPublic();
    ASSERT_TRUE(client.valid());
    // Several times the first window each way, so the credit has to come back.
    const std::string payload = qk::test::patternBytes(1 << 20, 7);
    bool sent = false;
    std::thread writer([&] { sent = qk::test::rawSendAll(client.get(), payload); });
    std::string echoed = readUpTo(client.get(), payload.size(), qk::test::HANG_MS);
    writer.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(echoed.size(), payload.size());
    EXPECT_TRUE(echoed == payload);
    EXPECT_TRUE(standInSays("channel 1 connected to the local server"));

    // The public client leaving ends the game server's connection too.
    client.reset();
    EXPECT_TRUE(qk::test::waitFor([&] { return game.closedByPeer() == 1; })) << m_standIn.output();
    EXPECT_TRUE(standInSays("channel 1 closed by the public side (1048576 bytes in, 1048576 bytes out)"))
        << m_standIn.output();
    m_forward->signal(SIGINT);
    EXPECT_EQ(m_forward->wait(qk::test::HANG_MS), 0);
    EXPECT_TRUE(standInSays("forward unbind")) << m_standIn.output();
}

TEST_F(TunnelStandInTest, TheGameServerClosingEndsThePublicConnection) {
    qk::test::LocalTcpPeer game;
    ASSERT_TRUE(startForward(KEY, game.port(), "bind accepted")) << m_standIn.output();
    qk::test::Fd client = connectPublic();
    ASSERT_TRUE(client.valid());
    ASSERT_TRUE(qk::test::waitFor([&] { return game.accepted() == 1; }));
    game.sendToFirst("welcome");
    EXPECT_EQ(readUpTo(client.get(), 7, qk::test::HANG_MS), "welcome");
    game.closeAll();
    int result = 1;
    EXPECT_EQ(qk::test::rawRead(client.get(), 1, qk::test::HANG_MS, &result), "");
    EXPECT_EQ(result, 0); // an orderly end, not a reset
    EXPECT_TRUE(standInSays("channel 1 closed by the local server")) << m_standIn.output();
}

TEST_F(TunnelStandInTest, PublicConnectionsWithoutAWorkingForwardAreClosedAtOnce) {
    struct Case {
        const char* label;
        std::string key;
        int localPort;
        const char* standInLine; // what the stand-in says about the forward or the channel
    };
    const Case cases[] = {
        {"no forward bound yet", "", 0, "refused: no forward is bound"},
        {"another key", "other-key", qk::test::refusedPort(), "bind refused: not the key given with --key"},
        {"local server not listening", KEY, qk::test::refusedPort(),
         "refused: the local server did not accept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.key.empty()) {
            ASSERT_TRUE(startForward(c.key, c.localPort, c.key == KEY ? "bind accepted" : c.standInLine))
                << m_standIn.output();
        }
        qk::test::Fd client = connectPublic();
        ASSERT_TRUE(client.valid());
        int result = 1;
        EXPECT_EQ(qk::test::rawRead(client.get(), 1, qk::test::HANG_MS, &result), "");
        EXPECT_LE(result, 0);
        EXPECT_TRUE(standInSays(c.standInLine)) << m_standIn.output();
    }
}

} // namespace
