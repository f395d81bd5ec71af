/*
 * Drives HttpCapsulator over an in-memory StreamBuffer: write tests compare the bytes left there,
 * read tests put bytes in and take lines, headers, content or chunks out. A read returns false
 * both when more bytes are needed and when the input can no longer become valid, and isMalformed()
 * tells the two apart. A read that is only waiting keeps its bytes for a later try, so tests
 * append the rest and call the same read again. What follows a complete line, header block or
 * chunk must stay in the buffer for the next read.
 */
#include "net/channel/HttpCapsulator.h"

#include <algorithm>
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "core/io/StreamBuffer.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::StreamBuffer;
using qk::core::String;
using qk::net::HttpCapsulator;
using qk::test::toCoreBinary;
using qk::test::toUtf8;

// Copies by length rather than up to a NUL, so binary content would compare in full.
std::string unread(const StreamBuffer& buffer) {
    return std::string(buffer.data(), static_cast<size_t>(buffer.length()));
}

TEST(HttpCapsulatorTest, WritesRequestLineAndHeadersInKeyOrder) {
    StreamBuffer buffer(INT_MAX, 10240);
    HttpCapsulator capsulator(&buffer);
    Dictionary<String> headers;
    // Names compare by character code: "Accept" and "accept" are separate headers, and the
    // lower-case one comes last, after "Host".
    headers[String(u"Host")] = String(u"h");
    headers[String(u"Connection")] = String(u"Keep-Alive");
    headers[String(u"accept")] = String(u"x");
    headers[String(u"Accept")] = String(u"*/*");
    ASSERT_TRUE(capsulator.writeRequestLine(String(u"GET"), String(u"/x?y=1"), String(u"HTTP/1.1")));
    ASSERT_TRUE(capsulator.writeHeaders(headers));
    EXPECT_EQ(unread(buffer), "GET /x?y=1 HTTP/1.1\r\nAccept: */*\r\nConnection: Keep-Alive\r\nHost: h\r\n"
                              "accept: x\r\n\r\n");
}

TEST(HttpCapsulatorTest, SplitsMultiValuesAndSkipsEmptyOnes) {
    StreamBuffer buffer(INT_MAX, 10240);
    HttpCapsulator capsulator(&buffer);
    Dictionary<String> headers;
    // An empty value writes no line at all. CR LF inside a value splits it, and each piece gets a
    // line with the name repeated, which undoes the joining that readHeaders() does.
    headers[String(u"Cookie")] = String();
    headers[String(u"X-Multi")] = String(u"a\r\nb");
    headers[String(u"X-Name")] = String(u"中");
    ASSERT_TRUE(capsulator.writeHeaders(headers));
    EXPECT_EQ(unread(buffer), "X-Multi: a\r\nX-Multi: b\r\nX-Name: \xE4\xB8\xAD\r\n\r\n");
}

TEST(HttpCapsulatorTest, WritesStatusLineContentAndChunks) {
    StreamBuffer buffer(INT_MAX, 10240);
    HttpCapsulator capsulator(&buffer);
    ASSERT_TRUE(capsulator.writeStatusLine(String(u"HTTP/1.1"), 404, String(u"Not Found")));
    ASSERT_TRUE(capsulator.writeContent(toCoreBinary("xy")));
    // 26 bytes give the size line "1a", in lower-case hexadecimal. Content carries no line end of
    // its own, so that size follows "xy" directly.
    ASSERT_TRUE(capsulator.writeChunk(toCoreBinary(std::string(26, 'z'))));
    // An empty chunk is the end mark of a chunked body: size 0 and an empty line. Writing one in
    // mid-body would end it early.
    ASSERT_TRUE(capsulator.writeChunk(Binary()));
    EXPECT_EQ(unread(buffer), "HTTP/1.1 404 Not Found\r\nxy1a\r\n" + std::string(26, 'z') + "\r\n0\r\n\r\n");
}

TEST(HttpCapsulatorTest, EveryOperationFailsWithoutBuffer) {
    HttpCapsulator capsulator(nullptr);
    String a;
    int status = 0;
    Dictionary<String> headers;
    Binary out;
    EXPECT_FALSE(capsulator.writeRequestLine(a, a, a));
    EXPECT_FALSE(capsulator.writeStatusLine(a, 1, a));
    EXPECT_FALSE(capsulator.writeHeaders(headers));
    EXPECT_FALSE(capsulator.writeContent(out));
    EXPECT_FALSE(capsulator.writeChunk(out));
    EXPECT_FALSE(capsulator.readStatusLine(&a, &status, &a));
    EXPECT_FALSE(capsulator.readRequestLine(&a, &a, &a));
    EXPECT_FALSE(capsulator.readHeaders(&headers));
    // A minimum of 0 asks for no bytes, so the absent buffer is what makes this fail.
    EXPECT_FALSE(capsulator.readContent(&out, 0));
    EXPECT_FALSE(capsulator.readChunk(&out));
    // Also the answer for text that is not found, so a caller has one value to test for.
    EXPECT_EQ(capsulator.find(0, toCoreBinary("x")), -1);
}

TEST(HttpCapsulatorTest, FindsAmongUnreadBytes) {
    StreamBuffer buffer(100, 10);
    buffer.write(toCoreBinary("abc\r\ndef\r\n"));
    HttpCapsulator capsulator(&buffer);
    EXPECT_EQ(capsulator.find(0, toCoreBinary("\r\n")), 3);
    // The start offset does not shift the result: searching from 4 gives 8, counted from the first
    // unread byte.
    EXPECT_EQ(capsulator.find(4, toCoreBinary("\r\n")), 8);
    EXPECT_EQ(capsulator.find(0, toCoreBinary("zz")), -1);
    // Leaves "\ndef\r\n", so the CR LF that was at 8 is now at 4. Positions found before a skip
    // are no longer valid after it.
    buffer.skip(4);
    EXPECT_EQ(capsulator.find(0, toCoreBinary("\r\n")), 4);
}

TEST(HttpCapsulatorTest, ReadsStatusLines) {
    struct Case {
        std::string line;
        std::string version;
        int status;
        std::string reason;
    };
    // A status that is no number reads as 0 and the line still counts as well formed, so callers
    // have to check the value. One blank separates status and reason; a second one belongs to the
    // reason, as in " two  blanks".
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n", "HTTP/1.1", 200, "OK"},
        {"HTTP/1.1 404 Not Found\r\n", "HTTP/1.1", 404, "Not Found"},
        {"HTTP/1.0 204\r\n", "HTTP/1.0", 204, ""},
        {"HTTP/1.1 abc x\r\n", "HTTP/1.1", 0, "x"},
        {"HTTP/1.1 200  two  blanks\r\n", "HTTP/1.1", 200, " two  blanks"},
        {"\r\n", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        StreamBuffer buffer(1000, 100);
        HttpCapsulator capsulator(&buffer);
        String version;
        String reason;
        // No case expects -1, so a status that was never set would show.
        int status = -1;
        // Holds back the LF: a CR alone does not end the line, and the first read must leave
        // everything in place for the second.
        buffer.write(toCoreBinary(c.line.substr(0, c.line.size() - 1)));
        EXPECT_FALSE(capsulator.readStatusLine(&version, &status, &reason));
        buffer.write(toCoreBinary("\n"));
        ASSERT_TRUE(capsulator.readStatusLine(&version, &status, &reason));
        EXPECT_EQ(toUtf8(version), c.version);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(toUtf8(reason), c.reason);
        EXPECT_TRUE(buffer.isEmpty());
        EXPECT_FALSE(capsulator.isMalformed());
    }
}

TEST(HttpCapsulatorTest, ReadsRequestLine) {
    StreamBuffer buffer(1000, 100);
    // The bytes after the CR LF belong to whatever comes next and must not be consumed with the
    // line.
    buffer.write(toCoreBinary("CONNECT h:80 HTTP/1.1\r\nrest"));
    HttpCapsulator capsulator(&buffer);
    String method;
    String path;
    String version;
    ASSERT_TRUE(capsulator.readRequestLine(&method, &path, &version));
    EXPECT_EQ(toUtf8(method), "CONNECT");
    EXPECT_EQ(toUtf8(path), "h:80");
    EXPECT_EQ(toUtf8(version), "HTTP/1.1");
    EXPECT_EQ(unread(buffer), "rest");
}

TEST(HttpCapsulatorTest, ReadsHeaderBlocks) {
    StreamBuffer buffer(1000, 100);
    HttpCapsulator capsulator(&buffer);
    Dictionary<String> headers;
    // A leftover entry shows when the dictionary is replaced: a read that still waits leaves it
    // alone, a successful one removes it.
    headers[String(u"old")] = String(u"x");
    // Only the last LF is absent, so the closing CR LF CR LF is not complete yet.
    buffer.write(
        toCoreBinary("Set-Cookie: a=1\r\nHost:  h \r\nSet-Cookie: b=2\r\nX-Empty:\r\nbroken\r\nY: z\r\n\r"));
    EXPECT_FALSE(capsulator.readHeaders(&headers));
    EXPECT_TRUE(headers.contains(String(u"old")));
    buffer.write(toCoreBinary("\nbody"));
    ASSERT_TRUE(capsulator.readHeaders(&headers));
    EXPECT_FALSE(headers.contains(String(u"old")));
    // Repeated names join with CR LF in order of arrival, so neither cookie is lost.
    EXPECT_EQ(toUtf8(headers.value(String(u"Set-Cookie"))), "a=1\r\nb=2");
    EXPECT_EQ(toUtf8(headers.value(String(u"Host"))), "h");
    EXPECT_TRUE(headers.contains(String(u"X-Empty")));
    // A line without ":" runs on into the next line's name.
    EXPECT_EQ(toUtf8(headers.value(String(u"broken\r\nY"))), "z");
    EXPECT_EQ(unread(buffer), "body");

    buffer.clear();
    // With no headers, the closing CR LF has no line before it. A search for CR LF CR LF alone
    // would wait here without end.
    buffer.write(toCoreBinary("\r\nnext"));
    ASSERT_TRUE(capsulator.readHeaders(&headers));
    EXPECT_TRUE(headers.isEmpty());
    EXPECT_EQ(unread(buffer), "next");
}

TEST(HttpCapsulatorTest, RepeatedNameAfterEmptyValueStillJoins) {
    StreamBuffer buffer(1000, 100);
    HttpCapsulator capsulator(&buffer);
    Dictionary<String> headers;
    buffer.write(toCoreBinary("A:\r\nA: 2\r\n\r\n"));
    ASSERT_TRUE(capsulator.readHeaders(&headers));
    // Joining depends on the name being present, not on its value: "" and "2" give "\r\n2". A test
    // for an empty value would lose the first line.
    EXPECT_EQ(toUtf8(headers.value(String(u"A"))), "\r\n2");
}

TEST(HttpCapsulatorTest, HeadAboveTheCapIsMalformed) {
    const int limit = HttpCapsulator::HEAD_LIMIT;
    for (int length : {limit - 1, limit, limit + 1}) {
        SCOPED_TRACE(length);
        // A status line of `length` bytes before its CR LF.
        StreamBuffer buffer(1 << 20, 100);
        HttpCapsulator capsulator(&buffer);
        // "HTTP/1.1 200 " takes 13 bytes, so the filler brings the line to exactly length bytes.
        std::string line = "HTTP/1.1 200 " + std::string(static_cast<size_t>(length) - 13, 'r');
        buffer.write(toCoreBinary(line));
        String version;
        String reason;
        int status = 0;
        EXPECT_FALSE(capsulator.readStatusLine(&version, &status, &reason));
        // One byte over the limit settles it before any line end arrives, so a peer that sends no
        // CR LF cannot make the buffer grow on. At the limit itself the question is still open.
        EXPECT_EQ(capsulator.isMalformed(), length > limit);
        buffer.write(toCoreBinary("\r\n"));
        EXPECT_EQ(capsulator.readStatusLine(&version, &status, &reason), length <= limit);

        // A header block of `length` bytes before its CR LF CR LF.
        StreamBuffer block(1 << 20, 100);
        HttpCapsulator headerReader(&block);
        // "X: " takes 3 bytes. The closing CR LF CR LF is not counted, so a block at the limit
        // fills limit + 4 bytes of buffer.
        block.write(toCoreBinary("X: " + std::string(static_cast<size_t>(length) - 3, 'v') + "\r\n\r\n"));
        Dictionary<String> headers;
        EXPECT_EQ(headerReader.readHeaders(&headers), length <= limit);
        EXPECT_EQ(headerReader.isMalformed(), length > limit);
    }
}

// The verdict on a head at the cap must not depend on where the stream is
// split: a line or block of exactly HEAD_LIMIT bytes is read even when its end
// arrives byte by byte.
TEST(HttpCapsulatorTest, HeadAtTheCapIsReadWhereverItsEndIsSplit) {
    const int limit = HttpCapsulator::HEAD_LIMIT;
    for (int length : {limit - 1, limit, limit + 1}) {
        const std::string line =
            "HTTP/1.1 200 " + std::string(static_cast<size_t>(length) - 13, 'r') + "\r\n";
        const std::string block = "X: " + std::string(static_cast<size_t>(length) - 3, 'v') + "\r\n\r\n";
        // tail is how many final bytes come singly. 0 delivers all at once, and 4 holds back a
        // block's whole CR LF CR LF, or a line's CR LF with the two bytes before it.
        for (size_t tail = 0; tail <= 4; ++tail) {
            SCOPED_TRACE("length " + std::to_string(length) + ", last " + std::to_string(tail) +
                         " bytes apart");
            StreamBuffer lineBuffer(1 << 20, 100);
            HttpCapsulator lineReader(&lineBuffer);
            String version;
            String reason;
            int status = 0;
            const size_t lineCut = line.size() - std::min(tail, line.size());
            lineBuffer.write(toCoreBinary(line.substr(0, lineCut)));
            // At the limit with tail 1, the buffer now holds limit + 1 bytes, the last of them a
            // CR. Judging by the buffered count alone would refuse a line that one LF completes.
            bool read = lineReader.readStatusLine(&version, &status, &reason);
            // Stops at the first verdict: once the line is read its bytes are gone, and a further
            // call would overwrite the result with false.
            for (size_t i = lineCut; i < line.size() && !read && !lineReader.isMalformed(); ++i) {
                lineBuffer.write(toCoreBinary(line.substr(i, 1)));
                read = lineReader.readStatusLine(&version, &status, &reason);
            }
            EXPECT_EQ(read, length <= limit);
            EXPECT_EQ(lineReader.isMalformed(), length > limit);

            StreamBuffer blockBuffer(1 << 20, 100);
            HttpCapsulator blockReader(&blockBuffer);
            Dictionary<String> headers;
            const size_t blockCut = block.size() - tail;
            blockBuffer.write(toCoreBinary(block.substr(0, blockCut)));
            // A block at the limit with tail 1 shows limit + 3 bytes here, ending in CR LF CR.
            // Those three may be the start of the end mark and must not count against the cap yet.
            read = blockReader.readHeaders(&headers);
            for (size_t i = blockCut; i < block.size() && !read && !blockReader.isMalformed(); ++i) {
                blockBuffer.write(toCoreBinary(block.substr(i, 1)));
                read = blockReader.readHeaders(&headers);
            }
            EXPECT_EQ(read, length <= limit);
            EXPECT_EQ(blockReader.isMalformed(), length > limit);
        }
    }
}

// Outside text (a URL from a page, a cookie a server set) must never start a
// line of its own in a request: a lone CR or LF is refused, and nothing is
// written. CR LF in a header value still means one line per piece.
TEST(HttpCapsulatorTest, RefusesLineBreaksThatWouldInjectLines) {
    const String get(u"GET");
    const String version(u"HTTP/1.1");
    for (const char16_t* path : {u"/a\r\nX: y", u"/a\nX: y", u"/a\rX: y"}) {
        StreamBuffer buffer(INT_MAX, 100);
        HttpCapsulator capsulator(&buffer);
        // The text takes each of the three places in turn, so no part can go out unchecked. Even
        // the CR LF pair is refused here, unlike in a header value, since a request line cannot be
        // split.
        EXPECT_FALSE(capsulator.writeRequestLine(get, String(path), version));
        EXPECT_FALSE(capsulator.writeRequestLine(String(path), String(u"/"), version));
        EXPECT_FALSE(capsulator.writeRequestLine(get, String(u"/"), String(path)));
        // The check has to come before the first byte is written, or part of a refused line would
        // remain and be sent ahead of the next request.
        EXPECT_TRUE(buffer.isEmpty());
    }
    // In "a\r\nb\nX: y" the pair is an allowed split, but the piece after it holds a lone LF, so
    // splitting does not replace the check.
    for (const char16_t* value : {u"a\nX: y", u"a\rX: y", u"a\r\nb\nX: y", u"\n"}) {
        StreamBuffer buffer(INT_MAX, 100);
        HttpCapsulator capsulator(&buffer);
        Dictionary<String> headers;
        headers[String(u"Cookie")] = String(value);
        EXPECT_FALSE(capsulator.writeHeaders(headers));
        Dictionary<String> names;
        // "A" sorts ahead of the names that begin with "a". A writer that checked each header only
        // on reaching it would already have left "A: 1" in the buffer.
        names[String(u"A")] = String(u"1");
        names[String(value)] = String(u"1");
        EXPECT_FALSE(capsulator.writeHeaders(names));
        EXPECT_TRUE(buffer.isEmpty());
    }
}

TEST(HttpCapsulatorTest, ReadContentTakesTheWholeBuffer) {
    StreamBuffer buffer(1000, 100);
    HttpCapsulator capsulator(&buffer);
    Binary out;
    buffer.write(toCoreBinary("1234"));
    // The second argument is a minimum, not an amount: 4 bytes fall short of 5, while 7 are enough
    // and are all handed over.
    EXPECT_FALSE(capsulator.readContent(&out, 5));
    buffer.write(toCoreBinary("567"));
    ASSERT_TRUE(capsulator.readContent(&out, 5));
    EXPECT_EQ(out, toCoreBinary("1234567"));
    EXPECT_TRUE(buffer.isEmpty());
    // A negative minimum succeeds even on an empty buffer and replaces the earlier content of out
    // with nothing.
    ASSERT_TRUE(capsulator.readContent(&out, -1));
    EXPECT_TRUE(out.isEmpty());
    buffer.write(toCoreBinary("xy"));
    // A null target drops the bytes but still empties the buffer.
    ASSERT_TRUE(capsulator.readContent(nullptr, 0));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(HttpCapsulatorTest, ReadsChunkSizesFromTheirLeadingDigits) {
    struct Case {
        std::string sizeLine;
        int size; // -1: malformed
    };
    // Digits must start at the first character; a blank, a tab or ";" may end them, and "1a" is 1
    // * 16 + 10 = 26. "80000000" is 2^31, one more than a 32-bit int holds, so it is refused
    // rather than wrapped to a negative size.
    const Case cases[] = {
        {"1a", 26},       {"1A;ext=1", 26},
        {"1a ", 26},      {"1a\t;x", 26},
        {"0000a", 10},    {"0", 0},
        {"", -1},         {";ext", -1},
        {" 1a", -1},      {"zz", -1},
        {"-1", -1},       {"1g", -1},
        {"80000000", -1}, {"ffffffffffffffffff", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeLine);
        StreamBuffer buffer(1 << 20, 100);
        HttpCapsulator capsulator(&buffer);
        const std::string data(c.size > 0 ? static_cast<size_t>(c.size) : 0, 'd');
        buffer.write(toCoreBinary(c.sizeLine + "\r\n" + data + "\r\nnext"));
        // Old content shows whether out is replaced, even by the empty chunk of size 0.
        Binary out(toCoreBinary("stale"));
        if (c.size < 0) {
            EXPECT_FALSE(capsulator.readChunk(&out));
            // The size line is complete in each of these rows, so false must mean malformed here,
            // not waiting.
            EXPECT_TRUE(capsulator.isMalformed());
            continue;
        }
        ASSERT_TRUE(capsulator.readChunk(&out));
        EXPECT_EQ(out, toCoreBinary(data));
        EXPECT_EQ(unread(buffer), "next");
    }
}

TEST(HttpCapsulatorTest, ChunkWaitsForDataAndTrailer) {
    // Eight bytes, cut at 0 to 7: each split leaves something out, some of them inside a CR LF.
    const std::string wire = "3\r\nabc\r\n";
    for (size_t cut = 0; cut < wire.size(); ++cut) {
        StreamBuffer buffer(1000, 100);
        HttpCapsulator capsulator(&buffer);
        buffer.write(toCoreBinary(wire.substr(0, cut)));
        Binary out;
        // At cut 6 "abc" has arrived but its CR LF has not. Returning the chunk now would leave
        // that CR LF to be read as the next size line, which is malformed when empty.
        EXPECT_FALSE(capsulator.readChunk(&out)) << cut;
        EXPECT_FALSE(capsulator.isMalformed());
        buffer.write(toCoreBinary(wire.substr(cut)));
        ASSERT_TRUE(capsulator.readChunk(&out));
        EXPECT_EQ(out, toCoreBinary("abc"));
    }
}

} // namespace
