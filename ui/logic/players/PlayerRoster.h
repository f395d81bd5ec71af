#pragma once

#include <functional>

#include "core/Array.h"
#include "core/DateTime.h"
#include "core/String.h"
#include "webtask/model/Player.h"
#include "webtask/model/PlayerRepository.h"

// The players page's accounting, decided without a widget: every player
// ever seen, one record each, saved on every change. A record is online
// while logout_time < login_time. Play time is credited only when an online
// record leaves; a session that ends any other way (the server stopped, the
// program ended or crashed) is closed without credit, so downtime never
// counts as play. GUI thread; the clock and the sleep are injectable for
// tests.
class PlayerRoster {
public:
    using Clock = std::function<qk::core::DateTime()>;
    using Sleep = std::function<void(int ms)>;

    // How long a rejoin waits for the clock to pass the last leave, and the
    // step of that wait: a rejoin within the second of the leave becomes
    // online once the next second begins.
    static constexpr int REJOIN_WAIT_MS = 1100;
    static constexpr int REJOIN_STEP_MS = 50;

    // What a join found before it changed anything.
    struct Arrival {
        int index = -1;
        bool isNew = false;
        // The record as it was before this join (the last session).
        webtask::Player before;
    };

    explicit PlayerRoster(const qk::core::String& playersDir, Clock clock = {}, Sleep sleep = {});

    static bool isOnline(const webtask::Player& player);

    // Loads every record; sessions left open by an earlier run are closed
    // without credit (logout_time = login_time) and saved. skipped, when
    // given, receives the files that are there but could not be used.
    void load(qk::core::Array<qk::core::String>* skipped = nullptr);
    const qk::core::Array<webtask::Player>& players() const { return m_players; }
    // The first record with exactly this name (case-sensitive), or -1.
    int indexOf(const qk::core::String& name) const;

    // Finds the record of the name or appends a new one (created and logged
    // in now, never logged out, no play time, the address ipText).
    Arrival arrive(const qk::core::String& name, const qk::core::String& ipText);
    // Marks the record online (waiting for the clock to pass its last
    // leave, at most REJOIN_WAIT_MS), stores the address and saves.
    void admit(int index, const qk::core::String& ipText);
    // Ends an online record's session now and credits it; false (nothing
    // changed) when the name has no record or the record is offline.
    bool leave(const qk::core::String& name);
    // Every online record logged out now without credit, and saved.
    void closeSessions();
    // Online records first (the exchange pass of the table); reorders the list.
    void sortOnlineFirst();

private:
    qk::core::DateTime _now() const;
    void _save(const webtask::Player& player);

    webtask::PlayerRepository m_repository;
    qk::core::Array<webtask::Player> m_players;
    Clock m_clock;
    Sleep m_sleep;
};
