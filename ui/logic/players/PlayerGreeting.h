#pragma once

#include "core/String.h"
#include "core/Strings.h"
#include "webtask/model/Player.h"

namespace webtask {
class IpLib;
}

// What the players page whispers to a joining player, as the text after
// "tell NAME ": the welcome, and for a returning player the seven lines of
// the last session. Pure functions; any thread.
class PlayerGreeting {
public:
    // "- 欢迎您, " + name + "!".
    static qk::core::String welcome(const qk::core::String& name);
    // The last session as the record held it before this join: the heading,
    // login and logout times, its length, the total play time, the address
    // and its location.
    static qk::core::Strings lastSession(const webtask::Player& before, const webtask::IpLib& ipLib);
};
