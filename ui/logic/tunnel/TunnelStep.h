#pragma once

#include <functional>

#include "core/String.h"

// The tunnel page's one-second step without widgets: from the login, the
// switch, the forward, the line and the game server, whether the forward
// stops or starts and what the status line says. The forward runs exactly
// while the tunnel is switched on, the account is logged in, a line exists
// and the game server listens on a port.
class TunnelStep {
public:
    struct State {
        bool loggedIn = false;
        bool enabled = false;
        bool forwardRunning = false;
        bool hasLine = false;
        bool serverRunning = false;
        // The forward's last ping time; -1 before the first.
        int delay = -1;
        // The status line as it reads now.
        qk::core::String status;
        // The game server's port, -1 while it has none; asked only when a
        // forward would start, since the question may run netstat.
        std::function<int()> port;
    };

    enum class Action {
        NONE,
        STOP,
        // Start the forward to port, after the console notices.
        START,
    };

    struct Decision {
        Action action = Action::NONE;
        // The status line's new text; unchanged when setStatus is false.
        bool setStatus = false;
        qk::core::String status;
        // For START.
        int port = -1;
    };

    static constexpr char16_t OFF[] = u"未开启";
    static constexpr char16_t NO_LINE[] = u"未选择线路";
    static constexpr char16_t NO_SERVER[] = u"请先启动游戏服务";
    static constexpr char16_t NO_PORT[] = u"等待游戏服务打开端口...";
    static constexpr char16_t CONNECTING[] = u"正在连接...";
    static constexpr char16_t STARTED[] = u"就绪";
    static constexpr char16_t START_FAILED[] = u"打开隧道失败";

    static Decision decide(const State& state);
    // The status of a running forward: its delay followed by "ms", or
    // CONNECTING before the first.
    static qk::core::String delayText(int delay);
};
