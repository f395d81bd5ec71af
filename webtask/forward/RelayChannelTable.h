#pragma once

#include <memory>
#include <utility>

#include "core/Array.h"
#include "core/HashMap.h"

namespace webtask {

// What the TCP and the UDP relay managers do alike with their table of owned
// channels: delete one, delete all, and the sweep of the finished ones. A
// channel is always out of the table before it is deleted, so the end report
// its destructor sends never finds it there.
// Task thread only; never from inside a channel's own hook.
struct RelayChannelTable {
    template <typename Channel> using Table = qk::core::HashMap<long long, std::unique_ptr<Channel>>;

    // Deletes the channel under key and its entry; nothing for an unknown key.
    template <typename Channel> static void remove(Table<Channel>& channels, long long key) {
        auto it = channels.find(key);
        if (it == channels.end()) {
            return;
        }
        std::unique_ptr<Channel> channel = std::move(it->second);
        channels.erase(it);
    }

    // Deletes every channel. The table is emptied first, so a channel's end
    // report never sees a half-deleted table.
    template <typename Channel> static void clear(Table<Channel>& channels) {
        Table<Channel> taken;
        taken.swap(channels);
        taken.clear();
    }

    // Deletes every channel whose isAlive() is false (keys collected first).
    template <typename Channel> static void sweep(Table<Channel>& channels) {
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
