#pragma once

#include "core/Array.h"
#include "core/HashMap.h"

namespace webtask {

// What the TCP and the UDP relay managers do alike with their table of owned
// channels: delete one, delete all, and the sweep of the finished ones.
// Task thread only; never from inside a channel's own hook.
struct RelayChannelTable {
    // Deletes the channel under key and its entry; nothing for an unknown key.
    template <typename Channel>
    static void remove(qk::core::HashMap<long long, Channel*>& channels, long long key) {
        auto it = channels.find(key);
        if (it == channels.end()) {
            return;
        }
        Channel* channel = it->second;
        channels.erase(it);
        delete channel;
    }

    // Deletes every channel. The table is emptied first, so a channel's end
    // report never sees a half-deleted table.
    template <typename Channel> static void clear(qk::core::HashMap<long long, Channel*>& channels) {
        qk::core::HashMap<long long, Channel*> taken;
        taken.swap(channels);
        for (auto& entry : taken) {
            delete entry.second;
        }
    }

    // Deletes every channel whose isAlive() is false (keys collected first).
    template <typename Channel> static void sweep(qk::core::HashMap<long long, Channel*>& channels) {
        qk::core::Array<long long> finished;
        for (auto& entry : channels) {
            if (!entry.second->isAlive()) {
                finished.append(entry.first);
            }
        }
        for (long long key : finished) {
            remove(channels, key);
        }
    }
};

} // namespace webtask
