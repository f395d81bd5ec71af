#include "ui/logic/tunnel/TunnelDelays.h"

#include "core/Integer.h"
#include "webtask/service/DelayDetector.h"

using qk::core::Array;
using qk::core::String;
using webtask::TunnelServer;

namespace {

String hostPort(const String& host, int port) {
    return host + u":" + qk::core::Integer(port).toString();
}

} // namespace

Array<String> TunnelDelays::serverAddresses(const Array<TunnelServer>& servers) {
    Array<String> out;
    for (int i = 0; i < servers.count(); ++i) {
        out.append(hostPort(servers[i].connect_host, servers[i].connect_port));
    }
    return out;
}

Array<String> TunnelDelays::publicAddresses(const Array<TunnelServer>& servers) {
    Array<String> out;
    for (int i = 0; i < servers.count(); ++i) {
        out.append(hostPort(servers[i].domain, servers[i].connect_port));
    }
    return out;
}

String TunnelDelays::cellText(int delay) {
    if (delay == webtask::DelayDetector::UNRESOLVED) {
        return String(u"解析失败");
    }
    if (delay < 0) {
        return String(u"连接失败");
    }
    return qk::core::Integer(delay).toString() + u"ms";
}

int TunnelDelays::fastestRow(const Array<int>& delays) {
    int fastest = -1;
    for (int i = 0; i < delays.count(); ++i) {
        if (delays[i] >= 0 && (fastest < 0 || delays[i] < delays[fastest])) {
            fastest = i;
        }
    }
    return fastest;
}

String TunnelDelays::fastestText(int delay) {
    return qk::core::Integer(delay).toString() + u"ms (最快)";
}
