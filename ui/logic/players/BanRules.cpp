#include "ui/logic/players/BanRules.h"

#include "webtask/util/Paths.h"

using qk::core::String;

BanRules::BanRules(const webtask::Paths& paths)
    : BanRules(paths.BANNED_PLAYERS_FILE, paths.BANNED_IPS_FILE) {}

BanRules::BanRules(const String& playersFile, const String& ipsFile) : m_names(playersFile), m_ips(ipsFile) {}

String BanRules::kickReason(const String& name, const String& ipText) const {
    String rule;
    if (m_names.match(name, &rule)) {
        return u"该名字(" + name + u")在封禁规则(" + rule + u")中，踢出对应玩家: " + name;
    }
    if (m_ips.match(ipText, &rule)) {
        return u"该IP(" + ipText + u")在封禁规则(" + rule + u")中，踢出对应玩家: " + name;
    }
    return String();
}
