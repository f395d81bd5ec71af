#include "core/File.h"

#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileSandboxTest.h"
#include "core/DateTime.h"
#include "core/Directory.h"
#include "core/io/RandomAccessFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::core::File;
using qk::test::toBytes;
using qk::test::toCoreBinary;
using qk::test::toCoreString;

class FileTest : public qk::test::FileSandboxTest {
protected:
    // Reads through the sandbox rather than the library, so a library write isn't checked by the
    // library's own read.
    std::string content(const std::string& name) const {
        return qk::test::Sandbox::read(m_sandbox.file(name));
    }
    // Lists only the files directly in the sandbox, in sorted order. Folders don't show, so tests
    // that make one leave it out of the expected names.
    std::vector<std::string> entries() const {
        qk::core::Array<qk::core::String> names;
        qk::core::Directory::listFiles(toCoreString(m_sandbox.path()), &names, false);
        return qk::test::toUtf8List(names);
    }
};

TEST_F(FileTest, ReadCases) {
    // The length is passed because the data holds a zero byte, where a C string would end. The
    // byte 0xff can't occur in UTF-8, so the content must be handled as bytes, not text.
    m_sandbox.write("data.bin", std::string("a\0b\xff", 4));
    m_sandbox.write("empty.txt", "");
    ASSERT_EQ(mkdir(m_sandbox.file("folder").c_str(), 0755), 0);
    struct Case {
        const char* name;
        bool ok;
        std::string expected;
    };
    // An empty file counts as a failed read, the same as a missing file or a folder.
    const std::vector<Case> cases = {
        {"data.bin", true, std::string("a\0b\xff", 4)},
        {"empty.txt", false, ""},
        {"missing.txt", false, ""},
        {"folder", false, ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a failed read leaves the buffer alone. The form that
        // returns the bytes can only signal failure by being empty.
        Binary out = toCoreBinary("untouched");
        EXPECT_EQ(File::read(at(c.name), &out), c.ok) << c.name;
        EXPECT_EQ(toBytes(out), c.ok ? c.expected : std::string("untouched")) << c.name;
        EXPECT_EQ(toBytes(File::read(at(c.name))), c.expected) << c.name;
    }
    EXPECT_FALSE(File::read(at("data.bin"), nullptr));
}

TEST_F(FileTest, FileTooLargeForAByteStringIsAFailedRead) {
    // Sparse: no disk space or memory is spent on the gigabyte.
    m_sandbox.write("huge.bin", "");
    // Grows the empty file to 1073741824 bytes without writing any data.
    ASSERT_EQ(truncate(m_sandbox.file("huge.bin").c_str(), 1LL << 30), 0);
    Binary out = toCoreBinary("untouched");
    EXPECT_FALSE(File::read(at("huge.bin"), &out));
    EXPECT_EQ(toBytes(out), "untouched");
    EXPECT_EQ(File::read(at("huge.bin")).length(), 0);
}

TEST_F(FileTest, BackslashPathsReachTheSameFile) {
    // If the backslash were kept as it is, Linux would take it as part of a name and put the file
    // beside the sandbox instead of inside it.
    std::string windowsStyle = m_sandbox.path() + "\\settings.cfg";
    EXPECT_TRUE(File::write(toCoreString(windowsStyle), toCoreBinary("k{v}")));
    EXPECT_EQ(content("settings.cfg"), "k{v}");
    EXPECT_TRUE(File::exists(toCoreString(windowsStyle)));
}

TEST_F(FileTest, WriteReplacesAndAppendAdds) {
    EXPECT_TRUE(File::write(at("f.txt"), toCoreBinary("long old content")));
    // The new content is shorter, so a write that didn't cut the file first would leave part of
    // the old text.
    EXPECT_TRUE(File::write(at("f.txt"), toCoreBinary("new")));
    EXPECT_EQ(content("f.txt"), "new");
    EXPECT_TRUE(File::append(at("f.txt"), toCoreBinary("+more")));
    EXPECT_EQ(content("f.txt"), "new+more");
    EXPECT_TRUE(File::append(at("created.txt"), toCoreBinary("x")));
    EXPECT_EQ(content("created.txt"), "x");
    // Writing no bytes succeeds and leaves an empty file, although File::read() reports failure
    // for such a file.
    EXPECT_TRUE(File::write(at("f.txt"), Binary()));
    EXPECT_TRUE(onDisk("f.txt"));
    EXPECT_EQ(content("f.txt"), "");
    // Missing parent folders are not created.
    EXPECT_FALSE(File::write(at("no/such/folder/f.txt"), toCoreBinary("x")));
}

TEST_F(FileTest, ExistsTellsFilesFromFolders) {
    m_sandbox.write("file.txt", "x");
    ASSERT_EQ(mkdir(m_sandbox.file("folder").c_str(), 0755), 0);
    struct Case {
        std::string path;
        bool file;
        bool folder;
    };
    // Trailing slashes are fine after a folder, but "file.txt/" is neither a file nor a folder.
    const std::vector<Case> cases = {
        {"file.txt", true, false}, {"folder", false, true},   {"folder/", false, true},
        {"folder//", false, true}, {"missing", false, false}, {"file.txt/", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(File::exists(at(c.path)), c.file) << c.path;
        EXPECT_EQ(qk::core::Directory::exists(at(c.path)), c.folder) << c.path;
    }
}

TEST_F(FileTest, MoveNeverReplaces) {
    m_sandbox.write("a.txt", "A");
    m_sandbox.write("b.txt", "B");
    // Plain POSIX rename would silently overwrite b.txt here.
    EXPECT_FALSE(File::move(at("a.txt"), at("b.txt")));
    EXPECT_EQ(content("a.txt"), "A");
    EXPECT_EQ(content("b.txt"), "B");
    EXPECT_TRUE(File::move(at("a.txt"), at("c.txt")));
    EXPECT_FALSE(onDisk("a.txt"));
    EXPECT_EQ(content("c.txt"), "A");
    EXPECT_FALSE(File::move(at("missing"), at("d.txt")));
}

TEST_F(FileTest, ReplaceRenamesOverTheTarget) {
    // The two modes differ, so finding 0755 afterwards shows that the target took over the
    // source's mode along with its bytes.
    m_sandbox.write("new.part", "new", 0755);
    m_sandbox.write("target", "old content", 0600);
    EXPECT_TRUE(File::replace(at("new.part"), at("target")));
    EXPECT_EQ(content("target"), "new");
    struct stat info = {};
    ASSERT_EQ(stat(m_sandbox.file("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    m_sandbox.write("second", "2");
    EXPECT_TRUE(File::replace(at("second"), at("fresh")));
    // Both sources are gone from the list, which tells a rename from a copy.
    EXPECT_EQ(entries(), (std::vector<std::string>{"fresh", "target"}));
    // A folder is never replaced, and a missing source changes nothing.
    ASSERT_EQ(mkdir(m_sandbox.file("folder").c_str(), 0755), 0);
    EXPECT_FALSE(File::replace(at("fresh"), at("folder")));
    EXPECT_FALSE(File::replace(at("missing"), at("target")));
    EXPECT_EQ(content("fresh"), "2");
    EXPECT_EQ(content("target"), "new");
}

TEST_F(FileTest, SetPermissionsTakesOnlyThePermissionBits) {
    m_sandbox.write("tool", "x", 0600);
    struct Case {
        int mode;
        unsigned expected;
    };
    // 04755 carries the set-user-ID bit, which must be dropped, leaving 0755.
    for (const Case& c : {Case{0755, 0755u}, Case{0644, 0644u}, Case{04755, 0755u}, Case{0600, 0600u}}) {
        EXPECT_TRUE(File::setPermissions(at("tool"), c.mode)) << c.mode;
        struct stat info = {};
        ASSERT_EQ(stat(m_sandbox.file("tool").c_str(), &info), 0);
        // The mask 07777 keeps the set-ID and sticky bits visible; 0777 would hide one that
        // slipped through.
        EXPECT_EQ(info.st_mode & 07777, c.expected) << c.mode;
    }
    EXPECT_FALSE(File::setPermissions(at("missing"), 0644));
}

TEST_F(FileTest, CopyReplacesAndKeepsTheModeBits) {
    m_sandbox.write("tool", "#!/bin/sh\n", 0755);
    // Longer than the source and with another mode, so leftover bytes or a kept mode would show.
    m_sandbox.write("target", "old content that is longer", 0600);
    EXPECT_TRUE(File::copy(at("tool"), at("target")));
    EXPECT_EQ(content("target"), "#!/bin/sh\n");
    struct stat info = {};
    ASSERT_EQ(stat(m_sandbox.file("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_TRUE(File::copy(at("tool"), at("fresh")));
    EXPECT_EQ(content("fresh"), "#!/bin/sh\n");
    // No temporary file is left beside the targets.
    EXPECT_EQ(entries(), (std::vector<std::string>{"fresh", "target", "tool"}));
}

TEST_F(FileTest, FailedCopyLeavesNothingBehind) {
    ASSERT_EQ(mkdir(m_sandbox.file("folder").c_str(), 0755), 0);
    m_sandbox.write("src", "x");
    // Four ways to fail: no source, a folder as source, a folder as target, and a target whose
    // parent is missing.
    EXPECT_FALSE(File::copy(at("missing"), at("dst")));
    EXPECT_FALSE(File::copy(at("folder"), at("dst")));
    EXPECT_FALSE(File::copy(at("src"), at("folder")));
    EXPECT_FALSE(File::copy(at("src"), at("no/such/dst")));
    // With folders left out of the list, src alone means that neither dst nor a temporary file
    // remains.
    EXPECT_EQ(entries(), std::vector<std::string>{"src"});
}

TEST_F(FileTest, CopyReplacesAnExecutableThatRuns) {
    // The target is replaced by a rename, so a running program (busy for
    // writing) can still be updated.
    m_sandbox.write("new", "#!/bin/sh\nexit 0\n", 0755);
    ASSERT_TRUE(File::copy(toCoreString("/bin/sleep"), at("running")));
    pid_t child = fork();
    if (child == 0) {
        // Runs until killed below, however slow the machine.
        execl(m_sandbox.file("running").c_str(), "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    ASSERT_TRUE(qk::test::waitFor([&] {
        char target[4096] = {};
        std::string exe = "/proc/" + std::to_string(child) + "/exe";
        ssize_t n = readlink(exe.c_str(), target, sizeof(target) - 1);
        return n > 0 && std::string(target, static_cast<std::size_t>(n)) == m_sandbox.file("running");
    }));
    EXPECT_TRUE(File::copy(at("new"), at("running")));
    EXPECT_EQ(content("running"), "#!/bin/sh\nexit 0\n");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(FileTest, RemoveCases) {
    m_sandbox.write("plain", "x");
    m_sandbox.write("readonly", "x", 0444);
    ASSERT_EQ(mkdir(m_sandbox.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink(m_sandbox.file("plain").c_str(), m_sandbox.file("link").c_str()), 0);
    // Deleting depends on the folder's permissions, so mode 0444 on the file is no obstacle.
    EXPECT_TRUE(File::remove(at("readonly")));
    EXPECT_FALSE(onDisk("readonly"));
    EXPECT_TRUE(File::remove(at("link")));
    EXPECT_TRUE(onDisk("plain")) << "removing a link keeps its target";
    EXPECT_TRUE(File::remove(at("plain")));
    // The file has just been removed, so this is the missing-file case.
    EXPECT_FALSE(File::remove(at("plain")));
    EXPECT_FALSE(File::remove(at("folder")));
    EXPECT_TRUE(qk::core::Directory::exists(at("folder")));
}

TEST_F(FileTest, FileHeldWithoutSharingIsNotRemoved) {
    using qk::core::RandomAccessFile;
    {
        // The handle stays open until the block ends. Linux would let an open file be unlinked, so
        // the refusal has to come from the library; once the handle is closed, the same call
        // succeeds.
        RandomAccessFile lock(at("app.lock"), RandomAccessFile::OpenMode::APPEND,
                              RandomAccessFile::Access::READ_WRITE, RandomAccessFile::Share::NONE);
        ASSERT_TRUE(lock.isOpen());
        EXPECT_FALSE(File::remove(at("app.lock")));
        EXPECT_TRUE(onDisk("app.lock"));
    }
    EXPECT_TRUE(File::remove(at("app.lock")));
    EXPECT_FALSE(onDisk("app.lock"));
}

TEST_F(FileTest, SizeAndLastWriteTime) {
    m_sandbox.write("f", "12345");
    EXPECT_EQ(File::size(at("f")), 5);
    // A missing file gives 0, so the size alone can't tell it from an empty one.
    EXPECT_EQ(File::size(at("missing")), 0);
    // Access time, then modification time; both get the same value.
    struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, m_sandbox.file("f").c_str(), times, 0), 0);
    EXPECT_EQ(File::lastWriteTime(at("f")).seconds(), 1500000000);
    EXPECT_EQ(File::lastWriteTime(at("missing")).seconds(), 0);
}

} // namespace
