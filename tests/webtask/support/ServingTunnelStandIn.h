#pragma once

// tunnel_stand_in.py in its serve mode: a tunnel server on 127.0.0.1 that
// answers bind, ping and unbind and relays every connection to its public
// port through the bound forward. The way a user tries the forward program
// by hand, and the tunnel server of the end-to-end tests.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/TestSupport.h"
#include "tests/webtask/support/InteractiveProgram.h"
#include "tests/webtask/support/StandInProcess.h"

namespace qk::test {

class ServingTunnelStandIn {
public:
    // key: the only tunnel key that may bind; empty: any key.
    explicit ServingTunnelStandIn(const std::string& key = std::string()) {
        std::vector<std::string> args = {"-u", standInScript("tunnel_stand_in.py"), "serve"};
        if (!key.empty()) {
            args.insert(args.end(), {"--key", key});
        }
        // The system interpreter when there is one: a per-user shim may not
        // be set up for the account that runs the tests.
        if (access("/usr/bin/python3", X_OK) == 0) {
            m_program.emplace("/usr/bin/python3", args);
        } else {
            args.insert(args.begin(), "python3");
            m_program.emplace("/usr/bin/env", args);
        }
        m_tunnelPort = _announcedPort("tunnel");
        m_publicPort = _announcedPort("public");
    }

    // 0 when the stand-in did not start.
    int tunnelPort() const { return m_tunnelPort; }
    int publicPort() const { return m_publicPort; }
    // Whether the stand-in has printed the text within ms; a short look
    // (LOOK_MS) at least, so that what has come is read.
    bool says(const std::string& text, int ms = HANG_MS) {
        return m_program->waitForOutput(text, ms > LOOK_MS ? ms : LOOK_MS);
    }
    static constexpr int LOOK_MS = 20;
    const std::string& output() const { return m_program->out(); }
    std::string errors() const { return m_program->err(); }

private:
    // The port on the stand-in's line "<what> 127.0.0.1:N", once the line is
    // whole.
    int _announcedPort(const std::string& what) {
        const std::string prefix = what + " 127.0.0.1:";
        int port = 0;
        waitFor([&] {
            m_program->waitForOutput(std::string(1, '\0'), 10);
            const std::string& out = m_program->out();
            const size_t at = out.find(prefix);
            if (at == std::string::npos || out.find('\n', at) == std::string::npos) {
                return false;
            }
            port = std::atoi(out.c_str() + at + prefix.size());
            return true;
        });
        return port;
    }

    std::optional<InteractiveProgram> m_program;
    int m_tunnelPort = 0;
    int m_publicPort = 0;
};

} // namespace qk::test
