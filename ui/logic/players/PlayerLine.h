#pragma once

#include "core/String.h"

// What one line of the game server's console says about a player: a join
// (the login line with the player's address), a leave, or nothing.
//
// The recognised forms, after the first "]: " of the line (so the time and
// thread prefix, a fork's "[12:00:00 INFO]: " and a modded server's logger
// name "[minecraft/PlayerList]: " all pass):
//   NAME[/ADDRESS:PORT] logged in with entity id ...   (the world name a
//                                                        fork adds comes later)
//   NAME[/[IPV6]:PORT] logged in ...                   (Java 14 and later)
//   NAME[local:E:1234abcd] logged in ...               (a local connection)
//   NAME lost connection: REASON
// Plain, case-sensitive substring tests. A pure value; any thread.
struct PlayerLine {
    enum class Kind { NONE, JOIN, LEAVE };

    Kind kind = Kind::NONE;
    qk::core::String name;
    // Join only: the address as printed, without its leading "/"
    // ("1.2.3.4:5678", "[::1]:5678", "local:E:1234abcd").
    qk::core::String address;

    static PlayerLine parse(const qk::core::String& line);

    // Whether a name can be a real player's. The name is the player's own
    // choice and reaches commands, files and the table: one with a control
    // unit could split a command, one that begins with "@" is a target
    // selector of the server ("@a": everyone), and one with a blank or "<"
    // is a chat line that imitates a join (real names hold none of these).
    // The empty name is no name either. Such lines are logged and nothing
    // else.
    static bool isPlausibleName(const qk::core::String& name);

    // The host part of an address as printed: the text in the brackets of
    // "[IPV6]:PORT", the text before the last ":" of an unbracketed address
    // with several (Java 8 prints IPv6 so), else the text before the first
    // ":" (all of it without one; "local" for a local connection).
    static qk::core::String hostOf(const qk::core::String& address);
};
