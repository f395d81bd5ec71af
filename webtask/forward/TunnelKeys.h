#pragma once

#include <cstring>

#include "core/Binary.h"
#include "core/String.h"

namespace webtask {

// The keys of tunnel packages, made once on first use (the relay builds and
// reads a package per chunk of data, so the keys are not rebuilt each time).
struct TunnelKeys {
#define WEBTASK_TUNNEL_KEY(name, text)                                                                       \
    static const qk::core::String& name() {                                                                  \
        static const qk::core::String key(text);                                                             \
        return key;                                                                                          \
    }
    WEBTASK_TUNNEL_KEY(doKey, u"do")
    WEBTASK_TUNNEL_KEY(code, u"code")
    WEBTASK_TUNNEL_KEY(msg, u"msg")
    WEBTASK_TUNNEL_KEY(sleep, u"sleep")
    WEBTASK_TUNNEL_KEY(key, u"key")
    WEBTASK_TUNNEL_KEY(cid, u"cid")
    WEBTASK_TUNNEL_KEY(buffer, u"buffer")
    WEBTASK_TUNNEL_KEY(length, u"length")
    WEBTASK_TUNNEL_KEY(connected, u"connected")
    WEBTASK_TUNNEL_KEY(origAddr, u"orig_addr")
    WEBTASK_TUNNEL_KEY(toAddr, u"to_addr")
    WEBTASK_TUNNEL_KEY(agentTick, u"agent_tick")
    WEBTASK_TUNNEL_KEY(agentStamp, u"agent_stamp")
#undef WEBTASK_TUNNEL_KEY

    // Whether a value holds exactly the ASCII text (a command name).
    static bool is(const qk::core::Binary& value, const char* text) {
        return is(value.data(), value.length(), text);
    }
    // The same for bytes where they lie in a package (a key or a value).
    static bool is(const char* data, int length, const char* text) {
        size_t n = std::strlen(text);
        return static_cast<size_t>(length) == n && std::memcmp(data, text, n) == 0;
    }
};

} // namespace webtask
