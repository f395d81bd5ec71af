/*
 * Pins down how RandomAccessFile opens, reads, writes, seeks, resizes and locks, using real files
 * in the fixture's sandbox folder. The constructor takes path, mode, access and share value, and a
 * refused open shows through isOpen(). Calls without an offset work at one file position and
 * advance it, seek moves it, and calls with an offset leave it alone. Written content is checked
 * through Sandbox::read, apart from the object under test.
 */
#include "core/io/RandomAccessFile.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../FileSandboxTest.h"
#include "core/Binary.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::core::RandomAccessFile;
using qk::test::toBytes;
using qk::test::toCoreBinary;
using qk::test::toCoreString;

using Mode = RandomAccessFile::OpenMode;
using Access = RandomAccessFile::Access;
using Share = RandomAccessFile::Share;

class RandomAccessFileTest : public qk::test::FileSandboxTest {};

TEST_F(RandomAccessFileTest, OpenModeTable) {
    struct Case {
        int mode;
        bool exists;
        bool opens;
        bool createdOrKept; // the file is on disk afterwards
        long long size;     // size afterwards (when open)
        long long position; // position right after opening
    };
    // A mode outside the named ones acts like OPEN_EXISTING: 99 and -1 open the five-byte file
    // uncut at position 0, and 99 creates nothing when the file is missing. APPEND is the one mode
    // that starts at the end, so its position is 5 on an existing file.
    const std::vector<Case> cases = {
        {Mode::CREATE_NEW, false, true, true, 0, 0},
        {Mode::CREATE_NEW, true, false, true, 0, 0},
        {Mode::OPEN_EXISTING, false, false, false, 0, 0},
        {Mode::OPEN_EXISTING, true, true, true, 5, 0},
        {Mode::OPEN_ALWAYS, false, true, true, 0, 0},
        {Mode::OPEN_ALWAYS, true, true, true, 5, 0},
        {Mode::TRUNCATE_EXISTING, false, false, false, 0, 0},
        {Mode::TRUNCATE_EXISTING, true, true, true, 0, 0},
        {Mode::APPEND, false, true, true, 0, 0},
        {Mode::APPEND, true, true, true, 5, 5},
        {99, false, false, false, 0, 0},
        {99, true, true, true, 5, 0},
        {-1, true, true, true, 5, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each row keeps a file created by one row from existing for the next.
        std::string name = "f" + std::to_string(n++);
        if (c.exists) {
            m_sandbox.write(name, "hello");
        }
        RandomAccessFile file(at(name), c.mode, Access::READ_WRITE, Share::READ_WRITE);
        std::string what = "mode " + std::to_string(c.mode) + (c.exists ? " on a file" : " on nothing");
        EXPECT_EQ(file.isOpen(), c.opens) << what;
        EXPECT_EQ(onDisk(name), c.createdOrKept) << what;
        if (c.opens) {
            EXPECT_EQ(file.size(), c.size) << what;
            EXPECT_EQ(file.position(), c.position) << what;
            EXPECT_EQ(qk::test::toUtf8(file.path()), m_sandbox.file(name)) << what;
        } else {
            EXPECT_EQ(file.handle(), -1) << what;
            EXPECT_EQ(file.size(), 0) << what;
            EXPECT_EQ(file.position(), 0) << what;
            EXPECT_EQ(file.path().length(), 0) << what;
        }
        // This holds for CREATE_NEW on an existing file: the refusal must not touch the content.
        if (c.exists && !c.opens) {
            EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file(name)), "hello") << what;
        }
    }
}

TEST_F(RandomAccessFileTest, AccessTable) {
    struct Case {
        int access;
        bool reads;
        bool writes;
    };
    // Values outside the named ones, here 7 and -3, grant as little as NONE. The open still
    // succeeds, and the refusal comes from read and write.
    const std::vector<Case> cases = {
        {Access::NONE, false, false},     {Access::READ, true, false}, {Access::WRITE, false, true},
        {Access::READ_WRITE, true, true}, {7, false, false},           {-3, false, false},
    };
    for (const Case& c : cases) {
        // Written anew for each row, since a row with write access turns abc into xbc.
        m_sandbox.write("f", "abc");
        RandomAccessFile file(at("f"), Mode::OPEN_EXISTING, c.access, Share::READ_WRITE);
        std::string what = "access " + std::to_string(c.access);
        ASSERT_TRUE(file.isOpen()) << what;
        Binary out;
        EXPECT_EQ(file.read(&out, 3), c.reads) << what;
        // The offset 0 matters: after a successful read the position is 3, and a plain write would
        // append the x instead of replacing the a.
        EXPECT_EQ(file.write(toCoreBinary("x"), 0), c.writes) << what;
        EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("f")), c.writes ? "xbc" : "abc") << what;
    }
}

TEST_F(RandomAccessFileTest, TruncateNeedsWriteAccess) {
    m_sandbox.write("f", "abc");
    // Cutting changes the file, so this mode with read access alone is refused, and it must be
    // refused before any byte is lost.
    RandomAccessFile file(at("f"), Mode::TRUNCATE_EXISTING, Access::READ, Share::READ_WRITE);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("f")), "abc");
}

TEST_F(RandomAccessFileTest, FolderNeverOpens) {
    ASSERT_EQ(mkdir(m_sandbox.file("d").c_str(), 0755), 0);
    // POSIX open() accepts a folder for reading, so OPEN_EXISTING with READ shows that the refusal
    // does not depend on open() failing.
    for (int mode : {Mode::OPEN_EXISTING, Mode::OPEN_ALWAYS, Mode::APPEND}) {
        for (int access : {Access::NONE, Access::READ, Access::READ_WRITE}) {
            RandomAccessFile file(at("d"), mode, access, Share::READ_WRITE);
            EXPECT_FALSE(file.isOpen()) << mode << "/" << access;
        }
    }
}

TEST_F(RandomAccessFileTest, DescriptorIsCloseOnExec) {
    RandomAccessFile file(at("f"), Mode::OPEN_ALWAYS, Access::READ_WRITE, Share::READ_WRITE);
    ASSERT_GE(file.handle(), 3);
    // Without this flag a program started by exec would inherit the descriptor and keep the file
    // open.
    EXPECT_NE(fcntl(file.handle(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(RandomAccessFileTest, ReadEdges) {
    m_sandbox.write("f", "0123456789");
    RandomAccessFile file(at("f"), Mode::OPEN_EXISTING, Access::READ, Share::READ_WRITE);
    Binary out = toCoreBinary("junk");
    EXPECT_TRUE(file.read(&out, 0));
    EXPECT_EQ(toBytes(out), "");
    EXPECT_FALSE(file.read(&out, -1));
    EXPECT_FALSE(file.read(nullptr, 3));
    EXPECT_TRUE(file.read(&out, 4));
    EXPECT_EQ(toBytes(out), "0123");
    EXPECT_EQ(file.position(), 4);
    // Six bytes are left from position 4, so asking for 100 succeeds with those six and moves the
    // position to 10.
    EXPECT_TRUE(file.read(&out, 100));
    EXPECT_EQ(toBytes(out), "456789");
    EXPECT_EQ(file.position(), 10);
    // At the end: true and nothing; beyond it: false.
    EXPECT_TRUE(file.read(&out, 5));
    EXPECT_EQ(toBytes(out), "");
    // Seeking past the end is allowed; it is the read from there that fails, and it leaves the
    // position at 11.
    ASSERT_TRUE(file.seek(11, 0));
    EXPECT_FALSE(file.read(&out, 1));
    EXPECT_EQ(file.position(), 11);
}

TEST_F(RandomAccessFileTest, OffsetFormsKeepThePosition) {
    m_sandbox.write("f", "0123456789");
    RandomAccessFile file(at("f"), Mode::OPEN_EXISTING, Access::READ_WRITE, Share::READ_WRITE);
    ASSERT_TRUE(file.seek(2, 0));
    Binary out;
    // The second argument is the offset and the third the count. Only three bytes exist from
    // offset 7, so fewer than ten come back.
    EXPECT_TRUE(file.read(&out, 7LL, 10));
    EXPECT_EQ(toBytes(out), "789");
    EXPECT_FALSE(file.read(&out, 11LL, 1));
    EXPECT_FALSE(file.read(&out, -1LL, 1));
    EXPECT_TRUE(file.write(toCoreBinary("AB"), 0LL));
    EXPECT_FALSE(file.write(toCoreBinary("AB"), -1LL));
    EXPECT_EQ(file.position(), 2);
    // Continues at 2, where the seek left it, because the offset calls in between did not move the
    // position. AB replaced bytes 0 and 1, and cd now replaces 2 and 3.
    EXPECT_TRUE(file.write(toCoreBinary("cd")));
    EXPECT_EQ(file.position(), 4);
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("f")), "ABcd456789");
}

TEST_F(RandomAccessFileTest, WritePastTheEndFillsWithZeros) {
    RandomAccessFile file(at("f"), Mode::CREATE_NEW, Access::READ_WRITE, Share::READ_WRITE);
    ASSERT_TRUE(file.seek(3, 0));
    // The seek alone does not grow the empty file. The write at 3 does: three zero bytes and the x
    // make a size of 4.
    EXPECT_TRUE(file.write(toCoreBinary("x")));
    EXPECT_EQ(file.size(), 4);
    // The explicit length is needed, since a string built from the literal alone would stop at its
    // first zero byte.
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("f")), std::string("\0\0\0x", 4));
    EXPECT_TRUE(file.write(Binary()));
    EXPECT_EQ(file.position(), 4);
}

TEST_F(RandomAccessFileTest, SeekTable) {
    m_sandbox.write("f", "0123456789");
    RandomAccessFile file(at("f"), Mode::OPEN_EXISTING, Access::READ, Share::READ_WRITE);
    struct Case {
        long long offset;
        int whence;
        bool ok;
        long long position;
    };
    // The rows share one file and run in order, so each position is the starting point of the next
    // row. Whence 0 counts from the start, 1 from the current position and 2 from the end. The
    // first rows go to 4, then 4 + 2 = 6, then 6 - 6 = 0; one further back would be negative, so
    // it is refused and the position stays 0.
    const std::vector<Case> cases = {
        {4, 0, true, 4},     {2, 1, true, 6},
        {-6, 1, true, 0},    {-1, 1, false, 0},
        {-3, 2, true, 7},    {5, 2, true, 15},
        {-11, 2, false, 15}, {8, 7, true, 8},
        {-1, 0, false, 8},   {0x7fffffffffffffffLL, 1, false, 8},
    };
    // From the end of ten bytes, -3 gives 7, 5 gives 15 and -11 is refused. An unknown whence, 7,
    // counts from the start. In the last row 8 plus the largest 64-bit value would overflow, so
    // the seek must fail rather than wrap.
    for (const Case& c : cases) {
        EXPECT_EQ(file.seek(c.offset, c.whence), c.ok) << c.offset << "/" << c.whence;
        EXPECT_EQ(file.position(), c.position) << c.offset << "/" << c.whence;
    }
    RandomAccessFile closed(at("missing"), Mode::OPEN_EXISTING, Access::READ, Share::READ_WRITE);
    EXPECT_FALSE(closed.seek(0, 0));
}

TEST_F(RandomAccessFileTest, SetLengthCutsAndExtends) {
    m_sandbox.write("f", "0123456789");
    RandomAccessFile file(at("f"), Mode::OPEN_EXISTING, Access::READ_WRITE, Share::READ_WRITE);
    ASSERT_TRUE(file.seek(8, 0));
    // A cut below the position pulls it back to the new end, from 8 to 5. Growing to 7 leaves it
    // at 5 and fills the two new bytes with zeros.
    EXPECT_TRUE(file.setLength(5));
    EXPECT_EQ(file.size(), 5);
    EXPECT_EQ(file.position(), 5);
    EXPECT_TRUE(file.setLength(7));
    EXPECT_EQ(file.position(), 5);
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("f")), std::string("01234\0\0", 7));
    EXPECT_FALSE(file.setLength(-1));
    RandomAccessFile readOnly(at("f"), Mode::OPEN_EXISTING, Access::READ, Share::READ_WRITE);
    EXPECT_FALSE(readOnly.setLength(0));
}

TEST_F(RandomAccessFileTest, ShareNoneIsExclusive) {
    RandomAccessFile first(at("lock"), Mode::APPEND, Access::READ_WRITE, Share::NONE);
    ASSERT_TRUE(first.isOpen());
    {
        // Refused even within the same process. A lock owned by the process, as fcntl record locks
        // are, would let this second open through.
        RandomAccessFile second(at("lock"), Mode::APPEND, Access::READ_WRITE, Share::NONE);
        EXPECT_FALSE(second.isOpen());
        RandomAccessFile outOfRange(at("lock"), Mode::APPEND, Access::READ_WRITE, 9);
        EXPECT_FALSE(outOfRange.isOpen()) << "a share value outside 1-3 means no sharing";
        // The other modes have no meaning here: a sharing open still works.
        RandomAccessFile reader(at("lock"), Mode::OPEN_EXISTING, Access::READ, Share::READ_WRITE);
        EXPECT_TRUE(reader.isOpen());
    }
    // The lock is held by another process too.
    pid_t child = fork();
    if (child == 0) {
        RandomAccessFile other(at("lock"), Mode::APPEND, Access::READ_WRITE, Share::NONE);
        // _exit skips the test framework's reporting and the flushing of output buffers copied
        // from the parent. The answer travels in the exit status, where 0 means the open was
        // refused.
        _exit(other.isOpen() ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(RandomAccessFileTest, RefusedExclusiveOpenLeavesTheContent) {
    RandomAccessFile first(at("lock"), Mode::APPEND, Access::READ_WRITE, Share::NONE);
    ASSERT_TRUE(first.isOpen());
    ASSERT_TRUE(first.write(toCoreBinary("12345")));
    // The lock has to be won before the file is cut: truncating as part of the open call would
    // empty it before the refusal.
    RandomAccessFile second(at("lock"), Mode::TRUNCATE_EXISTING, Access::READ_WRITE, Share::NONE);
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(first.size(), 5) << "a file held without sharing is not cut by an open that fails";
    // Unheld, the same open cuts the file.
    RandomAccessFile other(at("other"), Mode::APPEND, Access::WRITE, Share::READ);
    ASSERT_TRUE(other.write(toCoreBinary("12345")));
    // The object named other is still open here, but its share value allows sharing, so it does
    // not block this exclusive open.
    RandomAccessFile cut(at("other"), Mode::TRUNCATE_EXISTING, Access::READ_WRITE, Share::NONE);
    ASSERT_TRUE(cut.isOpen());
    EXPECT_EQ(cut.size(), 0);
}

TEST_F(RandomAccessFileTest, LockIsFreeAgainAfterClose) {
    {
        RandomAccessFile first(at("lock"), Mode::APPEND, Access::READ_WRITE, Share::NONE);
        ASSERT_TRUE(first.isOpen());
    }
    // The file itself is still on disk, so being locked cannot mean merely that it exists;
    // destroying first at the end of the block freed it.
    RandomAccessFile again(at("lock"), Mode::APPEND, Access::READ_WRITE, Share::NONE);
    EXPECT_TRUE(again.isOpen());
}

TEST_F(RandomAccessFileTest, AppendersNeverOverwriteEachOther) {
    m_sandbox.write("log", "start;");
    RandomAccessFile first(at("log"), Mode::APPEND, Access::WRITE, Share::READ_WRITE);
    RandomAccessFile second(at("log"), Mode::APPEND, Access::WRITE, Share::READ_WRITE);
    ASSERT_TRUE(first.isOpen() && second.isOpen());
    EXPECT_EQ(first.position(), 6);
    EXPECT_TRUE(first.write(toCoreBinary("one;")));
    // Both objects opened at position 6, and the first write moved the end to 10. This one must
    // land at 10, so an append goes to the end at the time of the write, not to the position noted
    // on opening.
    EXPECT_TRUE(second.write(toCoreBinary("two;")));
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("log")), "start;one;two;");
}

TEST_F(RandomAccessFileTest, PathIsNormalised) {
    // A backslash is an ordinary file name character on POSIX. Unless the path is converted, this
    // would create a file beside the sandbox folder with the backslash in its name, and onDisk
    // would not find f.txt.
    std::string windowsStyle = m_sandbox.path() + "\\f.txt";
    RandomAccessFile file(toCoreString(windowsStyle), Mode::OPEN_ALWAYS, Access::WRITE, Share::READ);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(qk::test::toUtf8(file.path()), m_sandbox.file("f.txt"));
    EXPECT_TRUE(onDisk("f.txt"));
}

} // namespace
