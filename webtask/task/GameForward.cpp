/*
 * Turns a server, a key and a local port into a one-entry option list for the client; stopping
 * hands it an empty list. Whether a forward runs, its delay and its connections are all read back
 * from the client's task list, so no second record of the state exists here.
 */
#include "webtask/task/GameForward.h"

#include "webtask/forward/TunnelValue.h"
#include "webtask/task/ForwardTask.h"

namespace webtask {

using qk::core::String;

GameForward::GameForward(const ForwardTimings& timings) : m_client(timings) {}

GameForward::~GameForward() {
    stop();
}

ForwardTask* GameForward::_lastTask() const {
    const qk::core::Array<ForwardTask*>& tasks = m_client.tasks();
    return tasks.isEmpty() ? nullptr : tasks[tasks.count() - 1];
}

bool GameForward::isRunning() const {
    return !m_client.tasks().isEmpty();
}

int GameForward::delay() const {
    ForwardTask* task = _lastTask();
    return task == nullptr ? -1 : task->delay();
}

bool GameForward::connections(qk::core::Array<ForwardConnection>& out) {
    ForwardTask* task = _lastTask();
    return task != nullptr && task->takeConnections(out);
}

bool GameForward::start(const String& server, const String& key, int localPort) {
    if (isRunning() || localPort < 0) {
        return false;
    }
    ForwardOption option;
    option.server = server;
    option.key = key;
    option.protocol = u"TCP";
    option.localAddress = String(u"127.0.0.1:") + TunnelValue::fromInt(localPort).toString();
    qk::core::Array<ForwardOption> options;
    options.append(option);
    m_client.applyOptions(options);
    return true;
}

void GameForward::stop() {
    m_client.applyOptions(qk::core::Array<ForwardOption>());
}

} // namespace webtask
