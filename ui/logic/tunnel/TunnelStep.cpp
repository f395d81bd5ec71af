#include "ui/logic/tunnel/TunnelStep.h"

#include "core/Integer.h"

using qk::core::String;

namespace {

TunnelStep::Decision decision(TunnelStep::Action action, const String& status) {
    TunnelStep::Decision out;
    out.action = action;
    out.setStatus = true;
    out.status = status;
    return out;
}

} // namespace

TunnelStep::Decision TunnelStep::decide(const State& state) {
    if (!state.loggedIn) {
        // Logged out the page shows no status; the logout itself stopped the
        // forward.
        return Decision();
    }
    if (!state.enabled) {
        Decision out;
        out.action = state.forwardRunning ? Action::STOP : Action::NONE;
        // The only text compared before it is set.
        out.setStatus = state.status != String(OFF);
        out.status = String(OFF);
        return out;
    }
    if (state.forwardRunning) {
        if (!state.serverRunning) {
            // The last text stays this once; the next step says why.
            Decision out;
            out.action = Action::STOP;
            return out;
        }
        return decision(Action::NONE, delayText(state.delay));
    }
    if (!state.hasLine) {
        return decision(Action::STOP, String(NO_LINE));
    }
    if (!state.serverRunning) {
        return decision(Action::NONE, String(NO_SERVER));
    }
    const int port = state.port ? state.port() : -1;
    if (port < 0) {
        return decision(Action::NONE, String(NO_PORT));
    }
    Decision out;
    out.action = Action::START;
    out.port = port;
    return out;
}

String TunnelStep::delayText(int delay) {
    if (delay < 0) {
        return String(CONNECTING);
    }
    return qk::core::Integer(delay).toString() + u"ms";
}
