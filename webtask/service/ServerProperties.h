#pragma once

#include "core/Binary.h"
#include "core/String.h"

namespace webtask {

// The game server's own settings file, server.properties in the folder it
// runs in, as far as the program reads it: the game port. Plain functions;
// any thread may call.
class ServerProperties {
public:
    static constexpr char16_t FILE_NAME[] = u"server.properties";
    // What a game server listens on when its settings name no port.
    static constexpr int DEFAULT_PORT = 25565;

    // "server-port" of folder/server.properties (the current folder's for an
    // empty folder); DEFAULT_PORT when the file
    // or the key is missing or its value is no port.
    static int gamePort(const qk::core::String& folder);
    // The same from the file's bytes: Java properties lines ("key=value",
    // "key: value" or "key value"; "#" and "!" begin comments), the last
    // line of a key counting.
    static int gamePortOf(const qk::core::Binary& text);
};

} // namespace webtask
