#pragma once

#include "core/String.h"
#include "ui/logic/players/BanList.h"

namespace webtask {
class Paths;
}

// Both ban lists and the decision on a joining player: banned by name first,
// else by address. Whether banning is switched on is the caller's setting.
// GUI thread.
class BanRules {
public:
    // The lists beside the program (BANNED_PLAYERS_FILE, BANNED_IPS_FILE).
    explicit BanRules(const webtask::Paths& paths);
    BanRules(const qk::core::String& playersFile, const qk::core::String& ipsFile);

    const BanList& names() const { return m_names; }
    const BanList& ips() const { return m_ips; }

    // The log line for kicking the player, or the empty text when no rule
    // matches: "该名字(NAME)在封禁规则(RULE)中，踢出对应玩家: NAME" for a name
    // rule, else "该IP(IP)在封禁规则(RULE)中，踢出对应玩家: NAME".
    qk::core::String kickReason(const qk::core::String& name, const qk::core::String& ipText) const;

private:
    BanList m_names;
    BanList m_ips;
};
