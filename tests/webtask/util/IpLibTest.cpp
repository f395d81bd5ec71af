#include "webtask/util/IpLib.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::IpLib;

// One table line: both addresses padded to sixteen characters.
std::string line(const std::string& start, const std::string& end, const std::string& location) {
    std::string out = start;
    out.resize(16, ' ');
    out += end;
    out.resize(32, ' ');
    return out + location;
}

class IpLibTest : public qk::test::SandboxTest {
protected:
    IpLib load(const std::vector<std::string>& lines, const std::string& ending = "\r\n") {
        std::string text;
        for (const std::string& l : lines) {
            text += l + ending;
        }
        return IpLib(toCoreString(m_sandbox.write("iplib.txt", text)));
    }
    static std::string at(const IpLib& lib, const char* ip) { return toUtf8(lib.lookup(toCoreString(ip))); }
};

const std::vector<std::string> TABLE = {
    line("1.0.0.0", "1.0.0.255", "澳大利亚  CZ88.NET"),
    line("1.0.2.0", "1.0.2.255", "福建省 电信"),
    line("10.0.0.0", "10.255.255.255", "局域网"),
    line("127.0.0.1", "127.0.0.1", "本机地址  CZ88.NET"),
    line("255.255.255.0", "255.255.255.255", "保留地址"),
};

// Addresses at the edges of every range, in the gaps, and outside them all.
TEST_F(IpLibTest, AnswersAddressesAtTheRangeEdges) {
    const IpLib lib = load(TABLE);
    ASSERT_EQ(lib.count(), 5);
    struct Case {
        const char* ip;
        std::vector<std::string> oneOf;
    };
    const std::vector<Case> cases = {
        {"1.0.0.0", {"澳大利亚"}},
        {"1.0.0.7", {"澳大利亚"}},
        {"1.0.0.255", {"澳大利亚"}},
        {"1.0.2.0", {"福建省 电信"}},
        {"1.0.2.255", {"福建省 电信"}},
        {"10.0.0.0", {"局域网"}},
        {"10.128.0.1", {"局域网"}},
        {"10.255.255.255", {"局域网"}},
        {"127.0.0.1", {"本机地址"}},
        {"255.255.255.0", {"保留地址"}},
        {"255.255.255.255", {"保留地址"}},
        // Gaps give a neighbour, never the empty text.
        {"1.0.1.5", {"澳大利亚", "福建省 电信"}},
        {"1.0.3.0", {"福建省 电信", "局域网"}},
        {"127.0.0.2", {"本机地址", "保留地址"}},
        // Below the first range, above the last.
        {"0.0.0.1", {"澳大利亚"}},
        {"0.255.255.255", {"澳大利亚"}},
        // An address that does not read is 0.
        {"not an ip", {"澳大利亚"}},
    };
    for (const Case& c : cases) {
        const std::string found = at(lib, c.ip);
        bool ok = false;
        for (const std::string& expected : c.oneOf) {
            ok = ok || found == expected;
        }
        EXPECT_TRUE(ok) << c.ip << " gave " << found;
    }
}

// Every address of a dense table finds its own range, whatever the size.
TEST_F(IpLibTest, EveryRangeIsFoundInTablesOfEverySize) {
    for (int size = 1; size <= 40; ++size) {
        std::vector<std::string> lines;
        for (int i = 0; i < size; ++i) {
            const std::string a = "10.0." + std::to_string(i) + ".";
            lines.push_back(line(a + "0", a + "127", "r" + std::to_string(i)));
        }
        const IpLib lib = load(lines);
        ASSERT_EQ(lib.count(), size);
        for (int i = 0; i < size; ++i) {
            const std::string a = "10.0." + std::to_string(i) + ".";
            for (const char* last : {"0", "64", "127"}) {
                ASSERT_EQ(lib.find(toCoreString(a + last)), i) << size << " " << a << last;
            }
            // The gap after each range gives this range or the next.
            const int gap = lib.find(toCoreString(a + "200"));
            EXPECT_TRUE(gap == i || gap == i + 1) << size << " " << a << "200 gave " << gap;
        }
    }
}

TEST_F(IpLibTest, TableFromChineseWindowsIsReadAsGb18030) {
    // 北京市 电信 / 广东省深圳市 in GB18030, the publisher mark behind each.
    const std::string text =
        line("1.0.0.0", "1.0.0.255", "\xB1\xB1\xBE\xA9\xCA\xD0 \xB5\xE7\xD0\xC5  CZ88.NET") + "\r\n" +
        line("2.0.0.0", "2.0.0.255", "\xB9\xE3\xB6\xAB\xCA\xA1\xC9\xEE\xDB\xDA\xCA\xD0") + "\r\n";
    const IpLib lib(toCoreString(m_sandbox.write("iplib.txt", text)));
    ASSERT_EQ(lib.count(), 2);
    EXPECT_EQ(at(lib, "1.0.0.1"), "北京市 电信");
    EXPECT_EQ(at(lib, "2.0.0.1"), "广东省深圳市");
}

TEST_F(IpLibTest, LinesAreCutAsTheColumnsSay) {
    const std::string long40 =
        "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
    const IpLib lib = load({
        line("1.0.0.0", "1.0.0.255", long40),
        // The mark in the middle of a location goes too.
        line("2.0.0.0", "2.0.0.255", "前  CZ88.NET后"),
        // Addresses that do not read are 0; a short line has no location.
        line("junk", "3.0.0.255", "坏"),
        "4.0.0.0         4.0.0.9",
    });
    ASSERT_EQ(lib.count(), 4);
    EXPECT_EQ(toUtf8(qk::core::String(lib.item(0).location)), long40.substr(0, 39 * 3));
    EXPECT_EQ(toUtf8(qk::core::String(lib.item(1).location)), "前后");
    EXPECT_EQ(lib.item(2).start, 0u);
    EXPECT_EQ(lib.item(2).end, (3u << 24) + 255u);
    EXPECT_EQ(lib.item(3).start, 4u << 24);
    EXPECT_EQ(lib.item(3).end, (4u << 24) + 9u);
    EXPECT_EQ(lib.item(3).location[0], 0);
}

TEST_F(IpLibTest, BlankLineEndsTheTable) {
    const IpLib lib = load({TABLE[0], TABLE[1], "", TABLE[2], TABLE[3]});
    EXPECT_EQ(lib.count(), 2);
    // The last line may end without CR LF.
    const IpLib unterminated(toCoreString(m_sandbox.write("last.txt", TABLE[0] + "\r\n" + TABLE[1])));
    EXPECT_EQ(unterminated.count(), 2);
    EXPECT_EQ(at(unterminated, "1.0.2.9"), "福建省 电信");
}

TEST_F(IpLibTest, MissingOrEmptyTableAnswersNothing) {
    const IpLib missing(toCoreString(m_sandbox.file("nowhere.txt")));
    EXPECT_EQ(missing.count(), 0);
    EXPECT_EQ(missing.find(toCoreString("1.2.3.4")), -1);
    EXPECT_EQ(at(missing, "1.2.3.4"), "");
    const IpLib empty = load({""});
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(at(empty, "1.2.3.4"), "");
}

} // namespace
