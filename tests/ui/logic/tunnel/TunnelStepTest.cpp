/*
 * Tests the decision about a tunnel forward as a function of a state record: the result names an
 * action, says whether the status text changes, and carries the port for a start. Nothing is
 * started or stopped here, so a case is just a row of inputs and expected outputs. The second test
 * covers the line record that supplies the two addresses, one for players and one for the tunnel.
 */
#include "ui/logic/tunnel/TunnelStep.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"
#include "ui/logic/tunnel/ForwardLine.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;
using Action = TunnelStep::Action;

// The step in every state that matters, and whether it asked for the game
// server's port (only while a forward would start).
TEST(TunnelStepTest, TheForwardRunsExactlyWhileEverythingIsThere) {
    // The fields up to status go into the state, and the rest are expected results. newStatus is
    // compared just when setStatus is true, so its empty text elsewhere means "not checked".
    struct Case {
        const char* what;
        bool loggedIn;
        bool enabled;
        bool running;
        bool line;
        bool server;
        int port;
        int delay;
        const char* status;
        Action action;
        bool setStatus;
        const char* newStatus;
        bool portAsked;
    };
    // The rows show which condition wins. Logged out comes first and does nothing, even with a
    // forward running. Switched off comes next, then a running forward, which stops when the game
    // server is gone. Without a forward, a missing line is reported before a missing game server,
    // as "no line, again" has neither. Last comes the port: -1 waits, while 0 is taken as a port
    // and starts.
    const std::vector<Case> cases = {
        {"logged out, all there", false, true, true, true, true, 25565, 20, "15ms", Action::NONE, false, "",
         false},
        {"logged out, nothing there", false, false, false, false, false, -1, -1, "未连接", Action::NONE,
         false, "", false},
        {"switched off while running", true, false, true, true, true, 25565, 20, "20ms", Action::STOP, true,
         "未开启", false},
        {"switched off, said so already", true, false, false, true, true, 25565, -1, "未开启", Action::NONE,
         false, "", false},
        {"switched off, first time", true, false, false, false, false, -1, -1, "未连接", Action::NONE, true,
         "未开启", false},
        {"server stopped under the forward", true, true, true, true, false, -1, 33, "33ms", Action::STOP,
         false, "", false},
        {"running, no ping yet", true, true, true, true, true, 25565, -1, "就绪", Action::NONE, true,
         "正在连接...", false},
        {"running, pinged", true, true, true, true, true, 25565, 42, "正在连接...", Action::NONE, true,
         "42ms", false},
        {"running, a zero ping", true, true, true, true, true, 25565, 0, "42ms", Action::NONE, true, "0ms",
         false},
        {"no line", true, true, false, false, true, 25565, -1, "未连接", Action::STOP, true, "未选择线路",
         false},
        {"no line, again", true, true, false, false, false, -1, -1, "未选择线路", Action::STOP, true,
         "未选择线路", false},
        {"no game server", true, true, false, true, false, -1, -1, "33ms", Action::NONE, true,
         "请先启动游戏服务", false},
        {"no port yet", true, true, false, true, true, -1, -1, "请先启动游戏服务", Action::NONE, true,
         "等待游戏服务打开端口...", true},
        {"the port is there", true, true, false, true, true, 25565, -1, "等待游戏服务打开端口...",
         Action::START, false, "", true},
        {"port 0", true, true, false, true, true, 0, -1, "打开隧道失败", Action::START, false, "", true},
    };
    for (const Case& c : cases) {
        int asked = 0;
        TunnelStep::State state;
        state.loggedIn = c.loggedIn;
        state.enabled = c.enabled;
        state.forwardRunning = c.running;
        state.hasLine = c.line;
        state.serverRunning = c.server;
        state.delay = c.delay;
        state.status = toCoreString(c.status);
        // The port is handed over as a function so that the lookup can be skipped. Both captured
        // references live until the end of this pass, longer than the call to decide.
        state.port = [&asked, &c] {
            ++asked;
            return c.port;
        };
        const TunnelStep::Decision decision = TunnelStep::decide(state);
        EXPECT_EQ(decision.action, c.action) << c.what;
        EXPECT_EQ(decision.setStatus, c.setStatus) << c.what;
        if (c.setStatus) {
            EXPECT_EQ(toUtf8(decision.status), c.newStatus) << c.what;
        }
        // Exactly one lookup is allowed where a port is needed: a second could give a different
        // answer from the one the decision was based on.
        EXPECT_EQ(asked, c.portAsked ? 1 : 0) << c.what;
        // The port matters for a start alone, so it is left unchecked for the other actions.
        if (c.action == Action::START) {
            EXPECT_EQ(decision.port, c.port) << c.what;
        }
    }
}

TEST(TunnelStepTest, TheLineGivesThePublicAddressAndTheTunnelServer) {
    const webtask::Forward none = ForwardLine::none();
    EXPECT_FALSE(ForwardLine::exists(none));
    EXPECT_EQ(none.id, -1);
    EXPECT_EQ(none.user_id, -1);
    EXPECT_EQ(none.tunnel_server_id, -1);
    EXPECT_EQ(none.tunnel_bind_port, 0);
    EXPECT_EQ(none.tunnel_connect_port, 0);
    EXPECT_TRUE(none.tunnel_key.isEmpty());
    EXPECT_EQ(none.create_time.seconds(), 0);

    // The copy keeps -1 as its user and server ids, yet it exists once its id is 0. So 0 is a
    // valid id, and the two other ids do not decide.
    webtask::Forward line = none;
    line.id = 0;
    line.tunnel_domain = u"s1.tunnel.example";
    line.tunnel_bind_port = 20001;
    line.tunnel_connect_host = u"10.1.2.3";
    line.tunnel_connect_port = 7000;
    EXPECT_TRUE(ForwardLine::exists(line));
    // Players get the public name; the tunnel goes to the server's own.
    EXPECT_EQ(toUtf8(ForwardLine::publicAddress(line)), "s1.tunnel.example:20001");
    EXPECT_EQ(toUtf8(ForwardLine::tunnelServer(line)), "10.1.2.3:7000");
}

} // namespace
