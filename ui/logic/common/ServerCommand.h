#pragma once

#include "core/String.h"

// The console commands the program builds from outside text (player names,
// table texts). The launcher ends every command with CR LF, so a line break
// inside one would make it two commands: a name holding "\r" could smuggle
// an "op" after the "tell". And a name that begins with "@" is a target
// selector to the server ("kick @a" kicks everyone). Each builder therefore
// gives the empty text, meaning "send nothing", when an argument holds a
// control unit or the name begins with "@". Any thread.
class ServerCommand {
public:
    // No unit below 0x20 and no 0x7F.
    static bool isSafeArgument(const qk::core::String& text);
    // A safe argument that names one player: no target selector.
    static bool isSafeName(const qk::core::String& name);
    // "tell " + name + " " + message.
    static qk::core::String tell(const qk::core::String& name, const qk::core::String& message);
    // "kick " + name.
    static qk::core::String kick(const qk::core::String& name);
};
