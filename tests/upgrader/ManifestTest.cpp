/*
 * Checks how a JSON manifest becomes a list of files: which paths and fields are accepted, how
 * they are normalised, and which files on disk differ from the list. The helpers entry and
 * manifest paste their arguments into the JSON unescaped, so a backslash in a path must arrive
 * already doubled. One Manifest can be parsed into repeatedly: success replaces its entries,
 * refusal keeps them.
 */
#include "upgrader/Manifest.h"

#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "upgrader/Sha256.h"

namespace {

using qk::test::toCoreBinary;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::upgrader::Manifest;

const std::string SHA_A = "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb"; // "a"
// Upper case, unlike SHA_A, so that parsing has digits to fold.
const std::string SHA_B = "3E23E8160039594A33894F6564E1B1348BBD7A0088D42C4ACB73EEAED59C009D"; // "b"

// The extra text lands just before the closing brace and must bring its own leading comma, as in
// ", \"mode\": \"755\"".
std::string entry(const std::string& path, const std::string& sha = SHA_A, const std::string& extra = "") {
    return "{\"path\": \"" + path + "\", \"url\": \"http://h/f\", \"sha256\": \"" + sha + "\"" + extra + "}";
}

std::string manifest(const std::vector<std::string>& entries) {
    std::string files;
    for (const std::string& e : entries) {
        files += (files.empty() ? "" : ", ") + e;
    }
    return "{\"version\": \"0.2.3\", \"files\": [" + files + "]}";
}

// Paths are judged part by part, with the backslash counting as a separator. A part that is empty,
// "." or ".." is refused, even in "a/..", which would not leave the folder; dots inside a longer
// name, as in "..name" or "a/...", are fine. Absolute paths, drive letters and control characters
// are refused too.
TEST(ManifestTest, SafePaths) {
    struct Case {
        const char* path;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"ZOLV", true},
        {"lib/libqt.so.6", true},
        {"a\\b", true},
        {"..name", true},
        {"name..", true},
        {"a/...", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"C:\\Windows\\x", false},
        {"c:x", false},
        {"..", false},
        {"../ZOLV", false},
        {"a/../../b", false},
        {"a\\..\\..\\b", false},
        {"a/..", false},
        {".", false},
        {"./a", false},
        {"a//b", false},
        {"a/", false},
        {"a\tb", false},
        {"a\nb", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Manifest::isSafePath(toCoreString(c.path)), c.safe) << c.path;
    }
    // A NUL unit would cut the path where the system reads it.
    EXPECT_FALSE(Manifest::isSafePath(qk::core::String(u"a\0b", 3)));
}

TEST(ManifestTest, ParsesEntriesInOrder) {
    Manifest m;
    ASSERT_TRUE(m.parse(
        toCoreBinary(manifest({entry("ZOLV", SHA_A, ", \"mode\": \"755\""), entry("lib\\\\x.so", SHA_B),
                               entry("doc/r.txt", SHA_A, ", \"mode\": \"0600\"")}))))
        << toUtf8(m.error());
    EXPECT_EQ(toUtf8(m.version()), "0.2.3");
    ASSERT_EQ(m.files().count(), 3);
    EXPECT_EQ(toUtf8(m.files()[0].path), "ZOLV");
    // The mode is a string of octal digits, with or without a leading zero: "755" gives 0755 and
    // "0600" gives 0600.
    EXPECT_EQ(m.files()[0].mode, 0755);
    EXPECT_EQ(toUtf8(m.files()[0].url.host), "h");
    // The path was lib\x.so once the JSON was read; it is stored with forward slashes.
    EXPECT_EQ(toUtf8(m.files()[1].path), "lib/x.so");
    // This entry gives no mode, so it gets the default.
    EXPECT_EQ(m.files()[1].mode, 0644);
    // Upper-case digits are accepted and kept lower case.
    EXPECT_EQ(toUtf8(m.files()[1].sha256),
              "3e23e8160039594a33894f6564e1b1348bbd7a0088d42c4acb73eeaed59c009d");
    EXPECT_EQ(m.files()[2].mode, 0600);
}

// Duplicates are found after normalising: "a/b" and "a\b" are the same file. The digest cases have
// 63 digits, 65 digits, and 64 characters with a "g" among them. The mode cases are a number
// instead of a string (493 is 0755 in decimal), a value above 0777, a digit that is not octal, and
// an empty string.
TEST(ManifestTest, RefusedManifestsLeaveTheEntriesAlone) {
    const std::vector<std::string> cases = {
        "",
        "[]",
        "{\"files\": []}",
        "{\"version\": 3, \"files\": []}",
        "{\"version\": \"1\"}",
        "{\"version\": \"1\", \"files\": {}}",
        manifest({"1"}),
        manifest({entry("../ZOLV")}),
        manifest({entry("/usr/bin/x")}),
        manifest({entry("C:\\\\x")}),
        manifest({entry("a"), entry("a")}),
        manifest({entry("a"), entry("b\\\\..\\\\a")}),
        manifest({entry("a/b"), entry("a\\\\b")}),
        manifest({entry("a", SHA_A.substr(1))}),
        manifest({entry("a", SHA_A + "0")}),
        manifest({entry("a", "g" + SHA_A.substr(1))}),
        manifest({entry("a", SHA_A, ", \"mode\": 493")}),
        manifest({entry("a", SHA_A, ", \"mode\": \"4755\"")}),
        manifest({entry("a", SHA_A, ", \"mode\": \"788\"")}),
        manifest({entry("a", SHA_A, ", \"mode\": \"\"")}),
        manifest({"{\"path\": \"a\", \"sha256\": \"" + SHA_A + "\"}"}),
        manifest({"{\"path\": \"a\", \"url\": \"https://h/a\", \"sha256\": \"" + SHA_A + "\"}"}),
        manifest({"{\"url\": \"http://h/a\", \"sha256\": \"" + SHA_A + "\"}"}),
    };
    for (const std::string& input : cases) {
        Manifest m;
        // A good manifest goes in first, so that each refusal has an entry it could wrongly drop
        // or replace.
        ASSERT_TRUE(m.parse(toCoreBinary(manifest({entry("kept")}))));
        EXPECT_FALSE(m.parse(toCoreBinary(input))) << input;
        EXPECT_FALSE(m.error().isEmpty()) << input;
        ASSERT_EQ(m.files().count(), 1) << input;
        EXPECT_EQ(toUtf8(m.files()[0].path), "kept") << input;
    }
}

TEST(ManifestTest, DifferingFilesAreMissingOrChanged) {
    qk::test::Sandbox sandbox;
    sandbox.write("same", "a");
    sandbox.write("changed", "b");
    sandbox.write("sub/deep", "a");
    // A folder stands where the manifest expects a file; it must be reported as differing, like a
    // missing file.
    ASSERT_EQ(mkdir(sandbox.file("folder").c_str(), 0755), 0);
    Manifest m;
    // All five entries carry the digest of "a", so "changed", which holds "b", fails on content
    // alone.
    ASSERT_TRUE(m.parse(toCoreBinary(
        manifest({entry("same"), entry("changed"), entry("missing"), entry("sub/deep"), entry("folder")}))));
    std::vector<std::string> names;
    for (const auto& e : m.differing(toCoreString(sandbox.path()))) {
        names.push_back(toUtf8(e.path));
    }
    // The names come in manifest order, and the two matching files are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"changed", "missing", "folder"}));
    // The same object is parsed again with only the matching files. Had the earlier entries
    // stayed, the result below would not be empty.
    ASSERT_TRUE(m.parse(toCoreBinary(manifest({entry("same"), entry("sub/deep")}))));
    EXPECT_TRUE(m.differing(toCoreString(sandbox.path())).isEmpty());
}

} // namespace
