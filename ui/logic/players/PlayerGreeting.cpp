#include "ui/logic/players/PlayerGreeting.h"

#include "ui/logic/common/FormatDuration.h"
#include "ui/logic/players/PlayerRow.h"
#include "webtask/util/IpLib.h"

using qk::core::String;
using qk::core::Strings;

String PlayerGreeting::welcome(const String& name) {
    return u"- 欢迎您, " + name + u"!";
}

Strings PlayerGreeting::lastSession(const webtask::Player& before, const webtask::IpLib& ipLib) {
    const String ip = before.address();
    Strings lines;
    lines.append(String(u"- 上次登录提示"));
    lines.append(u"- 进入: " + before.login_time.toString());
    lines.append(u"- 退出: " + before.logout_time.toString());
    lines.append(u"- 时长: " + formatDuration(before.logout_time.seconds() - before.login_time.seconds()));
    lines.append(u"- 累计: " + formatDuration(before.online_time));
    lines.append(u"- 地址: " + ip);
    lines.append(u"- 位置: " + PlayerRow::locationOf(ip, ipLib));
    return lines;
}
