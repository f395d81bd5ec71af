#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace qk::test {

// A fresh private folder per test, removed again when the test ends. Tests
// never write into the build tree: ctest -j runs them side by side.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Absolute path of the folder, without a trailing "/".
    const std::string& path() const { return m_path; }
    // path() + "/" + name.
    std::string file(const std::string& name) const;
    // Writes bytes to path()/name (creating parent folders) and returns the path.
    std::string write(const std::string& name, const std::string& bytes, int mode = 0644) const;
    // The same at an absolute path inside path(), as the program's own paths
    // below the sandbox name it. A path outside fails the test; nothing is
    // written then.
    std::string writeAt(const std::string& fullPath, const std::string& bytes, int mode = 0644) const;
    static std::string read(const std::string& fullPath);

private:
    std::string m_path;
};

// Fixture form for tests that want a sandbox as a member.
class SandboxTest : public ::testing::Test {
protected:
    Sandbox m_sandbox;
};

// How long a test waits for something that must happen before it calls it a
// hang. A bound on a hang, never a speed check: a loaded 8-processor machine
// running the sanitizer builds must meet it with room to spare.
constexpr int HANG_MS = 30000;

// Polls the condition every millisecond until it holds or the limit passes.
// Returns whether it held; a hang becomes a failed assertion, never a stall.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::milliseconds(HANG_MS));

// What the standard output holds so far while GoogleTest captures it
// (testing::internal::CaptureStdout), so that a test can wait for a line
// instead of sleeping; the capture goes on.
std::string capturedStdoutSoFar();

// Milliseconds of the steady clock since start.
inline long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// Directory that holds the running test binary (for helper programs built
// beside it).
std::string binaryDir();

} // namespace qk::test
