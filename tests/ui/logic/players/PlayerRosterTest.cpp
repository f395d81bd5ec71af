#include "ui/logic/players/PlayerRoster.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/File.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::DateTime;
using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::Player;
using webtask::PlayerRepository;

constexpr long long T0 = 1700000000;

Player record(const char* name, long long login, long long logout, long long online,
              const char* ip = "1.2.3.4") {
    Player p;
    p.name = toCoreString(name);
    p.ip = qk::net::IpAddress(toCoreString(ip));
    p.create_time = DateTime(T0 - 1000);
    p.login_time = DateTime(login);
    p.logout_time = DateTime(logout);
    p.online_time = online;
    return p;
}

// A roster on a sandbox folder with a clock that the test sets, and whose
// sleeps advance it (by whole seconds once a second's worth has passed).
class PlayerRosterTest : public qk::test::SandboxTest {
protected:
    PlayerRosterTest()
        : m_dir(toCoreString(m_sandbox.file("players"))), m_store(m_dir),
          m_roster(
              m_dir, [this] { return DateTime(m_now); },
              [this](int ms) {
                  m_slept += ms;
                  if (m_advanceOnSleep) {
                      m_sleptSinceTick += ms;
                      if (m_sleptSinceTick >= 1000) {
                          m_sleptSinceTick -= 1000;
                          ++m_now;
                      }
                  }
              }) {}

    Player stored(const char* name) {
        Player p;
        EXPECT_TRUE(m_store.load(toCoreString(name), &p)) << name;
        return p;
    }
    const Player& inRoster(const char* name) {
        const int index = m_roster.indexOf(toCoreString(name));
        EXPECT_GE(index, 0) << name;
        return m_roster.players()[index];
    }
    void join(const char* name, const char* ip) {
        const PlayerRoster::Arrival arrival = m_roster.arrive(toCoreString(name), toCoreString(ip));
        m_roster.admit(arrival.index, toCoreString(ip));
    }

    String m_dir;
    PlayerRepository m_store;
    long long m_now = T0;
    int m_slept = 0;
    bool m_advanceOnSleep = true;
    int m_sleptSinceTick = 0;
    PlayerRoster m_roster;
};

// Sessions left open by an earlier run (a crash) are closed without credit.
TEST_F(PlayerRosterTest, LoadClosesSessionsLeftOpenWithoutCredit) {
    m_store.save(toCoreString("Online"), record("Online", T0 - 50, T0 - 500, 300));
    m_store.save(toCoreString("Offline"), record("Offline", T0 - 500, T0 - 50, 450));
    m_roster.load();
    ASSERT_EQ(m_roster.players().count(), 2);
    for (const Player* p : {&inRoster("Online"), &inRoster("Offline")}) {
        EXPECT_FALSE(PlayerRoster::isOnline(*p)) << toUtf8(p->name);
    }
    EXPECT_EQ(stored("Online").logout_time.seconds(), T0 - 50);
    EXPECT_EQ(stored("Online").online_time, 300);
    EXPECT_EQ(stored("Offline").logout_time.seconds(), T0 - 50);
    EXPECT_EQ(stored("Offline").online_time, 450);
}

TEST_F(PlayerRosterTest, AFirstJoinCreatesAnOnlineRecord) {
    const PlayerRoster::Arrival arrival = m_roster.arrive(toCoreString("Steve"), toCoreString("1.2.3.4"));
    EXPECT_TRUE(arrival.isNew);
    EXPECT_EQ(arrival.index, 0);
    m_roster.admit(arrival.index, toCoreString("1.2.3.4"));
    const Player p = stored("Steve");
    EXPECT_EQ(p.create_time.seconds(), T0);
    EXPECT_EQ(p.login_time.seconds(), T0);
    EXPECT_EQ(p.logout_time.seconds(), 0);
    EXPECT_EQ(p.online_time, 0);
    EXPECT_EQ(toUtf8(p.ip.toString()), "1.2.3.4");
    EXPECT_TRUE(PlayerRoster::isOnline(p));
    EXPECT_EQ(m_slept, 0);
}

// A join, a leave after 90 s, a rejoin an hour later from another address:
// the arrival carries the last session, the leave credits it once.
TEST_F(PlayerRosterTest, PlayTimeIsCreditedOncePerSession) {
    join("Steve", "1.2.3.4");
    m_now = T0 + 90;
    EXPECT_TRUE(m_roster.leave(toCoreString("Steve")));
    EXPECT_EQ(stored("Steve").online_time, 90);
    EXPECT_EQ(stored("Steve").logout_time.seconds(), T0 + 90);

    // A second leave line for the offline player credits nothing again.
    m_now = T0 + 500;
    EXPECT_FALSE(m_roster.leave(toCoreString("Steve")));
    EXPECT_EQ(stored("Steve").online_time, 90);
    EXPECT_EQ(stored("Steve").logout_time.seconds(), T0 + 90);
    EXPECT_FALSE(m_roster.leave(toCoreString("Nobody")));

    m_now = T0 + 3690;
    const PlayerRoster::Arrival again = m_roster.arrive(toCoreString("Steve"), toCoreString("10.0.0.2"));
    EXPECT_FALSE(again.isNew);
    EXPECT_EQ(again.before.login_time.seconds(), T0);
    EXPECT_EQ(again.before.logout_time.seconds(), T0 + 90);
    EXPECT_EQ(toUtf8(again.before.ip.toString()), "1.2.3.4");
    m_roster.admit(again.index, toCoreString("10.0.0.2"));
    EXPECT_EQ(stored("Steve").login_time.seconds(), T0 + 3690);
    EXPECT_EQ(toUtf8(stored("Steve").ip.toString()), "10.0.0.2");
    m_now = T0 + 3700;
    EXPECT_TRUE(m_roster.leave(toCoreString("Steve")));
    EXPECT_EQ(stored("Steve").online_time, 100);
    EXPECT_EQ(m_roster.players().count(), 1);
}

// A leave and a rejoin within one second: the join waits for the next
// second, in small steps, and the player is online.
TEST_F(PlayerRosterTest, ARejoinWithinTheSecondOfTheLeaveEndsOnline) {
    join("Steve", "1.2.3.4");
    m_now = T0 + 10;
    m_roster.leave(toCoreString("Steve"));
    join("Steve", "1.2.3.4");
    EXPECT_TRUE(PlayerRoster::isOnline(inRoster("Steve")));
    EXPECT_EQ(inRoster("Steve").login_time.seconds(), T0 + 11);
    EXPECT_EQ(inRoster("Steve").logout_time.seconds(), T0 + 10);
    EXPECT_EQ(m_slept, 1000);
}

// A last leave ahead of the clock (the clock was set back) holds the join
// for about a second at most, and the player still shows online.
TEST_F(PlayerRosterTest, ALeaveInTheFutureHoldsTheJoinOnlyBriefly) {
    m_store.save(toCoreString("Steve"), record("Steve", T0 + 7000, T0 + 7200, 200));
    m_roster.load();
    m_advanceOnSleep = false;
    join("Steve", "1.2.3.4");
    EXPECT_EQ(m_slept, PlayerRoster::REJOIN_WAIT_MS);
    EXPECT_TRUE(PlayerRoster::isOnline(stored("Steve")));
    EXPECT_EQ(stored("Steve").login_time.seconds(), T0);
    m_now = T0 + 60;
    EXPECT_TRUE(m_roster.leave(toCoreString("Steve")));
    EXPECT_EQ(stored("Steve").online_time, 260);
}

TEST_F(PlayerRosterTest, ClosingSessionsCreditsNothing) {
    join("Alex", "1.2.3.4");
    join("Steve", "1.2.3.5");
    m_now = T0 + 30;
    m_roster.leave(toCoreString("Alex"));
    m_now = T0 + 600;
    m_roster.closeSessions();
    EXPECT_EQ(stored("Steve").logout_time.seconds(), T0 + 600);
    EXPECT_EQ(stored("Steve").online_time, 0);
    EXPECT_EQ(stored("Alex").logout_time.seconds(), T0 + 30);
    EXPECT_EQ(stored("Alex").online_time, 30);
    // The downtime is not credited at the next join and leave.
    m_now = T0 + 5000;
    join("Steve", "1.2.3.5");
    m_now = T0 + 5010;
    m_roster.leave(toCoreString("Steve"));
    EXPECT_EQ(stored("Steve").online_time, 10);
}

TEST_F(PlayerRosterTest, OnlinePlayersComeFirst) {
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        join(name, "1.2.3.4");
    }
    m_now = T0 + 5;
    m_roster.leave(toCoreString("a"));
    m_roster.leave(toCoreString("c"));
    m_roster.sortOnlineFirst();
    std::vector<std::string> order;
    for (int i = 0; i < m_roster.players().count(); ++i) {
        order.push_back(toUtf8(m_roster.players()[i].name));
    }
    // The exchange pass: a and c move behind the online ones.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "e", "a", "c"}));
}

// A name the store refuses is still counted in memory.
TEST_F(PlayerRosterTest, ARecordTheStoreRefusesStaysInMemory) {
    join("a/b", "1.2.3.4");
    EXPECT_TRUE(PlayerRoster::isOnline(inRoster("a/b")));
    EXPECT_FALSE(qk::core::File::exists(m_dir + u"/a/b.json"));
    m_now = T0 + 8;
    EXPECT_TRUE(m_roster.leave(toCoreString("a/b")));
    EXPECT_EQ(inRoster("a/b").online_time, 8);
}

} // namespace
