#include "ui/logic/players/PlayerLine.h"

#include "ui/logic/common/ServerCommand.h"

using qk::core::String;

PlayerLine PlayerLine::parse(const String& line) {
    PlayerLine out;
    const String marker(u"]: ");
    if (line.indexOf(marker) < 0) {
        return out;
    }
    const String rest = line.substringAfter(marker);
    // The address's closing bracket is the one right before " logged in ",
    // so the brackets of an IPv6 address inside it do not cut it short.
    const int loggedIn = rest.indexOf(String(u"] logged in "));
    if (loggedIn >= 0) {
        const String head = rest.left(loggedIn);
        // A network address opens with "[/"; only a local connection's has no
        // "/", and its bracket is the last one. A name may hold "[" (offline
        // servers allow it), so the first "[" alone would cut it short.
        int open = head.indexOf(String(u"[/"));
        if (open < 0) {
            open = head.lastIndexOf(u'[');
        }
        out.kind = Kind::JOIN;
        out.name = open < 0 ? head : head.left(open);
        out.address = open < 0 ? String() : head.substring(open + 1, head.length() - open - 1);
        if (!out.address.isEmpty() && out.address[0] == u'/') {
            out.address.erase(0, 1);
        }
        return out;
    }
    const String lost(u" lost connection");
    if (rest.indexOf(lost) >= 0) {
        out.kind = Kind::LEAVE;
        out.name = rest.substringBefore(lost);
    }
    return out;
}

bool PlayerLine::isPlausibleName(const String& name) {
    // Control units and a leading "@" are what no command may carry.
    if (name.isEmpty() || !ServerCommand::isSafeName(name)) {
        return false;
    }
    for (int i = 0; i < name.length(); ++i) {
        if (name[i] == u' ' || name[i] == u'<') {
            return false;
        }
    }
    return true;
}

String PlayerLine::hostOf(const String& address) {
    if (!address.isEmpty() && address[0] == u'[') {
        const int close = address.indexOf(u']');
        return close < 0 ? address.substring(1, address.length() - 1) : address.substring(1, close - 1);
    }
    const int first = address.indexOf(u':');
    if (address.left(first + 1) == String(u"local:")) {
        return address.left(first);
    }
    if (first >= 0 && address.lastIndexOf(u':') != first) {
        return address.substringBeforeLast(u':');
    }
    return address.substringBefore(u':');
}
