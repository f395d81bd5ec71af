#include "webtask/service/ServerProperties.h"

#include "core/File.h"
#include "core/Integer.h"
#include "core/Strings.h"

namespace webtask {

using qk::core::String;

namespace {

constexpr char16_t PORT_KEY[] = u"server-port";
constexpr int MAX_PORT = 65535;

bool _isBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\f';
}

// The port a value names; -1 for anything but 1 to 65535 in decimal.
int _port(const String& value) {
    int port = -1;
    return qk::core::Integer::parseDigits(value, &port) && port >= 1 && port <= MAX_PORT ? port : -1;
}

} // namespace

int ServerProperties::gamePort(const String& folder) {
    // No folder: the server runs in the current one.
    return gamePortOf(qk::core::File::read(folder.isEmpty() ? String(FILE_NAME) : folder + u"/" + FILE_NAME));
}

int ServerProperties::gamePortOf(const qk::core::Binary& text) {
    int port = DEFAULT_PORT;
    String all = text.toString();
    all.replace(u'\r', u'\n');
    for (String line : qk::core::Strings(all, u"\n")) {
        line.trim();
        if (line.isEmpty() || line[0] == u'#' || line[0] == u'!') {
            continue;
        }
        int end = 0;
        while (end < line.length() && line[end] != u'=' && line[end] != u':' && !_isBlank(line[end])) {
            ++end;
        }
        if (line.left(end) != PORT_KEY) {
            continue;
        }
        int at = end;
        while (at < line.length() && _isBlank(line[at])) {
            ++at;
        }
        if (at < line.length() && (line[at] == u'=' || line[at] == u':')) {
            ++at;
        }
        String value = line.substring(at, line.length());
        value.trim();
        const int named = _port(value);
        port = named > 0 ? named : DEFAULT_PORT;
    }
    return port;
}

} // namespace webtask
