#include "webtask/service/NetstatParser.h"

#include "core/Strings.h"

namespace webtask {

using qk::core::String;

int NetstatParser::findListenPort(const String& table, int pid) {
    return findListenPort(table, pid, -1);
}

int NetstatParser::findListenPort(const String& table, int pid, int preferredPort) {
    int first = -1;
    const qk::core::Strings lines(table, u"\n");
    for (String line : lines) {
        line.trim();
        if (line.substringAfterLast(u' ').toInt() != pid) {
            continue;
        }
        while (line.indexOf(u"  ") >= 0) {
            line.replaceAll(u"  ", u" ");
        }
        const String protocol = line.substringBefore(u' ');
        const String state = line.substringBeforeLast(u' ').substringAfterLast(u' ');
        if (protocol != u"TCP" || state != u"LISTENING") {
            continue;
        }
        const String local = line.substringAfter(u' ').substringBefore(u' ');
        const int port = local.substringAfterLast(u':').toInt();
        if (port == preferredPort || preferredPort < 0) {
            return port;
        }
        if (first < 0) {
            first = port;
        }
    }
    return first;
}

} // namespace webtask
