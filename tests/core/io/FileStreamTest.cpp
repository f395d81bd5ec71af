/*
 * Runs the file input and output streams against real files in the fixture's sandbox folder. The
 * output tests write inside an inner block and look at the file only after the stream is
 * destroyed, so they see what is left on disk once it is closed.
 */
#include <string>

#include <gtest/gtest.h>

#include "../FileSandboxTest.h"
#include "core/Binary.h"
#include "core/io/FileInputStream.h"
#include "core/io/FileOutputStream.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::core::FileInputStream;
using qk::core::FileOutputStream;
using qk::test::toBytes;
using qk::test::toCoreBinary;

class FileInputStreamTest : public qk::test::FileSandboxTest {};
class FileOutputStreamTest : public qk::test::FileSandboxTest {};

TEST_F(FileInputStreamTest, InputReadsInChunksUntilTheEnd) {
    m_sandbox.write("f", "abcdefg");
    FileInputStream in(at("f"));
    Binary out;
    std::string all;
    int reads = 0;
    // Seven bytes in chunks of three arrive as 3, 3 and 1. The short last chunk still counts as
    // success; the fourth call finds nothing and ends the loop.
    while (in.read(&out, 3)) {
        all += toBytes(out);
        ++reads;
    }
    EXPECT_EQ(all, "abcdefg");
    EXPECT_EQ(reads, 3);
    EXPECT_FALSE(in.read(&out, 3));
}

TEST_F(FileInputStreamTest, InputOnEmptyOrMissingFileGivesFalse) {
    m_sandbox.write("empty", "");
    Binary out;
    FileInputStream empty(at("empty"));
    EXPECT_FALSE(empty.read(&out, 10));
    FileInputStream missing(at("missing"));
    EXPECT_FALSE(missing.read(&out, 10));
}

TEST_F(FileInputStreamTest, InputLetsOthersWrite) {
    m_sandbox.write("f", "abc");
    // The reader opens before the append, so getting all six bytes shows that it neither shuts out
    // a writer nor stops at the size the file had on opening.
    FileInputStream in(at("f"));
    {
        FileOutputStream out(at("f"), true);
        EXPECT_TRUE(out.write(toCoreBinary("def")));
    }
    Binary got;
    ASSERT_TRUE(in.read(&got, 100));
    EXPECT_EQ(toBytes(got), "abcdef");
}

TEST_F(FileOutputStreamTest, OutputWithoutAppendLeavesOnlyTheNewBytes) {
    m_sandbox.write("f", "old old old");
    {
        FileOutputStream out(at("f"), false);
        EXPECT_TRUE(out.write(toCoreBinary("new")));
        // The second write continues after the first. The five new bytes are fewer than the eleven
        // old ones, so any leftover would show.
        EXPECT_TRUE(out.write(toCoreBinary("er")));
        out.flush();
    }
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("f")), "newer");
}

TEST_F(FileOutputStreamTest, OutputWithAppendKeepsTheOldBytes) {
    m_sandbox.write("f", "old");
    {
        FileOutputStream out(at("f"), true);
        EXPECT_TRUE(out.write(toCoreBinary("+new")));
    }
    EXPECT_EQ(qk::test::Sandbox::read(m_sandbox.file("f")), "old+new");
}

TEST_F(FileOutputStreamTest, OutputThatCannotOpenFails) {
    // A failed open does not throw here; it shows as false from write, even for an empty one.
    FileOutputStream out(at("no/such/folder/f"), false);
    EXPECT_FALSE(out.write(toCoreBinary("x")));
    EXPECT_FALSE(out.write(Binary()));
}

} // namespace
