/*
 * Tests the fetch of one file over HTTP in byte ranges, one piece for each fetchNext() call. A
 * test serves a file, calls fetchNext() directly or through fetchAll(), and closes the fetcher
 * before reading the result back. The ranges recorded by the server show which pieces were asked
 * for. After a failed call, failure() sorts the cause into retryable, refused or write, and the
 * same fetcher can be called again to go on.
 */
#include "upgrader/RangeFetcher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "net/URL.h"
#include "util/RawHttpClient.h"

namespace {

using qk::test::patternBytes;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::upgrader::RangeFetcher;
using Failure = qk::upgrader::RangeFetcher::Failure;

class RangeFetcherTest : public qk::test::DownloadFixture {
protected:
    RangeFetcherTest() : m_client(15000) { m_sandbox.write("out/.keep", ""); }

    // fetchNext until complete or the first failure; the number of calls.
    int fetchAll(RangeFetcher* fetcher) {
        int calls = 0;
        // The cap of 1000 calls ends the loop if a fetcher neither completes nor fails, so such a
        // fault shows as a failed test and not as a hang.
        while (!fetcher->isComplete() && calls < 1000) {
            ++calls;
            if (!fetcher->fetchNext(&m_client)) {
                break;
            }
        }
        return calls;
    }
    // Splits the server's comma-joined record of Range headers, in the order of the requests:
    // "bytes=0-9,bytes=10-19" becomes two entries.
    std::vector<std::string> ranges(const std::string& path) {
        std::vector<std::string> out;
        std::string all = m_server.ranges(path);
        size_t start = 0;
        // Without the check for an empty string, a path with no recorded range would yield one
        // empty entry instead of none.
        while (start <= all.size() && !all.empty()) {
            size_t comma = all.find(',', start);
            out.push_back(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        return out;
    }

    qk::util::RawHttpClient m_client;
};

TEST_F(RangeFetcherTest, FetchesAFilePieceByPiece) {
    const std::string data = patternBytes(700000, 1);
    RangeFetcher fetcher(qk::net::URL(toCoreString(serve("f.bin", data))), outText("f.bin"));
    EXPECT_FALSE(fetcher.isComplete());
    // The size is unknown, reported as -1, until the server has answered for the first time.
    EXPECT_EQ(fetcher.total(), -1);
    const int calls = fetchAll(&fetcher);
    ASSERT_TRUE(fetcher.isComplete()) << toUtf8(fetcher.error());
    // 700000 bytes do not fit in the first piece, so one call cannot be enough.
    EXPECT_GE(calls, 2);
    EXPECT_EQ(fetcher.received(), 700000);
    EXPECT_EQ(fetcher.total(), 700000);
    fetcher.close();
    EXPECT_EQ(content(out("f.bin")), data);
    const std::vector<std::string> seen = ranges("/f.bin");
    ASSERT_GE(seen.size(), 2u);
    // Both ends of an HTTP byte range are inclusive, so the first piece ends at FIRST_PIECE - 1
    // and the next one starts at FIRST_PIECE.
    EXPECT_EQ(seen[0], "bytes=0-" + std::to_string(RangeFetcher::FIRST_PIECE - 1));
    // rfind with position 0 is a test for a prefix. The end of the second range is left open here,
    // so the size of later pieces may change without breaking the test.
    EXPECT_EQ(seen[1].rfind("bytes=" + std::to_string(RangeFetcher::FIRST_PIECE) + "-", 0), 0u) << seen[1];
}

TEST_F(RangeFetcherTest, ServerWithoutRangesSendsTheWholeFile) {
    const std::string data = patternBytes(300000, 2);
    const std::string url = serve("whole.bin", data);
    m_server.noRange("/whole.bin");
    RangeFetcher fetcher(qk::net::URL(toCoreString(url)), outText("whole.bin"));
    // The server ignores the range and sends all 300000 bytes, and the fetcher must take them in
    // one call instead of keeping just its first piece.
    EXPECT_EQ(fetchAll(&fetcher), 1);
    ASSERT_TRUE(fetcher.isComplete());
    fetcher.close();
    EXPECT_EQ(content(out("whole.bin")), data);
}

TEST_F(RangeFetcherTest, EmptyFileIsComplete) {
    // In HTTP no byte range can be satisfied by an empty file, so the server is tried both with
    // and without range support.
    for (bool ranges : {true, false}) {
        SCOPED_TRACE(ranges);
        const std::string url = serve("empty.bin", "");
        if (!ranges) {
            m_server.noRange("/empty.bin");
        }
        // Old content at the target must disappear although no byte arrives to overwrite it.
        m_sandbox.write("out/empty.bin", "left from before");
        RangeFetcher fetcher(qk::net::URL(toCoreString(url)), outText("empty.bin"));
        // One call is still needed: the fetcher cannot know that the file is empty before it has
        // asked.
        EXPECT_EQ(fetchAll(&fetcher), 1);
        ASSERT_TRUE(fetcher.isComplete()) << toUtf8(fetcher.error());
        EXPECT_EQ(fetcher.total(), 0);
        fetcher.close();
        EXPECT_EQ(content(out("empty.bin")), "");
    }
}

// A dropped connection costs the piece in flight: the next call asks for the
// same range again, never for the pieces that arrived.
TEST_F(RangeFetcherTest, DroppedPieceIsAskedAgain) {
    const std::string data = patternBytes(900000, 3);
    RangeFetcher fetcher(qk::net::URL(toCoreString(serve("d.bin", data))), outText("d.bin"));
    ASSERT_TRUE(fetcher.fetchNext(&m_client));
    EXPECT_EQ(fetcher.received(), RangeFetcher::FIRST_PIECE);
    // The drop is set after the first piece has arrived, so it hits the second request.
    m_server.drop("/d.bin", 1);
    EXPECT_FALSE(fetcher.fetchNext(&m_client));
    EXPECT_EQ(fetcher.failure(), Failure::RETRYABLE);
    EXPECT_FALSE(fetcher.error().isEmpty());
    // The count stays at the last whole piece; bytes of the lost piece are not included, which is
    // what lets the next call resume at the right offset.
    EXPECT_EQ(fetcher.received(), RangeFetcher::FIRST_PIECE);
    fetchAll(&fetcher);
    ASSERT_TRUE(fetcher.isComplete()) << toUtf8(fetcher.error());
    fetcher.close();
    EXPECT_EQ(content(out("d.bin")), data);
    const std::vector<std::string> seen = ranges("/d.bin");
    ASSERT_GE(seen.size(), 3u);
    const std::string second = "bytes=" + std::to_string(RangeFetcher::FIRST_PIECE) + "-";
    // Entry 1 is the request that was dropped and entry 2 its repetition; both must start at
    // FIRST_PIECE.
    EXPECT_EQ(seen[1].rfind(second, 0), 0u);
    EXPECT_EQ(seen[2].rfind(second, 0), 0u);
}

TEST_F(RangeFetcherTest, FailuresTellWhetherAnotherTryCanHelp) {
    const std::string url = serve("s.bin", patternBytes(1000, 1));
    struct Case {
        int status;
        Failure failure;
    };
    // 403, 404 and 410 are final, since asking again would bring the same answer. Timeouts, rate
    // limits and server errors may pass, and the unexpected 304 is put with them.
    const std::vector<Case> cases = {
        {404, Failure::REFUSED},   {403, Failure::REFUSED},   {410, Failure::REFUSED},
        {304, Failure::RETRYABLE}, {408, Failure::RETRYABLE}, {429, Failure::RETRYABLE},
        {500, Failure::RETRYABLE}, {503, Failure::RETRYABLE},
    };
    for (const Case& c : cases) {
        // The status is set for one request, which the single fetchNext() below uses up, so no row
        // affects the next one.
        m_server.status("/s.bin", 1, c.status);
        RangeFetcher fetcher(qk::net::URL(toCoreString(url)), outText("s.bin"));
        EXPECT_FALSE(fetcher.fetchNext(&m_client)) << c.status;
        EXPECT_EQ(fetcher.failure(), c.failure) << c.status;
        // The error text has to carry the status number, so that a user's report tells what the
        // server said.
        EXPECT_NE(toUtf8(fetcher.error()).find(std::to_string(c.status)), std::string::npos) << c.status;
        EXPECT_EQ(fetcher.received(), 0) << c.status;
    }
}

TEST_F(RangeFetcherTest, UnreachableServerIsRetryable) {
    // Nothing accepts connections on this port, so the failure comes from connecting and not from
    // an HTTP status.
    const std::string url = "http://127.0.0.1:" + std::to_string(qk::test::refusedPort()) + "/x";
    RangeFetcher fetcher(qk::net::URL(toCoreString(url)), outText("x"));
    EXPECT_FALSE(fetcher.fetchNext(&m_client));
    EXPECT_EQ(fetcher.failure(), Failure::RETRYABLE);
}

TEST_F(RangeFetcherTest, FileThatCannotBeWrittenIsAWriteFailure) {
    const std::string url = serve("w.bin", patternBytes(1000, 1));
    // The target needs a folder named "plain", but a file has that name, so the target cannot be
    // opened.
    m_sandbox.write("out/plain", "a file, not a folder");
    RangeFetcher fetcher(qk::net::URL(toCoreString(url)), outText("plain/w.bin"));
    EXPECT_FALSE(fetcher.fetchNext(&m_client));
    EXPECT_EQ(fetcher.failure(), Failure::WRITE);
    // The target is tried before the request goes out, so a local write problem costs no traffic.
    EXPECT_EQ(m_server.requests("/w.bin"), 0);
}

// The server's file changed between two pieces: what was fetched belongs to
// another file, so the fetch starts over.
TEST_F(RangeFetcherTest, FileThatChangesOnTheServerStartsOver) {
    const std::string url = serve("c.bin", patternBytes(600000, 4));
    RangeFetcher fetcher(qk::net::URL(toCoreString(url)), outText("c.bin"));
    ASSERT_TRUE(fetcher.fetchNext(&m_client));
    // Both length and content differ from the first version: 650000 bytes instead of 600000.
    const std::string replaced = patternBytes(650000, 5);
    serve("c.bin", replaced);
    // The call that notices the change fails as retryable and resets received() to 0; keeping the
    // first piece would mix bytes of two files.
    EXPECT_FALSE(fetcher.fetchNext(&m_client));
    EXPECT_EQ(fetcher.failure(), Failure::RETRYABLE);
    EXPECT_EQ(fetcher.received(), 0);
    // The same fetcher is used again and now fetches the new file from its first byte.
    fetchAll(&fetcher);
    ASSERT_TRUE(fetcher.isComplete());
    fetcher.close();
    EXPECT_EQ(content(out("c.bin")), replaced);
}

} // namespace
