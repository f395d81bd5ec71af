/*
 * Exercises both ends of a real anonymous pipe from a single thread, so a test writes before it
 * reads and relies on the kernel's buffer to hold the bytes. One end is closed, by close() or by
 * resetting its owner, and the test then watches what the other end reports. A read or write that
 * finds its peer gone fails and also closes its own end. The tests that write after the reader has
 * gone rely on SIGPIPE being ignored in this process, which the last test checks.
 */
#include <csignal>
#include <memory>
#include <string>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "TestPipe.h"
#include "core/Binary.h"
#include "core/io/AnonymousPipe.h"
#include "core/io/AnonymousPipeInputStream.h"
#include "core/io/AnonymousPipeOutputStream.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::AnonymousPipe;
using qk::core::Binary;
using qk::core::InputStream;
using qk::core::OutputStream;
using qk::test::TestPipe;
using qk::test::toBytes;
using qk::test::toCoreBinary;

TEST(AnonymousPipeTest, CreateNeedsBothPointers) {
    InputStream* r = nullptr;
    OutputStream* w = nullptr;
    EXPECT_FALSE(AnonymousPipe::create(nullptr, &w));
    EXPECT_FALSE(AnonymousPipe::create(&r, nullptr));
    // A refused create leaves the caller's pointer as it was, so there is no stream to delete.
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(w, nullptr);
}

TEST(AnonymousPipeTest, BothEndsOpenAndCloseOnExec) {
    TestPipe pipe;
    ASSERT_TRUE(pipe.created);
    ASSERT_TRUE(pipe.in && pipe.out);
    EXPECT_TRUE(pipe.in->isOpen());
    EXPECT_TRUE(pipe.out->isOpen());
    // Descriptors 0 to 2 belong to the standard streams, so an end of a pipe starts at 3 or above.
    EXPECT_GE(pipe.in->handle(), 3);
    // Without close-on-exec, a child started elsewhere could keep a writer open and the reader
    // would never see the end.
    EXPECT_NE(fcntl(pipe.in->handle(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(pipe.out->handle(), F_GETFD) & FD_CLOEXEC, 0);
    // Reached through the second base too.
    qk::core::ISystemFileObject* object = pipe.in.get();
    EXPECT_EQ(object->handle(), pipe.in->handle());
}

TEST(AnonymousPipeTest, BytesGoThrough) {
    TestPipe pipe;
    EXPECT_TRUE(pipe.in->isEmpty());
    EXPECT_TRUE(pipe.out->write(toCoreBinary("hello")));
    EXPECT_FALSE(pipe.in->isEmpty());
    Binary got;
    ASSERT_TRUE(pipe.in->read(&got, 100));
    EXPECT_EQ(toBytes(got), "hello");
    EXPECT_TRUE(pipe.in->isEmpty());
}

TEST(AnonymousPipeTest, ReadTakesAtMost4096Bytes) {
    TestPipe pipe;
    ASSERT_TRUE(pipe.out->write(toCoreBinary(std::string(10000, 'z'))));
    Binary got;
    // 10000 bytes are waiting and wanted, but one read hands over 4096; the other 5904 stay for
    // later reads, so the next request for 10 is met in full.
    ASSERT_TRUE(pipe.in->read(&got, 10000));
    EXPECT_EQ(got.length(), 4096);
    ASSERT_TRUE(pipe.in->read(&got, 10));
    EXPECT_EQ(got.length(), 10);
}

TEST(AnonymousPipeTest, ReadArgumentRules) {
    TestPipe pipe;
    ASSERT_TRUE(pipe.out->write(toCoreBinary("x")));
    Binary got = toCoreBinary("junk");
    EXPECT_FALSE(pipe.in->read(nullptr, 1));
    EXPECT_FALSE(pipe.in->read(&got, -1));
    // Reading zero bytes succeeds and clears the old "junk", while the waiting "x" stays in the
    // pipe for the read below.
    EXPECT_TRUE(pipe.in->read(&got, 0));
    EXPECT_EQ(toBytes(got), "");
    EXPECT_TRUE(pipe.in->isOpen()) << "a read of nothing must not end the stream";
    ASSERT_TRUE(pipe.in->read(&got, 1));
    EXPECT_EQ(toBytes(got), "x");
}

TEST(AnonymousPipeTest, EndOfPipeClosesTheReader) {
    TestPipe pipe;
    ASSERT_TRUE(pipe.out->write(toCoreBinary("last")));
    pipe.out->close();
    EXPECT_FALSE(pipe.out->isOpen());
    EXPECT_EQ(pipe.out->handle(), -1);
    EXPECT_FALSE(pipe.in->isEmpty());
    Binary got;
    ASSERT_TRUE(pipe.in->read(&got, 100));
    EXPECT_EQ(toBytes(got), "last");
    // Nothing waits but the writer is gone: not empty, so a poller reads and
    // sees the end.
    EXPECT_FALSE(pipe.in->isEmpty());
    // This read meets the end of the pipe: it fails and closes the reader, whose handle becomes
    // -1. A closed reader still reports not empty, so a polling loop must check isOpen too.
    EXPECT_FALSE(pipe.in->read(&got, 100));
    EXPECT_FALSE(pipe.in->isOpen());
    EXPECT_EQ(pipe.in->handle(), -1);
    EXPECT_FALSE(pipe.in->isEmpty());
    EXPECT_FALSE(pipe.in->read(&got, 100));
}

TEST(AnonymousPipeTest, WriteRules) {
    TestPipe pipe;
    EXPECT_TRUE(pipe.out->write(Binary()));
    pipe.out->flush();
    pipe.in.reset();
    // The reader is gone: EPIPE, and the process lives on.
    EXPECT_FALSE(pipe.out->write(toCoreBinary("nobody listens")));
    EXPECT_FALSE(pipe.out->isOpen());
    EXPECT_FALSE(pipe.out->write(toCoreBinary("again")));
    // The same empty write that succeeded on the open pipe fails once the stream is closed.
    EXPECT_FALSE(pipe.out->write(Binary()));
}

// A pipe nobody reads takes what fits and then nothing, without waiting;
// the reader's end stays blocking, and what was taken arrives whole.
TEST(AnonymousPipeTest, ANonBlockingWriterTakesWhatFitsAndNeverWaits) {
    TestPipe pipe;
    EXPECT_EQ(pipe.out->writeSome("x", 0), 0);
    ASSERT_TRUE(pipe.out->setNonBlocking());
    // Each end of a pipe has its own status flags, so O_NONBLOCK on the writer must not show up on
    // the reader.
    EXPECT_EQ(fcntl(pipe.in->handle(), F_GETFL) & O_NONBLOCK, 0);
    const std::string chunk(65536, 'q');
    long long taken = 0;
    int rounds = 0;
    // The loop stops at 0 for a full pipe and also at -1 for a failure; the isOpen check below
    // tells the two apart.
    for (int n; (n = pipe.out->writeSome(chunk.data(), static_cast<int>(chunk.size()))) > 0; ++rounds) {
        taken += n;
        ASSERT_LT(rounds, 1000) << "a pipe without a reader never filled";
    }
    EXPECT_GT(taken, 0);
    EXPECT_TRUE(pipe.out->isOpen()) << "a full pipe is not a failure";
    long long read = 0;
    Binary got;
    // The reader blocks and the writer is still open, so isEmpty is asked before each read; a read
    // on the drained pipe would hang.
    while (!pipe.in->isEmpty() && pipe.in->read(&got, 4096)) {
        read += got.length();
    }
    EXPECT_EQ(read, taken);
    EXPECT_EQ(pipe.out->writeSome("ab", 2), 2);
    pipe.in.reset();
    EXPECT_EQ(pipe.out->writeSome("ab", 2), -1);
    EXPECT_FALSE(pipe.out->isOpen());
    EXPECT_EQ(pipe.out->writeSome("ab", 2), -1);
    EXPECT_FALSE(pipe.out->setNonBlocking());
}

TEST(AnonymousPipeTest, SigpipeIsIgnoredByTheStartUpHook) {
    struct sigaction current = {};
    // With a null new action, sigaction only reports the current handler and changes nothing.
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
}

} // namespace
