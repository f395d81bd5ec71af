/*
 * Exercises the folder operations on a real disk: making, removing, moving, listing, copying,
 * clearing, counting and reading times. The tests arrange files through the sandbox or plain POSIX
 * calls, run the library on a full path, then check the outcome on disk or through a listing. The
 * fixture turns listings into UTF-8 name lists, so an expected order can be written as a literal.
 * Names are relative to the sandbox: at() turns one into the library's path, and m_sandbox.file()
 * into the path for POSIX calls.
 */
#include "core/Directory.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileSandboxTest.h"
#include "core/DateTime.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Array;
using qk::core::Directory;
using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8List;

using Names = std::vector<std::string>;

class DirectoryTest : public qk::test::FileSandboxTest {
protected:
    // mkdir makes a single level, so the parent must exist. A failed assertion here leaves only
    // this helper; the calling test goes on.
    void folder(const std::string& name) const {
        ASSERT_EQ(mkdir(m_sandbox.file(name).c_str(), 0755), 0) << name;
    }
    Names files(const std::string& name, bool recursive) const {
        Array<String> out;
        Directory::listFiles(at(name), &out, recursive);
        return toUtf8List(out);
    }
    Names folders(const std::string& name, bool recursive) const {
        Array<String> out;
        Directory::listDirectories(at(name), &out, recursive);
        return toUtf8List(out);
    }
    // The tree a/b/c beside x, with a file at every level.
    void tree(const std::string& root) const {
        // No folder is made first: these writes count on the sandbox creating missing parents.
        m_sandbox.write(root + "/f1", "1");
        m_sandbox.write(root + "/a/f2", "2");
        m_sandbox.write(root + "/a/b/f3", "3");
        m_sandbox.write(root + "/a/b/c/f4", "4");
        m_sandbox.write(root + "/x/f5", "5");
    }
};

TEST_F(DirectoryTest, MakeDirectoriesCases) {
    // A plain file in the way: no folder can be made over it or beneath it.
    m_sandbox.write("file", "x");
    struct Case {
        std::string path;
        bool ok;
    };
    // "one" comes twice because a folder that already exists counts as success. Backslashes
    // separate levels like slashes, and a doubled or trailing slash adds no level.
    const std::vector<Case> cases = {
        {"one", true},  {"one", true},  {"a/b/c", true}, {"p\\q\\r", true},
        {"t/u/", true}, {"s//v", true}, {"file", false}, {"file/sub", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Directory::makeDirectories(at(c.path)), c.ok) << c.path;
    }
    EXPECT_TRUE(Directory::exists(at("a/b/c")));
    // Three nested folders must exist, not a single one with backslashes in its name.
    EXPECT_TRUE(Directory::exists(at("p/q/r")));
    EXPECT_TRUE(Directory::exists(at("s/v")));
}

TEST_F(DirectoryTest, RemoveOnlyEmptyFolders) {
    folder("empty");
    m_sandbox.write("full/f", "x");
    EXPECT_TRUE(Directory::remove(at("empty/")));
    EXPECT_FALSE(onDisk("empty"));
    // A folder with content is refused whole; its file must survive the attempt.
    EXPECT_FALSE(Directory::remove(at("full")));
    EXPECT_TRUE(onDisk("full/f"));
    EXPECT_FALSE(Directory::remove(at("missing")));
}

TEST_F(DirectoryTest, MoveNeverReplaces) {
    m_sandbox.write("from/f", "x");
    folder("taken");
    // Even an empty target blocks the move, although POSIX rename would replace an empty folder.
    EXPECT_FALSE(Directory::move(at("from"), at("taken")));
    EXPECT_TRUE(onDisk("from/f"));
    EXPECT_TRUE(Directory::move(at("from/"), at("to")));
    EXPECT_TRUE(onDisk("to/f"));
    EXPECT_FALSE(onDisk("from"));
    // "from" has been moved away by now, so this is the case of a missing source.
    EXPECT_FALSE(Directory::move(at("from"), at("again")));
}

TEST_F(DirectoryTest, ListingIsSortedCaseFoldedThenExact) {
    for (const char* name : {"b", "B", "a", "C", "_x", "a2", "A1"}) {
        m_sandbox.write(std::string("d/") + name, "");
    }
    for (const char* name : {"zeta", "Alpha", "beta"}) {
        folder(std::string("d/") + name + "_dir");
    }
    // With case folded, b and B tie, and the exact comparison puts B (0x42) before b (0x62). The
    // underscore (0x5F) leads because letters fold to lower case, where a is 0x61; folded to upper
    // case it would come last.
    EXPECT_EQ(files("d", false), (Names{"_x", "a", "A1", "a2", "B", "b", "C"}));
    EXPECT_EQ(folders("d", false), (Names{"Alpha_dir", "beta_dir", "zeta_dir"}));
}

TEST_F(DirectoryTest, RecursiveOrder) {
    tree("t");
    EXPECT_EQ(files("t", false), Names{"f1"});
    // A folder's own files come first, then each subfolder is finished before the next, so
    // everything under a precedes x/f5.
    EXPECT_EQ(files("t", true), (Names{"f1", "a/f2", "a/b/f3", "a/b/c/f4", "x/f5"}));
    EXPECT_EQ(folders("t", false), (Names{"a", "x"}));
    // Folders go differently from files: both direct children, a and x, come before the deeper
    // a/b.
    EXPECT_EQ(folders("t/", true), (Names{"a", "x", "a/b", "a/b/c"}));
}

TEST_F(DirectoryTest, ListingOutputRules) {
    tree("t");
    Array<String> out;
    out.append(toCoreString("stale"));
    // A missing folder still empties the array, so a caller can't mistake old names for a result.
    Directory::listFiles(at("missing"), &out, true);
    EXPECT_TRUE(out.isEmpty());
    out.append(toCoreString("stale"));
    Directory::listDirectories(at("t"), &out, false);
    EXPECT_EQ(toUtf8List(out), (Names{"a", "x"}));
    // A null output is accepted; there is nothing to check except that the calls return.
    Directory::listFiles(at("t"), nullptr, true);
    Directory::listDirectories(at("t"), nullptr, true);
}

TEST_F(DirectoryTest, LinksAreEntriesNeverDescended) {
    m_sandbox.write("outside/secret", "keep me");
    m_sandbox.write("pkg/own", "x");
    ASSERT_EQ(symlink(m_sandbox.file("outside").c_str(), m_sandbox.file("pkg/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(m_sandbox.file("outside/secret").c_str(), m_sandbox.file("pkg/filelink").c_str()), 0);
    // A link is listed as a file even when it points to a folder, and nothing such as
    // dirlink/secret appears because the link isn't entered.
    EXPECT_EQ(files("pkg", true), (Names{"dirlink", "filelink", "own"}));
    EXPECT_EQ(folders("pkg", true), Names{});

    EXPECT_TRUE(Directory::copy(at("pkg"), at("copy")));
    char linkText[4096] = {};
    // readlink writes no terminator, so one byte of the zeroed buffer is held back to end the
    // text.
    ASSERT_GT(readlink(m_sandbox.file("copy/dirlink").c_str(), linkText, sizeof(linkText) - 1), 0);
    EXPECT_EQ(std::string(linkText), m_sandbox.file("outside"));
    struct stat info = {};
    // lstat describes the link itself; stat would follow it and never report a link.
    ASSERT_EQ(lstat(m_sandbox.file("copy/filelink").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "a link is copied as a link, not as its target's bytes";

    // Clearing drops both links but must not reach through dirlink and delete the file behind it.
    Directory::clear(at("pkg"));
    EXPECT_EQ(files("pkg", true), Names{});
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("outside/secret")), "keep me");
}

TEST_F(DirectoryTest, CopyNeverWritesThroughALinkInTheTarget) {
    // An earlier copy left a link where the new tree has a real folder.
    m_sandbox.write("outside/keep", "old");
    m_sandbox.write("dst/x", "x");
    // With this link in place, simply opening dst/data/keep for writing would overwrite
    // outside/keep.
    ASSERT_EQ(symlink(m_sandbox.file("outside").c_str(), m_sandbox.file("dst/data").c_str()), 0);
    m_sandbox.write("pkg/data/keep", "new");
    m_sandbox.write("pkg/data/more", "more");
    EXPECT_TRUE(Directory::copy(at("pkg"), at("dst")));
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("outside/keep")), "old");
    // outside/more never existed, so this catches a file created through the link, while the check
    // on keep catches one overwritten.
    EXPECT_NE(access(m_sandbox.file("outside/more").c_str(), F_OK), 0);
    struct stat info = {};
    ASSERT_EQ(lstat(m_sandbox.file("dst/data").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << "the link gives way to the folder";
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("dst/data/keep")), "new");
}

TEST_F(DirectoryTest, ClearEmptiesAndKeepsTheFolder) {
    tree("t");
    // On POSIX, deleting a file needs write permission on its folder, not on the file, so a
    // read-only file must go too.
    chmod(m_sandbox.file("t/a/b/f3").c_str(), 0444);
    Directory::clear(at("t/"));
    EXPECT_TRUE(Directory::exists(at("t")));
    EXPECT_EQ(files("t", true), Names{});
    EXPECT_EQ(folders("t", true), Names{});
    Directory::clear(at("missing"));
}

TEST_F(DirectoryTest, CopyBuildsTheWholeTree) {
    tree("t");
    m_sandbox.write("t/tool", "#!/bin/sh\n", 0755);
    // The target already exists and holds an older f1, so the copy has to merge into the folder
    // and replace the file.
    m_sandbox.write("dst/deep/f1", "old");
    EXPECT_TRUE(Directory::copy(at("t"), at("dst/deep")));
    EXPECT_EQ(files("dst/deep", true), files("t", true));
    EXPECT_EQ(folders("dst/deep", true), folders("t", true));
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("dst/deep/f1")), "1");
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("dst/deep/a/b/c/f4")), "4");
    struct stat info = {};
    // The executable bits must arrive along with the bytes.
    ASSERT_EQ(stat(m_sandbox.file("dst/deep/tool").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(DirectoryTest, CopyFailsWhenTheTargetCannotBeMade) {
    tree("t");
    m_sandbox.write("blocker", "x");
    EXPECT_FALSE(Directory::copy(at("t"), at("blocker")));
    // Here the target folder itself is fine, but the subfolder a can't be made because a file
    // holds its name.
    m_sandbox.write("dst/a", "a file where a folder must go");
    EXPECT_FALSE(Directory::copy(at("t"), at("dst")));
}

TEST_F(DirectoryTest, CountsAndTime) {
    tree("t");
    // Only direct children count: f1 alone out of five files, and a and x out of four folders.
    EXPECT_EQ(Directory::fileCount(at("t")), 1);
    EXPECT_EQ(Directory::directoryCount(at("t")), 2);
    EXPECT_EQ(Directory::fileCount(at("missing")), 0);
    // The pair holds access time, then modification time. It is set after the tree is built, since
    // adding entries changes a folder's modification time.
    struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, m_sandbox.file("t").c_str(), times, 0), 0);
    EXPECT_EQ(Directory::lastWriteTime(at("t")).seconds(), 1600000000);
    EXPECT_EQ(Directory::lastWriteTime(at("missing")).seconds(), 0);
    m_sandbox.write("file", "x");
    // A plain file gives 0, just like a missing folder.
    EXPECT_EQ(Directory::lastWriteTime(at("file")).seconds(), 0);
}

} // namespace
