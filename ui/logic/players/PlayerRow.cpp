#include "ui/logic/players/PlayerRow.h"

#include "net/socket/IpAddress.h"
#include "ui/logic/common/FormatDuration.h"
#include "ui/logic/players/PlayerRoster.h"
#include "webtask/util/IpLib.h"

using qk::core::String;

PlayerRow PlayerRow::of(const webtask::Player& player, const webtask::IpLib& ipLib) {
    PlayerRow row;
    row.name = player.name;
    if (PlayerRoster::isOnline(player)) {
        row.status = u"在线";
    }
    row.ip = player.address();
    row.location = locationOf(row.ip, ipLib);
    row.playTime = formatDuration(player.online_time);
    row.playTimeTip =
        u"最近登录：" + player.login_time.toString() + u"\r\n最近退出：" + player.logout_time.toString();
    return row;
}

String PlayerRow::locationOf(const String& address, const webtask::IpLib& ipLib) {
    return qk::net::IpAddress::isValid(address) ? ipLib.lookup(address) : String();
}

const String& PlayerRow::column(int index) const {
    switch (index) {
    case 0:
        return name;
    case 1:
        return status;
    case 2:
        return ip;
    case 3:
        return location;
    default:
        return playTime;
    }
}
