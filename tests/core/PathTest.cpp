/*
 * Pins the path and command line text rules through tables of input and expected output. Inputs go
 * from UTF-8 to the core String and results come back as UTF-8, so expectations can be plain
 * literals. Together the tables show where the rules differ: parent and name treat a backslash as
 * a separator, while the two extension rules look only at dots.
 */
#include "core/Path.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::core::Path;
using qk::test::toCoreString;
using qk::test::toUtf8;

struct TextCase {
    const char* input;
    const char* expected;
};

void expectEach(const char* what, qk::core::String (*rule)(const qk::core::String&),
                const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        EXPECT_EQ(toUtf8(rule(toCoreString(c.input))), c.expected) << what << " of '" << c.input << "'";
    }
}

TEST(PathTest, SeparatorIsSlash) {
    EXPECT_EQ(toUtf8(qk::core::String(Path::separator)), "/");
}

TEST(PathTest, NormalizeTurnsBackslashesOnly) {
    expectEach("normalize", &Path::normalize,
               {{"", ""}, {"a\\b/c", "a/b/c"}, {"\\\\srv\\x", "//srv/x"}, {"a//b/./..", "a//b/./.."}});
}

// The text is cut at the last slash after backslashes are turned. A double slash keeps its first
// one, a//b giving a/, and /x keeps the root.
TEST(PathTest, ParentRules) {
    expectEach("parent", &Path::parent,
               {{"x", ""},
                {"a/b/c.txt", "a/b"},
                {"a\\b\\c.txt", "a/b"},
                {"a/", "a"},
                {"a//b", "a/"},
                {"/x", "/"},
                {"/", ""},
                {"", ""}});
}

TEST(PathTest, NameRules) {
    expectEach("name", &Path::name,
               {{"x", "x"}, {"a/b/c.txt", "c.txt"}, {"a\\b", "b"}, {"a/", ""}, {"/", ""}, {"", ""}});
}

TEST(PathTest, ExtensionRules) {
    // Neither normalised nor aware of separators: the rule works on the text.
    expectEach("extension", &Path::extension,
               {{"x", "x"}, {"a.tar.gz", "gz"}, {"a.", ""}, {"a.b/c", "b/c"}, {"a.b\\c", "b\\c"}, {"", ""}});
}

// Without a dot nothing is left, so x gives an empty text, and a dot in a folder counts:
// dir.d/file is cut to dir.
TEST(PathTest, RemoveExtensionRules) {
    expectEach("removeExtension", &Path::removeExtension,
               {{"x", ""}, {"a.tar.gz", "a.tar"}, {"dir.d/file", "dir"}, {".hidden", ""}, {"", ""}});
}

TEST(PathTest, SplitCommandLine) {
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    // Quotes group blanks and are dropped, even in the middle of a token, and a quoted nothing is
    // still a token. A backslash does not escape: in a\"b c" the quote after it opens a group,
    // giving a\b c.
    const std::vector<Case> cases = {
        {"", {}},
        {"   \t ", {}},
        {"a b", {"a", "b"}},
        {"  a\t\tb  ", {"a", "b"}},
        {"\"C:/Program Files/java\" -jar x.jar", {"C:/Program Files/java", "-jar", "x.jar"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\\\"b c\"", {"a\\b c"}},
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qk::test::toUtf8List(Path::splitCommandLine(toCoreString(c.line))), c.tokens)
            << "line '" << c.line << "'";
    }
}

TEST(PathTest, NormalizeCommandLineNormalisesOnlyTheProgram) {
    EXPECT_EQ(toUtf8(Path::normalizeCommandLine(toCoreString("\"a\\b c\\j.exe\"  -x\\y   z"))),
              "a/b c/j.exe -x\\y z");
}

TEST(PathTest, NativeFormIsUtf8AndStopsAtNul) {
    EXPECT_EQ(Path::toNative(toCoreString("数据\\a.txt")), "数据/a.txt");
    const char16_t withNul[] = {u'a', 0, u'b'};
    EXPECT_EQ(Path::toNative(qk::core::String(withNul, 3)), "a");
    EXPECT_EQ(toUtf8(Path::fromNative("数据/a")), "数据/a");
    EXPECT_EQ(Path::toNativeFolder(toCoreString("a/b//")), "a/b");
    // Trailing slashes go, but one is kept when nothing else remains, so the root does not become
    // an empty path.
    EXPECT_EQ(Path::toNativeFolder(toCoreString("//")), "/");
}

} // namespace
