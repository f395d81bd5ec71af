/*
 * Checks a settings file of key{value} entries by working on real files in a sandbox folder. The
 * constructor and load() read the file into memory, set() changes memory and then writes the whole
 * file, and assign() changes memory alone. The tests therefore look from two sides: get() for what
 * readers see, and the bytes on disk for what was saved.
 */
#include "util/Properties.h"

#include <string>

#include <sys/stat.h>

#include <dirent.h>
#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/System.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::util::Properties;

// Hidden files count too, so a temporary file left behind by a save would show. The folder must
// exist.
int entriesIn(const std::string& folder) {
    int count = 0;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = ::readdir(dir)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") {
            ++count;
        }
    }
    ::closedir(dir);
    return count;
}

class PropertiesTest : public qk::test::SandboxTest {};

TEST_F(PropertiesTest, ExpandsAppDirForReadersAndKeepsItInTheFile) {
    const std::string path = m_sandbox.write("properties.cfg", "java.path{%APP_DIR%/jre/bin/java}\r\n");
    Properties properties(toCoreString(path));
    const std::string appDir = toUtf8(qk::core::System::applicationDirectory());
    ASSERT_FALSE(appDir.empty());
    EXPECT_EQ(toUtf8(properties.get(String(u"java.path"))), appDir + "/jre/bin/java");

    // Setting another key rewrites every entry, which shows that the placeholder is saved as it
    // stands and not as the expanded path.
    EXPECT_TRUE(properties.set(String(u"other"), String(u"x")));
    EXPECT_EQ(qk::test::Sandbox::read(path), "java.path{%APP_DIR%/jre/bin/java}\r\nother{x}\r\n");

    EXPECT_TRUE(properties.set(String(u"dir"), String(u"%APP_DIR%%APP_DIR%")));
    EXPECT_EQ(toUtf8(properties.get(String(u"dir"))), appDir + appDir);
}

TEST_F(PropertiesTest, WritesEntriesInKeyOrderWithoutByteOrderMark) {
    const std::string path = m_sandbox.file("p.cfg");
    Properties properties(toCoreString(path));
    EXPECT_TRUE(properties.set(String(u"b"), String(u"2")));
    EXPECT_TRUE(properties.set(String(u"a"), String(u"中{x}")));
    EXPECT_TRUE(properties.set(String(u"B"), String()));
    // Keys sort by character code, so capital B comes before a. The value with {x} is allowed
    // because its braces pair up.
    EXPECT_EQ(qk::test::Sandbox::read(path), "B{}\r\na{\xE4\xB8\xAD{x}}\r\nb{2}\r\n");
    // Setting an unchanged value still rewrites the file, dropping stray text.
    m_sandbox.write("p.cfg", "# note\r\nb{2}");
    // The file was changed behind the object's back; without this load, set() would write the old
    // a and B entries again.
    properties.load();
    EXPECT_TRUE(properties.set(String(u"b"), String(u"2")));
    EXPECT_EQ(qk::test::Sandbox::read(path), "b{2}\r\n");
}

TEST_F(PropertiesTest, MissingFileReadsEmptyAndFirstSetCreatesIt) {
    const std::string path = m_sandbox.file("new.cfg");
    Properties properties(toCoreString(path));
    EXPECT_TRUE(properties.get(String(u"absent")).isEmpty());
    // get() returns a reference, and for an absent key it is this shared constant, so it stays
    // valid after the call.
    EXPECT_EQ(&properties.get(String(u"absent")), &String::EMPTY);
    EXPECT_TRUE(properties.set(String(u"k"), String(u"v")));
    EXPECT_EQ(qk::test::Sandbox::read(path), "k{v}\r\n");
    // Nothing is left beside the file, and a new shared file is world-readable
    // whatever the umask.
    EXPECT_EQ(entriesIn(m_sandbox.path()), 1);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the permission bits alone, as st_mode also holds the file type.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(PropertiesTest, ReadsFilesWithByteOrderMarkAndReloads) {
    const std::string path = m_sandbox.write("bom.cfg", "\xEF\xBB\xBFkey{value}");
    Properties properties(toCoreString(path));
    EXPECT_EQ(toUtf8(properties.get(String(u"key"))), "value");
    m_sandbox.write("bom.cfg", "key{changed}");
    // A change on disk stays unseen until load() is called.
    EXPECT_EQ(toUtf8(properties.get(String(u"key"))), "value");
    properties.load();
    EXPECT_EQ(toUtf8(properties.get(String(u"key"))), "changed");
}

TEST_F(PropertiesTest, RefusesEntriesThatWouldNotReadBack) {
    const std::string path = m_sandbox.file("p.cfg");
    Properties properties(toCoreString(path));
    ASSERT_TRUE(properties.set(String(u"keep"), String(u"1")));
    // A space, a tab or a brace in a key would break the entry when it is read again. A refused
    // set() leaves both memory and file as they were.
    const char16_t* badKeys[] = {u"a b", u"a{b", u"tab\tkey"};
    for (const char16_t* key : badKeys) {
        EXPECT_FALSE(properties.set(String(key), String(u"v")));
        EXPECT_TRUE(properties.get(String(key)).isEmpty());
    }
    // Braces must pair up in order: "a}b" closes one that was not opened, "{" leaves one open, and
    // "}{" has equal numbers but closes first.
    const char16_t* badValues[] = {u"a}b", u"{", u"}{"};
    for (const char16_t* value : badValues) {
        EXPECT_FALSE(properties.set(String(u"k"), String(value)));
    }
    EXPECT_TRUE(properties.get(String(u"k")).isEmpty());
    EXPECT_EQ(qk::test::Sandbox::read(path), "keep{1}\r\n");
    Properties reread(toCoreString(path));
    EXPECT_EQ(toUtf8(reread.get(String(u"keep"))), "1");
}

TEST_F(PropertiesTest, PrivateFileIsOwnerOnly) {
    const std::string path = m_sandbox.write("user.cfg", "user.name{x}", 0644);
    // The second argument makes the file private: the next save tightens the existing 0644 to
    // 0600.
    Properties properties(toCoreString(path), true);
    ASSERT_TRUE(properties.set(String(u"user.pwd"), String(u"c2VjcmV0")));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Without that argument an existing file keeps its own mode, here 0640, instead of getting the
    // 0644 of a new one.
    const std::string shared = m_sandbox.write("shared.cfg", "", 0640);
    Properties plain(toCoreString(shared));
    ASSERT_TRUE(plain.set(String(u"a"), String(u"b")));
    ASSERT_EQ(::stat(shared.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(PropertiesTest, FailedWriteKeepsMemoryAndReportsIt) {
    const std::string path = m_sandbox.file("missing-folder/p.cfg");
    Properties properties(toCoreString(path));
    // The folder does not exist, so the write fails. Here false still leaves the new value in
    // memory, unlike the false for a refused entry, which changes nothing.
    EXPECT_FALSE(properties.set(String(u"k"), String(u"v")));
    EXPECT_EQ(toUtf8(properties.get(String(u"k"))), "v");
}

TEST_F(PropertiesTest, AssignReplacesMemoryAndLeavesTheFile) {
    const std::string path = m_sandbox.write("config.cfg", "old{1}");
    Properties properties(toCoreString(path));
    qk::core::Dictionary<String> entries;
    entries[String(u"new")] = String(u"%APP_DIR%/x");
    entries[String(u"bad key")] = String(u"lost");
    entries[String(u"open")] = String(u"{");
    // Entries that set() would refuse are dropped without a report, so only "new" remains of the
    // three.
    properties.assign(entries);
    EXPECT_EQ(qk::test::Sandbox::read(path), "old{1}");
    EXPECT_TRUE(properties.get(String(u"old")).isEmpty());
    const std::string appDir = toUtf8(qk::core::System::applicationDirectory());
    EXPECT_EQ(toUtf8(properties.get(String(u"new"))), appDir + "/x");
    ASSERT_EQ(properties.entries().count(), 1);
    // entries() expands the placeholder just as get() does.
    EXPECT_EQ(toUtf8(properties.entries().value(String(u"new"))), appDir + "/x");

    // The next change writes what memory holds, the placeholder kept.
    ASSERT_TRUE(properties.set(String(u"k"), String(u"v")));
    // The whole file is written from memory, so "old" disappears from it only now.
    EXPECT_EQ(qk::test::Sandbox::read(path), "k{v}\r\nnew{%APP_DIR%/x}\r\n");
}

} // namespace
