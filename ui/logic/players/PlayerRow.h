#pragma once

#include "core/String.h"
#include "webtask/model/Player.h"

namespace webtask {
class IpLib;
}

// One row of the players table, as plain texts. A pure value; any thread.
struct PlayerRow {
    // The columns "名字", "状态", "IP", "位置", "历史在线".
    static constexpr int COLUMNS = 5;

    qk::core::String name;
    // "在线" or empty.
    qk::core::String status;
    qk::core::String ip;
    qk::core::String location;
    qk::core::String playTime;
    // The play-time cell's tooltip: the last login and logout.
    qk::core::String playTimeTip;

    static PlayerRow of(const webtask::Player& player, const webtask::IpLib& ipLib);
    // The location of an address as the players page shows it: the table's
    // for a dotted IPv4 address, none for any other text (IPv6, a local
    // connection), which the table would answer with a neighbour's.
    static qk::core::String locationOf(const qk::core::String& address, const webtask::IpLib& ipLib);
    const qk::core::String& column(int index) const;
};
