#include "ui/logic/players/PlayerRoster.h"

#include <utility>

#include "core/lang/Thread.h"

using qk::core::DateTime;
using qk::core::String;
using webtask::Player;

PlayerRoster::PlayerRoster(const String& playersDir, Clock clock, Sleep sleep)
    : m_repository(playersDir), m_clock(std::move(clock)), m_sleep(std::move(sleep)) {
    if (!m_clock) {
        m_clock = [] { return DateTime::now(); };
    }
    if (!m_sleep) {
        m_sleep = [](int ms) { qk::core::Thread::sleep(ms); };
    }
}

bool PlayerRoster::isOnline(const Player& player) {
    return player.logout_time.seconds() < player.login_time.seconds();
}

void PlayerRoster::load(qk::core::Array<String>* skipped) {
    m_repository.loadAll(&m_players, skipped);
    for (int i = 0; i < m_players.count(); ++i) {
        Player& player = m_players[i];
        if (isOnline(player)) {
            player.logout_time = player.login_time;
            _save(player);
        }
    }
}

int PlayerRoster::indexOf(const String& name) const {
    for (int i = 0; i < m_players.count(); ++i) {
        if (m_players[i].name == name) {
            return i;
        }
    }
    return -1;
}

PlayerRoster::Arrival PlayerRoster::arrive(const String& name, const String& ipText) {
    Arrival arrival;
    arrival.index = indexOf(name);
    if (arrival.index < 0) {
        Player player;
        player.name = name;
        player.setAddress(ipText);
        player.create_time = _now();
        player.login_time = player.create_time;
        m_players.append(player);
        arrival.index = m_players.count() - 1;
        arrival.isNew = true;
    }
    arrival.before = m_players[arrival.index];
    return arrival;
}

void PlayerRoster::admit(int index, const String& ipText) {
    Player& player = m_players[index];
    // A rejoin within the second of the last leave is online only once the
    // clock reaches the next second; the wait is bounded so that a leave
    // time in the future (a clock set back, an edited record) cannot hold
    // the window.
    for (int waited = 0; !isOnline(player); waited += REJOIN_STEP_MS) {
        player.login_time = _now();
        if (isOnline(player) || waited >= REJOIN_WAIT_MS) {
            break;
        }
        m_sleep(REJOIN_STEP_MS);
    }
    if (!isOnline(player)) {
        // The last leave lies ahead of the clock: it cannot stand.
        player.logout_time = DateTime(player.login_time.seconds() - 1);
    }
    player.setAddress(ipText);
    _save(player);
}

bool PlayerRoster::leave(const String& name) {
    const int index = indexOf(name);
    if (index < 0 || !isOnline(m_players[index])) {
        return false;
    }
    Player& player = m_players[index];
    player.logout_time = _now();
    player.online_time += player.logout_time.seconds() - player.login_time.seconds();
    _save(player);
    return true;
}

void PlayerRoster::closeSessions() {
    for (int i = 0; i < m_players.count(); ++i) {
        Player& player = m_players[i];
        if (isOnline(player)) {
            player.logout_time = _now();
            _save(player);
        }
    }
}

void PlayerRoster::sortOnlineFirst() {
    const int count = m_players.count();
    for (int i = 0; i + 1 < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (!isOnline(m_players[i]) && isOnline(m_players[j])) {
                std::swap(m_players[i], m_players[j]);
            }
        }
    }
}

DateTime PlayerRoster::_now() const {
    return m_clock();
}

void PlayerRoster::_save(const Player& player) {
    // A failed save is not reported: the record in memory stays updated.
    m_repository.save(player.name, player);
}
