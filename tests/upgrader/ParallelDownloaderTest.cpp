#include "upgrader/ParallelDownloader.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "core/Array.h"
#include "net/URL.h"
#include "upgrader/ExitCode.h"
#include "upgrader/Sha256.h"

namespace {

using qk::core::Array;
using qk::test::patternBytes;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::upgrader::DownloadTask;
using qk::upgrader::ExitCode;
using qk::upgrader::ParallelDownloader;
using qk::upgrader::TransferState;

class ParallelDownloaderTest : public qk::test::DownloadFixture {
protected:
    // Publishes data on the server under name and aims the download at the same name below out/.
    // With no sha given the task carries an empty checksum, and such tasks are still expected to
    // end in OK.
    DownloadTask task(const std::string& name, const std::string& data, const std::string& sha = "") {
        DownloadTask t;
        t.label = toCoreString(name);
        t.url = qk::net::URL(toCoreString(serve(name, data)));
        t.target = outText(name);
        t.sha256 = toCoreString(sha);
        return t;
    }
    std::string sha(const std::string& data) {
        return toUtf8(qk::upgrader::Sha256::hex(qk::test::toCoreBinary(data)));
    }
    // No temporary file anywhere below out/.
    bool noPartFiles() {
        // The iterator throws if out/ does not exist, which is why SetUp() creates it before a
        // test can get here.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_sandbox.file("out"))) {
            if (entry.path().extension() == ".part") {
                // Names the leftover file in the test log; the returned false alone would not say
                // which one it was.
                ADD_FAILURE() << entry.path();
                return false;
            }
        }
        return true;
    }
    void SetUp() override {
        // The base fixture is set up first, before this class writes into the sandbox.
        DownloadFixture::SetUp();
        m_sandbox.write("out/.keep", "");
    }
};

TEST_F(ParallelDownloaderTest, DownloadsFilesInParallel) {
    Array<DownloadTask> tasks;
    std::vector<std::string> data;
    for (int i = 0; i < 5; ++i) {
        data.push_back(patternBytes(100000 + i * 1000, i + 10));
        tasks.append(task("f" + std::to_string(i) + ".bin", data.back()));
        // Slow enough that the downloads overlap, even when a loaded machine
        // starts the workers late (about 0.7 s a file).
        m_server.slow("/f" + std::to_string(i) + ".bin", 100);
    }
    ParallelDownloader downloader(tasks, 3, 3, true);
    ASSERT_EQ(downloader.run(), ExitCode::OK) << toUtf8(downloader.error());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(content(out("f" + std::to_string(i) + ".bin")), data[i]) << i;
    }
    EXPECT_GE(m_server.peak(), 2);
    EXPECT_LE(m_server.peak(), 3);
    const Array<TransferState> states = downloader.snapshot();
    ASSERT_EQ(states.count(), 5);
    for (const TransferState& state : states) {
        EXPECT_EQ(state.phase, TransferState::Phase::DONE);
        EXPECT_EQ(state.received, state.total);
        EXPECT_EQ(state.failures, 0);
    }
    EXPECT_TRUE(noPartFiles());
}

TEST_F(ParallelDownloaderTest, RetriesAfterDroppedConnections) {
    const std::string data = patternBytes(400000, 1);
    Array<DownloadTask> tasks;
    tasks.append(task("r.bin", data));
    // Two dropped connections against three tries: the third try gets through, and the snapshot
    // then counts exactly 2 failures.
    m_server.drop("/r.bin", 2);
    ParallelDownloader downloader(tasks, 2, 3, true);
    ASSERT_EQ(downloader.run(), ExitCode::OK) << toUtf8(downloader.error());
    EXPECT_EQ(content(out("r.bin")), data);
    EXPECT_EQ(downloader.snapshot()[0].failures, 2);
}

// The tries used up: no partial file stands at the target or beside it.
TEST_F(ParallelDownloaderTest, FailureAfterTheLastTryLeavesNoFile) {
    Array<DownloadTask> tasks;
    tasks.append(task("gone.bin", patternBytes(400000, 1)));
    // Ten drops are more than the three tries can use up, so no try can succeed and the request
    // count below equals the limit of 3.
    m_server.drop("/gone.bin", 10);
    ParallelDownloader downloader(tasks, 2, 3, true);
    EXPECT_EQ(downloader.run(), ExitCode::DOWNLOAD_FAILED);
    EXPECT_NE(toUtf8(downloader.error()).find("gone.bin"), std::string::npos);
    EXPECT_EQ(m_server.requests("/gone.bin"), 3);
    EXPECT_FALSE(exists(out("gone.bin")));
    EXPECT_TRUE(noPartFiles());
    EXPECT_EQ(downloader.snapshot()[0].phase, TransferState::Phase::FAILED);
}

TEST_F(ParallelDownloaderTest, RefusedFileIsNotTriedAgain) {
    Array<DownloadTask> tasks;
    tasks.append(task("missing.bin", "x"));
    // Both the 99 tries and the 100 prepared refusals are far from used up, so a single request
    // shows that the 404 itself ended the attempts.
    m_server.status("/missing.bin", 100, 404);
    ParallelDownloader downloader(tasks, 1, 99, true);
    EXPECT_EQ(downloader.run(), ExitCode::DOWNLOAD_FAILED);
    EXPECT_EQ(m_server.requests("/missing.bin"), 1);
    EXPECT_NE(toUtf8(downloader.error()).find("404"), std::string::npos);
}

TEST_F(ParallelDownloaderTest, WrongChecksumIsNeverInstalled) {
    const std::string data = patternBytes(50000, 1);
    // An old file stands at the target to show that a failed check keeps it, rather than removing
    // or truncating it.
    m_sandbox.write("out/c.bin", "the old file");
    Array<DownloadTask> tasks;
    // The digest belongs to other data, so the transfer succeeds and the checksum comparison is
    // what fails.
    tasks.append(task("c.bin", data, sha("something else")));
    ParallelDownloader downloader(tasks, 1, 3, true);
    EXPECT_EQ(downloader.run(), ExitCode::CHECKSUM_MISMATCH);
    EXPECT_EQ(content(out("c.bin")), "the old file");
    EXPECT_TRUE(noPartFiles());
    // A mismatch is no transport fault: the file is not fetched again.
    EXPECT_EQ(m_server.requests("/c.bin"), 1);
}

TEST_F(ParallelDownloaderTest, WithoutInstallEachFilesWaitForInstall) {
    const std::string a = patternBytes(30000, 1);
    const std::string b = patternBytes(40000, 2);
    // a.bin has an old copy and sub/b.bin has neither a copy nor a folder, so install() has to
    // handle both replacing and creating.
    m_sandbox.write("out/a.bin", "old a");
    Array<DownloadTask> tasks;
    tasks.append(task("a.bin", a, sha(a)));
    tasks.append(task("sub/b.bin", b, sha(b)));
    // Two different modes, so that one mode applied to both files would be noticed.
    tasks[0].mode = 0755;
    tasks[1].mode = 0600;
    ParallelDownloader downloader(tasks, 2, 3, false);
    ASSERT_EQ(downloader.run(), ExitCode::OK) << toUtf8(downloader.error());
    // After run() the targets are still as they were and the new bytes lie beside them in .part
    // files.
    EXPECT_EQ(content(out("a.bin")), "old a");
    EXPECT_FALSE(exists(out("sub/b.bin")));
    EXPECT_TRUE(exists(out("a.bin.part")));
    ASSERT_EQ(downloader.install(), ExitCode::OK);
    EXPECT_EQ(content(out("a.bin")), a);
    EXPECT_EQ(content(out("sub/b.bin")), b);
    EXPECT_EQ(mode(out("a.bin")), 0755u);
    EXPECT_EQ(mode(out("sub/b.bin")), 0600u);
    EXPECT_TRUE(noPartFiles());
}

TEST_F(ParallelDownloaderTest, UninstalledFilesGoWithTheDownloader) {
    {
        // The block ends the downloader's life before the checks below: its destructor has to
        // remove the .part file that install() never moved into place.
        Array<DownloadTask> tasks;
        tasks.append(task("t.bin", "data"));
        ParallelDownloader downloader(tasks, 1, 1, false);
        ASSERT_EQ(downloader.run(), ExitCode::OK);
        EXPECT_TRUE(exists(out("t.bin.part")));
    }
    EXPECT_FALSE(exists(out("t.bin")));
    EXPECT_TRUE(noPartFiles());
}

TEST_F(ParallelDownloaderTest, CancelEndsTheRunAndRemovesPartialFiles) {
    m_sandbox.write("out/big.bin", "the old file");
    Array<DownloadTask> tasks;
    tasks.append(task("big.bin", patternBytes(3000000, 1)));
    tasks.append(task("next.bin", patternBytes(1000, 1)));
    m_server.slow("/big.bin", 20);
    ParallelDownloader downloader(tasks, 1, 3, true);
    std::atomic<int> code{-1};
    std::thread runner([&] { code = downloader.run(); });
    ASSERT_TRUE(qk::test::waitFor([&] { return downloader.snapshot()[0].received > 0; }));
    const auto start = std::chrono::steady_clock::now();
    downloader.cancel();
    runner.join();
    // Promptly, with a loaded machine's margin; a run that went on to the end
    // of the slow file would also end with another code.
    EXPECT_LT(qk::test::msSince(start), 10000);
    EXPECT_EQ(code.load(), ExitCode::CANCELLED);
    EXPECT_EQ(content(out("big.bin")), "the old file");
    EXPECT_FALSE(exists(out("next.bin")));
    EXPECT_TRUE(noPartFiles());
}

TEST_F(ParallelDownloaderTest, FolderThatCannotBeMadeIsAWriteFailure) {
    // A plain file named "file" stands where the target needs a folder, so the folder cannot be
    // created.
    m_sandbox.write("out/file", "x");
    Array<DownloadTask> tasks;
    tasks.append(task("w.bin", "data"));
    tasks[0].target = outText("file/w.bin");
    ParallelDownloader downloader(tasks, 1, 3, true);
    EXPECT_EQ(downloader.run(), ExitCode::WRITE_FAILED);
    // No request was made: the target folder is prepared before the server is asked, and the write
    // failure uses up no tries on the network.
    EXPECT_EQ(m_server.requests("/w.bin"), 0);
}

TEST_F(ParallelDownloaderTest, EmptyListSucceeds) {
    // With no tasks there is nothing to wait for or to move, and both calls must still return OK.
    ParallelDownloader downloader(Array<DownloadTask>(), 10, 99, true);
    EXPECT_EQ(downloader.run(), ExitCode::OK);
    EXPECT_EQ(downloader.install(), ExitCode::OK);
}

} // namespace
