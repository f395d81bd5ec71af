// The tunnel-server delay probe, on loopback only.

#include "webtask/service/DelayDetector.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/StandInProcess.h"

namespace webtask {

using qk::core::Array;
using qk::core::String;
using qk::net::IpAddress;
using qk::net::SocketAddress;
using qk::test::toCoreString;

namespace {

// A listener on 127.0.0.1; with fill, its backlog is full so that further
// connects are never answered.
class Listener {
public:
    // addr starts zeroed, so bind asks for port 0 and the system picks a free one. That lets
    // several listeners, or test runs side by side, work without agreeing on a number.
    explicit Listener(bool fill) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The kernel finishes handshakes for queued connections by itself, so with a backlog of 64
        // a connect succeeds although no code here calls accept. A backlog of 0 leaves almost no
        // room, which the loop below then uses up.
        listen(m_fd, fill ? 0 : 64);
        socklen_t len = sizeof addr;
        // Writes the chosen port back into addr. It must come before the loop, whose connects
        // reuse addr as their target.
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Nothing accepts: a few connects fill the queue, after which the
        // system drops new handshakes.
        for (int i = 0; fill && i < 4; ++i) {
            // Non-blocking, because a connect that finds the queue full would otherwise hang the
            // constructor. The result of connect is not looked at, since an unfinished handshake
            // is expected here.
            int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            // The clients stay open for the listener's whole life, so the queue slots they hold
            // are not given up in the middle of a test.
            m_clients.push_back(client);
        }
        if (fill) {
            // Gives the handshakes started above time to settle, so the probe under test meets a
            // queue that is already full.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Listener() {
        for (int fd : m_clients) {
            close(fd);
        }
        close(m_fd);
    }
    // Both the listener and its clients are closed in the destructor, so a copy would close the
    // same descriptors twice.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_clients;
};

// A resolver that knows two names and notes what it was asked.
struct FakeResolver {
    // Shared and atomic: each function from get() holds the same counter, so a test can read the
    // count after handing the resolver away, even if lookups run on other threads.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    DelayDetector::Resolver get() const {
        auto counter = calls;
        return [counter](const String& host) {
            ++*counter;
            Array<IpAddress> out;
            if (host == u"tunnel.local") {
                out.append(IpAddress(String(u"127.0.0.1")));
            } else if (host == u"multi.local") {
                out.append(IpAddress(String(u"127.0.0.2")));
                out.append(IpAddress(String(u"127.0.0.3")));
            }
            // A name it does not know gives an empty list, which is how this resolver says "not
            // found".
            return out;
        };
    }
};

Array<String> list(const std::vector<std::string>& addresses) {
    Array<String> out;
    for (const std::string& a : addresses) {
        out.append(toCoreString(a));
    }
    return out;
}

} // namespace

class DelayDetectorTest : public ::testing::Test {
protected:
    static SocketAddress parse(const std::string& text, const DelayDetector::Resolver& resolver) {
        return DelayDetector::_parseHostPort(toCoreString(text), resolver);
    }
    // The address handed over is a default one, because the callbacks in these tests ignore it and
    // only the choice among their results matters.
    static int bestOf(const std::function<int(const SocketAddress&)>& once) {
        return DelayDetector::_bestOf(SocketAddress(), once);
    }
    std::vector<int> ping(DelayDetector& detector, const std::vector<std::string>& addresses) {
        Array<int> delays;
        // A leftover value that ping must drop. If it only appended, the empty list would come
        // back as {99} and the other size and equality checks would fail too.
        delays.append(99);
        detector.ping(list(addresses), &delays);
        return std::vector<int>(delays.begin(), delays.end());
    }

    FakeResolver m_resolver;
};

TEST_F(DelayDetectorTest, EmptyListReturnsAtOnce) {
    DelayDetector detector(10, m_resolver.get());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ping(detector, {}).empty());
    // Below a connect's time-out, with a loaded machine's margin.
    EXPECT_LT(qk::test::msSince(start), DelayDetector::CONNECT_TIMEOUT_MS - 1000);
}

TEST_F(DelayDetectorTest, AcceptingClosedAndUnresolvableAddresses) {
    Listener open(false);
    DelayDetector detector(10, m_resolver.get());
    const std::string refused = "127.0.0.1:" + std::to_string(qk::test::refusedPort());
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> delays = ping(detector, {open.address(), refused, "nowhere.invalid:25565",
                                                    "tunnel.local:" + open.address().substr(10)});
    ASSERT_EQ(delays.size(), 4u);
    EXPECT_GE(delays[0], 0);
    EXPECT_LT(delays[0], DelayDetector::CONNECT_TIMEOUT_MS);
    EXPECT_EQ(delays[1], DelayDetector::NOT_CONNECTED);
    EXPECT_EQ(delays[2], DelayDetector::UNRESOLVED);
    EXPECT_GE(delays[3], 0);
    // Refusals are quick; nothing here waits for a time-out, which alone
    // would take three seconds.
    EXPECT_LT(qk::test::msSince(start), DelayDetector::CONNECT_TIMEOUT_MS - 50);
}

// A listener that never accepts costs one try of the whole connect time-out.
TEST_F(DelayDetectorTest, ListenerThatNeverAnswersTakesAboutTheTimeout) {
    Listener full(true);
    DelayDetector detector(2, m_resolver.get());
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> delays = ping(detector, {full.address()});
    const long long elapsed = qk::test::msSince(start);
    EXPECT_EQ(delays, std::vector<int>{DelayDetector::NOT_CONNECTED});
    // The 100 ms of slack below allows for timer differences. The upper bound is what proves the
    // single try: a second full wait would bring the elapsed time to at least twice the time-out.
    EXPECT_GE(elapsed, DelayDetector::CONNECT_TIMEOUT_MS - 100);
    EXPECT_LT(elapsed, 2 * DelayDetector::CONNECT_TIMEOUT_MS);
}

TEST_F(DelayDetectorTest, ManyAddressesAreMeasuredAtOnce) {
    Listener full(true);
    DelayDetector detector(10, m_resolver.get());
    const auto start = std::chrono::steady_clock::now();
    // Five waits one after another would take five time-outs. Staying under two is possible only
    // if the probes overlap.
    const std::vector<int> delays = ping(detector, std::vector<std::string>(5, full.address()));
    EXPECT_EQ(delays, std::vector<int>(5, DelayDetector::NOT_CONNECTED));
    EXPECT_LT(qk::test::msSince(start), 2 * DelayDetector::CONNECT_TIMEOUT_MS);
}

TEST_F(DelayDetectorTest, UnresolvableNameGivesMinusTwoWithoutAConnection) {
    DelayDetector detector(1, m_resolver.get());
    EXPECT_EQ(ping(detector, {"nowhere.invalid:80", "nowhere.invalid"}),
              (std::vector<int>{DelayDetector::UNRESOLVED, DelayDetector::UNRESOLVED}));
    // Both spellings ask the resolver once each, so a missing port does not stop the lookup.
    EXPECT_EQ(m_resolver.calls->load(), 2);
    // 0.0.0.0 is no address either.
    EXPECT_EQ(ping(detector, {"0.0.0.0:80"}), std::vector<int>{DelayDetector::UNRESOLVED});
    // Still 2: a literal address is taken as it stands and never reaches the resolver.
    EXPECT_EQ(m_resolver.calls->load(), 2);
}

TEST_F(DelayDetectorTest, HostAndPortAreParsedAndResolved) {
    const DelayDetector::Resolver resolver = m_resolver.get();
    struct Case {
        const char* text;
        const char* ip;
        int port;
    };
    const std::vector<Case> cases = {
        {"1.2.3.4:80", "1.2.3.4", 80},        {"1.2.3.4", "1.2.3.4", 0},
        {"1.2.3.4:", "1.2.3.4", 0},           {"1.2.3.4:abc", "1.2.3.4", 0},
        {"1.2.3.4:25565x", "1.2.3.4", 25565}, {"tunnel.local:7000", "127.0.0.1", 7000},
        {"nowhere:7000", "0.0.0.0", 7000},    {"", "0.0.0.0", 0},
    };
    for (const Case& c : cases) {
        const SocketAddress address = parse(c.text, resolver);
        EXPECT_EQ(qk::test::toUtf8(address.ip.toString()), c.ip) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
    }
    // One of a name's addresses, picked at random.
    for (int i = 0; i < 20; ++i) {
        // Checks only that each pick belongs to the name. It does not demand that both addresses
        // turn up, since a random choice could by chance repeat one of them 20 times.
        const std::string ip = qk::test::toUtf8(parse("multi.local:1", resolver).ip.toString());
        EXPECT_TRUE(ip == "127.0.0.2" || ip == "127.0.0.3") << ip;
    }
}

TEST_F(DelayDetectorTest, SmallestOfThreeTriesWithinTheBudget) {
    std::vector<int> values = {40, 25, 31};
    size_t next = 0;
    // The lambda reads values and next by reference, so both can be reset for the following case.
    // The count of 3 afterwards shows that a good early result does not end the tries.
    EXPECT_EQ(bestOf([&](const SocketAddress&) { return values[next++]; }), 25);
    EXPECT_EQ(next, 3u);
    // A failed try is left out of the minimum: -1 is smaller than 7, yet 7 is the answer.
    values = {-1, 7, -1};
    next = 0;
    EXPECT_EQ(bestOf([&](const SocketAddress&) { return values[next++]; }), 7);
    // When each try fails there is no delay to pick, and three calls show that a failure does not
    // end the tries early.
    int calls = 0;
    EXPECT_EQ(bestOf([&](const SocketAddress&) {
                  ++calls;
                  return -1;
              }),
              DelayDetector::NOT_CONNECTED);
    EXPECT_EQ(calls, 3);
    // A try that uses up the budget is the only one.
    calls = 0;
    EXPECT_EQ(bestOf([&](const SocketAddress&) {
                  ++calls;
                  // Sleeping 10 ms past the budget makes sure it is spent when the first try
                  // returns, so no second one may begin.
                  std::this_thread::sleep_for(std::chrono::milliseconds(DelayDetector::BUDGET_MS + 10));
                  return -1;
              }),
              DelayDetector::NOT_CONNECTED);
    EXPECT_EQ(calls, 1);
}

} // namespace webtask
