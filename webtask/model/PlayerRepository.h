#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "webtask/model/Player.h"
#include "webtask/model/RecordFolder.h"

namespace webtask {

// The player records: one JSON file a player in a folder (PLAYERS_DIR). A
// player's name comes from the game server's console, that is from the
// player: names with "\", "/" or ":" are refused. No cache; GUI thread only.
class PlayerRepository {
public:
    explicit PlayerRepository(const qk::core::String& dir);
    virtual ~PlayerRepository();

    void listNames(qk::core::Array<qk::core::String>* names);
    // The file of the given name; the record's own name goes into it too.
    bool save(const qk::core::String& name, const Player& player);
    // False, out untouched, for a null out, a refused name, a missing or
    // empty file, or one that lacks a member (or holds a list or an object
    // where a value belongs). The loaded record is named after its file.
    // unusable, when given, tells a file that is there but cannot be used
    // (true) from one that is missing or empty.
    bool load(const qk::core::String& name, Player* out, bool* unusable = nullptr);
    // Every record that loads, in listing order; out is emptied first.
    // skipped, when given, receives the files that are there but could not
    // be used, for the caller to name where its user sees them.
    void loadAll(qk::core::Array<Player>* out, qk::core::Array<qk::core::String>* skipped = nullptr);

private:
    RecordFolder m_folder;
};

} // namespace webtask
