/*
 * Checks how the response reader frames HTTP responses, using bytes in memory and no sockets. Wire
 * text is written to a stream buffer, parse() takes finished responses out of it and passes them
 * to a callback, and finish() plays the part of the connection's close. Most cases go through
 * feed(), and many are repeated for every place where the text can be cut in two, since a network
 * read may end anywhere. The CONNECT and at-rest cases drive the reader directly, because they set
 * the request method or look at its state between calls.
 */
#include "net/channel/HttpResponseReader.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/StreamBuffer.h"
#include "net/channel/HttpCapsulator.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::StreamBuffer;
using qk::core::String;
using qk::net::HttpResponse;
using qk::net::HttpResponseReader;
using qk::test::toBytes;
using qk::test::toCoreBinary;
using qk::test::toUtf8;

// Collects the delivered responses in order. ok is the result of the last parse() call and turns
// false when the stream is broken; what finish() does shows only in the responses.
struct Fed {
    std::vector<HttpResponse> responses;
    bool ok = true;
};

// Feeds the wire bytes in two pieces split at `cut`, then (when close) ends
// the connection.
Fed feed(const std::string& wire, size_t cut, bool close, int bodyLimit = 1 << 20) {
    // substr() throws when it starts past the end, so a large cut such as 1000 is clamped: the
    // whole text goes in first, followed by an empty piece.
    cut = std::min(cut, wire.size());
    Fed fed;
    StreamBuffer buffer(1 << 22, 10240);
    HttpResponseReader reader(bodyLimit);
    auto deliver = [&fed](HttpResponse& response) { fed.responses.push_back(response); };
    for (const std::string& piece : {wire.substr(0, cut), wire.substr(cut)}) {
        // A broken stream gets no further bytes.
        if (!fed.ok) {
            break;
        }
        EXPECT_TRUE(buffer.write(toCoreBinary(piece)));
        fed.ok = reader.parse(&buffer, deliver);
    }
    // Runs even after a failed parse(), so tests that close can also show that a broken stream
    // delivers nothing at its end.
    if (close) {
        reader.finish(&buffer, deliver);
    }
    return fed;
}

// Runs the check for every split of the wire bytes.
template <typename Check> void everySplit(const std::string& wire, bool close, Check check) {
    // Both ends are included, so n bytes give n + 1 runs, and in the first and last the whole text
    // arrives in one piece with an empty one beside it. An ASSERT in the check leaves only that
    // call, and the remaining splits still run.
    for (size_t cut = 0; cut <= wire.size(); ++cut) {
        SCOPED_TRACE("split at " + std::to_string(cut));
        check(feed(wire, cut, close));
    }
}

TEST(HttpResponseReaderTest, ContentLengthBodyIsDeliveredOnceComplete) {
    const std::string wire = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    everySplit(wire, false, [](const Fed& fed) {
        ASSERT_TRUE(fed.ok);
        ASSERT_EQ(fed.responses.size(), 1u);
        EXPECT_EQ(fed.responses[0].status, 200);
        EXPECT_EQ(toUtf8(fed.responses[0].reason), "OK");
        EXPECT_EQ(toUtf8(fed.responses[0].version), "HTTP/1.1");
        EXPECT_EQ(toBytes(fed.responses[0].body), "hello");
    });
    // Every shorter prefix, down to the empty one, must deliver nothing, even when only the last
    // body byte is missing.
    for (size_t cut = 0; cut < wire.size(); ++cut) {
        EXPECT_TRUE(feed(wire.substr(0, cut), cut, false).responses.empty());
    }
}

TEST(HttpResponseReaderTest, HeaderNamesMatchInAnyCase) {
    // Otherwise the body would be taken for the next response.
    const std::string wire = "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello";
    everySplit(wire, false, [](const Fed& fed) {
        ASSERT_EQ(fed.responses.size(), 1u);
        EXPECT_EQ(toBytes(fed.responses[0].body), "hello");
    });
    // With four of the five bytes present the response has to wait, which shows that the
    // lower-case length is honoured.
    EXPECT_TRUE(feed(wire.substr(0, wire.size() - 1), 0, false).responses.empty());
    // Here the value is in mixed case too, not just the header name.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: Chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n";
    everySplit(chunked, false, [](const Fed& fed) {
        ASSERT_EQ(fed.responses.size(), 1u);
        EXPECT_EQ(toBytes(fed.responses[0].body), "ab");
    });
}

// The first chunk line carries an extension, "3;x=y", of which only the 3 counts. The two chunks
// give 3 + 4 = 7 bytes, with none of the framing left in the body.
TEST(HttpResponseReaderTest, ChunkedBodyIsJoined) {
    const std::string wire =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n";
    everySplit(wire, false, [](const Fed& fed) {
        ASSERT_TRUE(fed.ok);
        ASSERT_EQ(fed.responses.size(), 1u);
        EXPECT_EQ(toBytes(fed.responses[0].body), "abcdefg");
    });
}

// "xyz" does not begin with a hex digit, so there is no chunk size to go by. parse() reports
// failure, and the close that follows delivers nothing either.
TEST(HttpResponseReaderTest, ChunkLineWithoutDigitsBreaksTheStream) {
    const Fed fed =
        feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\nabc\r\n0\r\n\r\n", 0, true);
    EXPECT_FALSE(fed.ok);
    EXPECT_TRUE(fed.responses.empty());
}

// Only the single value "chunked" selects chunk framing. With a list the body runs to the close
// and is handed over undecoded; read as chunks, "raw" would be a size line without digits.
TEST(HttpResponseReaderTest, ListOfCodingsEndingInChunkedIsNotChunked) {
    const Fed fed = feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\nraw", 0, true);
    ASSERT_EQ(fed.responses.size(), 1u);
    EXPECT_EQ(toBytes(fed.responses[0].body), "raw");
}

TEST(HttpResponseReaderTest, BodyUntilCloseIsDeliveredAtTheClose) {
    const std::string wire = "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nall of it";
    // Without a close the end of such a body is unknown, so nothing may be delivered at any split.
    everySplit(wire, false, [](const Fed& fed) { EXPECT_TRUE(fed.responses.empty()); });
    everySplit(wire, true, [](const Fed& fed) {
        ASSERT_EQ(fed.responses.size(), 1u);
        EXPECT_EQ(toBytes(fed.responses[0].body), "all of it");
    });
}

// Neither response has a length, yet both are delivered without waiting for a close. That sets
// them apart from a head with only a Server header, whose body runs until the close.
TEST(HttpResponseReaderTest, EmptyHeaderBlockOrKeepAliveMeansNoBody) {
    everySplit("HTTP/1.1 200 OK\r\n\r\n", false, [](const Fed& fed) {
        ASSERT_EQ(fed.responses.size(), 1u);
        EXPECT_TRUE(fed.responses[0].body.isEmpty());
        EXPECT_TRUE(fed.responses[0].headers.isEmpty());
    });
    everySplit("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\n\r\n", false, [](const Fed& fed) {
        ASSERT_EQ(fed.responses.size(), 1u);
        EXPECT_TRUE(fed.responses[0].body.isEmpty());
    });
}

TEST(HttpResponseReaderTest, NoContentAndNotModifiedEndAtTheirHead) {
    // The 304 announces 10 bytes that never come. If that length were honoured, the reader would
    // swallow "HTTP/1.1 2" from the next response. The 204 has a header but no length, which for a
    // 200 would mean a body until the close.
    const std::string wire = "HTTP/1.1 204 No Content\r\nServer: s\r\n\r\n"
                             "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n"
                             "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz";
    everySplit(wire, false, [](const Fed& fed) {
        ASSERT_EQ(fed.responses.size(), 3u);
        EXPECT_EQ(fed.responses[0].status, 204);
        EXPECT_TRUE(fed.responses[0].body.isEmpty());
        EXPECT_EQ(fed.responses[1].status, 304);
        EXPECT_TRUE(fed.responses[1].body.isEmpty());
        EXPECT_EQ(toBytes(fed.responses[2].body), "z");
    });
}

// One parse() call has to go on to the next response while the buffer still holds one. The chunked
// body ends at the blank line after its 0 chunk, and the 204 starts at the very next byte.
TEST(HttpResponseReaderTest, TwoResponsesInOneReadAreDeliveredInOrder) {
    const std::string wire = "HTTP/1.1 200 A\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n"
                             "HTTP/1.1 204 B\r\n\r\nHTTP/1.1 201 C\r\nContent-Length: 1\r\n\r\ny";
    everySplit(wire, false, [](const Fed& fed) {
        ASSERT_EQ(fed.responses.size(), 3u);
        EXPECT_EQ(fed.responses[0].status, 200);
        EXPECT_EQ(toBytes(fed.responses[0].body), "x");
        EXPECT_EQ(fed.responses[1].status, 204);
        EXPECT_EQ(fed.responses[2].status, 201);
        EXPECT_EQ(toBytes(fed.responses[2].body), "y");
    });
}

TEST(HttpResponseReaderTest, ContentLengthTakesEveryBufferedByte) {
    // The length says 5, but all 7 bytes already in the buffer become the body. The text goes in
    // as one piece because the result depends on the split: a cut after the fifth body byte would
    // complete the response there.
    const Fed fed = feed("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n1234567", 1000, false);
    ASSERT_EQ(fed.responses.size(), 1u);
    EXPECT_EQ(toBytes(fed.responses[0].body), "1234567");
}

TEST(HttpResponseReaderTest, RepeatedSetCookieArrivesJoined) {
    const Fed fed = feed("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie: c=3\r\nSet-Cookie: b=2\r\n"
                         "Content-Length: 0\r\n\r\n",
                         0, false);
    ASSERT_EQ(fed.responses.size(), 1u);
    // A lookup by exact key joins only the values that arrived under that spelling, so "c=3" is
    // absent.
    EXPECT_EQ(toUtf8(fed.responses[0].headers.value(String(u"Set-Cookie"))), "a=1\r\nb=2");
    // header() ignores case and joins the spellings one after another. "c=3" therefore comes last,
    // although it was second on the wire.
    EXPECT_EQ(toUtf8(fed.responses[0].header(String(u"SET-COOKIE"))), "a=1\r\nb=2\r\nc=3");
}

// The first chunk is whole and the second has 2 of its 4 bytes. The close discards both, so a
// caller never gets part of a chunked body.
TEST(HttpResponseReaderTest, CloseInsideAChunkedBodyDeliversNothing) {
    const std::string wire = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\nde";
    const Fed fed = feed(wire, wire.size(), true);
    EXPECT_TRUE(fed.responses.empty());
}

TEST(HttpResponseReaderTest, CloseInsideALengthBodyDeliversItShort) {
    const Fed fed = feed("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 0, true);
    ASSERT_EQ(fed.responses.size(), 1u);
    EXPECT_EQ(toBytes(fed.responses[0].body), "abc");
    // The header still says 10 while the body has 3 bytes, so a caller can detect the short body
    // by comparing the two.
    EXPECT_EQ(fed.responses[0].header(String(u"Content-Length")).toInt(), 10);
}

TEST(HttpResponseReaderTest, CloseBeforeTheBodyDeliversNothing) {
    // The connection ends inside a header name here, and inside the status line in the next check.
    EXPECT_TRUE(feed("HTTP/1.1 200 OK\r\nContent-Le", 0, true).responses.empty());
    EXPECT_TRUE(feed("HTTP/1.1 200", 0, true).responses.empty());
}

TEST(HttpResponseReaderTest, BodyLimitIsEnforcedForLengthAndChunks) {
    const int limit = 100;
    // Sizes 99, 100 and 101 show that the limit is inclusive: a body of exactly 100 bytes passes.
    for (int size : {limit - 1, limit, limit + 1}) {
        SCOPED_TRACE(size);
        const std::string body(static_cast<size_t>(size), 'b');
        const Fed byLength =
            feed("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + body, 0, false,
                 limit);
        EXPECT_EQ(byLength.ok, size <= limit);
        EXPECT_EQ(byLength.responses.size(), size <= limit ? 1u : 0u);

        // Splits the body so that each chunk alone is under the limit: 101 bytes become 50 and 51.
        // Only a check on the running total can refuse them.
        const std::string half(static_cast<size_t>(size / 2), 'c');
        const std::string rest(static_cast<size_t>(size - size / 2), 'd');
        // Chunk sizes are written in hex, so 50 bytes are announced as "32".
        auto hex = [](size_t n) {
            char text[16];
            std::snprintf(text, sizeof(text), "%zx", n);
            return std::string(text);
        };
        const Fed byChunks =
            feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + hex(half.size()) + "\r\n" + half +
                     "\r\n" + hex(rest.size()) + "\r\n" + rest + "\r\n0\r\n\r\n",
                 0, true, limit);
        EXPECT_EQ(byChunks.ok, size <= limit);
        EXPECT_EQ(byChunks.responses.size(), size <= limit ? 1u : 0u);
    }
}

TEST(HttpResponseReaderTest, BodyLimitIsEnforcedForABodyUntilTheClose) {
    const int limit = 100;
    for (int size : {limit - 1, limit, limit + 1}) {
        SCOPED_TRACE(size);
        const Fed fed =
            feed("HTTP/1.1 200 OK\r\nServer: s\r\n\r\n" + std::string(static_cast<size_t>(size), 'b'), 7,
                 true, limit);
        // Only the delivery is checked, not ok, so the test does not fix whether the excess is
        // noticed by parse() or at the close.
        EXPECT_EQ(fed.responses.size(), size <= limit ? 1u : 0u);
    }
}

// The head is complete, blank line included, and is still refused for its size. Its length is
// built from HEAD_LIMIT, so the test follows a change of that constant.
TEST(HttpResponseReaderTest, OversizedHeadBreaksTheStream) {
    const std::string wire =
        "HTTP/1.1 200 OK\r\nX: " + std::string(qk::net::HttpCapsulator::HEAD_LIMIT + 10, 'v') + "\r\n\r\n";
    const Fed fed = feed(wire, 0, true);
    EXPECT_FALSE(fed.ok);
    EXPECT_TRUE(fed.responses.empty());
}

// A 2xx answer to CONNECT ends at its header block: what follows is the
// tunnel, no body and no next response, and stays in the buffer for its owner.
TEST(HttpResponseReaderTest, SuccessfulConnectEndsAtItsHeadAndLeavesTheTunnelBytes) {
    const std::string head = "HTTP/1.1 200 Connection established\r\nProxy-Agent: p\r\n\r\n";
    // The tunnel data contains a blank line of its own, so a reader that went on looking for a
    // head would find an end to it.
    const std::string wire = head + "tunnel bytes\r\n\r\n";
    for (size_t cut = 0; cut <= wire.size(); ++cut) {
        SCOPED_TRACE("split at " + std::to_string(cut));
        StreamBuffer buffer(1 << 20, 100);
        HttpResponseReader reader(1000);
        // Must come before the answer is parsed: nothing in the response itself tells that it
        // answers a CONNECT.
        reader.setRequestMethod(String(u"CONNECT"));
        std::vector<HttpResponse> responses;
        auto deliver = [&responses](HttpResponse& response) { responses.push_back(response); };
        for (const std::string& piece : {wire.substr(0, cut), wire.substr(cut)}) {
            ASSERT_TRUE(buffer.write(toCoreBinary(piece)));
            ASSERT_TRUE(reader.parse(&buffer, deliver));
        }
        ASSERT_EQ(responses.size(), 1u);
        EXPECT_EQ(responses[0].status, 200);
        EXPECT_TRUE(responses[0].body.isEmpty());
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(buffer.length())), "tunnel bytes\r\n\r\n");
        // An open tunnel does not count as being between responses, so the connection cannot pass
        // for one that is free for another request.
        EXPECT_FALSE(reader.isAtRest());
        // The close must not turn the tunnel bytes into a late body or a second response.
        reader.finish(&buffer, deliver);
        EXPECT_EQ(responses.size(), 1u);
    }
}

TEST(HttpResponseReaderTest, ConnectRefusalIsFramedAsUsualAndOtherMethodsWaitForTheClose) {
    StreamBuffer buffer(1 << 20, 100);
    HttpResponseReader reader(1000);
    std::vector<HttpResponse> responses;
    auto deliver = [&responses](HttpResponse& response) { responses.push_back(response); };
    reader.setRequestMethod(String(u"CONNECT"));
    // A refusal opens no tunnel, so its 3-byte body is read by length and the reader comes back to
    // rest, ready for the next request.
    buffer.write(toCoreBinary("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 3\r\n\r\nabc"));
    ASSERT_TRUE(reader.parse(&buffer, deliver));
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(toBytes(responses[0].body), "abc");
    EXPECT_TRUE(reader.isAtRest());

    reader.setRequestMethod(String(u"GET"));
    // The same kind of head that ends a CONNECT at once is an ordinary response for GET. Having no
    // length, it stays undelivered until finish().
    buffer.write(toCoreBinary("HTTP/1.1 200 Connection established\r\nProxy-Agent: p\r\n\r\nrest"));
    ASSERT_TRUE(reader.parse(&buffer, deliver));
    EXPECT_EQ(responses.size(), 1u);
    reader.finish(&buffer, deliver);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(toBytes(responses[1].body), "rest");
}

TEST(HttpResponseReaderTest, AtRestOnlyBetweenResponses) {
    StreamBuffer buffer(1 << 20, 100);
    HttpResponseReader reader(1000);
    EXPECT_TRUE(reader.isAtRest());
    buffer.write(toCoreBinary("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\na"));
    // True means only that the stream is not broken; with 1 of 2 body bytes the response is still
    // unfinished. The callback is null because this test looks only at the state, and the second
    // call completes a response without one.
    EXPECT_TRUE(reader.parse(&buffer, nullptr));
    EXPECT_FALSE(reader.isAtRest());
    EXPECT_EQ(reader.state(), HttpResponseReader::WAIT_BODY);
    buffer.write(toCoreBinary("b"));
    EXPECT_TRUE(reader.parse(&buffer, nullptr));
    EXPECT_TRUE(reader.isAtRest());
}

} // namespace
