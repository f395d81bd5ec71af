#pragma once

// The fixture of the page tests that run the fake game server: a sandbox
// program folder, a page host on it, the fake Java runtime as "java.path"
// with its game-server settings, and a server jar in the server folder.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/ui/support/TestPageHost.h"
#include "tests/webtask/support/FakeJava.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "util/Properties.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/service/Client.h"
#include "webtask/util/Paths.h"

namespace qk::test {

class ServerPageFixture : public SandboxTest {
protected:
    // apiHost: the account web API (host:port); nothing answers by default.
    explicit ServerPageFixture(const webtask::ForwardTimings& timings = webtask::ForwardTimings(),
                               const std::string& apiHost = "127.0.0.1:9")
        : m_paths(sandboxPaths(toCoreString(m_sandbox.path()), toCoreString(apiHost))),
          m_ready(makeSandboxFolders(m_paths)), m_host(std::make_unique<TestPageHost>(m_paths, timings)) {}

    // The fake runtime with these settings ("key=value" lines) after the
    // fixture's own (a record file, any free port) in the Java home of that
    // name in the sandbox; the server jar.
    void useServer(const std::string& settings = "", const std::string& home = "jre") {
        const std::string java = makeFakeJavaHome(m_sandbox.file(home), baseSettings() + settings);
        set("java.path", java);
        // A heap size is set, so no heap probe runs.
        set("java.params.xmx", "256");
        m_sandbox.writeAt(serverDir() + "/server.jar", "jar");
        set("jar.path", "server.jar");
    }
    void reconfigureServer(const std::string& settings) {
        configureFakeJava(m_sandbox.file("jre"), baseSettings() + settings);
    }
    std::string baseSettings() const { return "record=" + recordFile() + "\nport=0\n"; }

    void set(const char* key, const std::string& value) {
        ASSERT_TRUE(m_host->client().getAppProperties().set(toCoreString(key), toCoreString(value)));
    }
    std::string serverDir() const { return toUtf8(m_paths.SERVER_DIR); }
    // A file in the server folder, and whether one is there.
    void serverFile(const std::string& name, const std::string& data = "x") {
        m_sandbox.writeAt(serverDir() + "/" + name, data);
    }
    bool inServer(const std::string& name) const { return std::filesystem::exists(serverDir() + "/" + name); }
    std::string recordFile() const { return m_sandbox.file("record.txt"); }
    // The console commands the fake server read, in order, over all its runs,
    // without the CR of the line end (a CR inside one shows as "\r").
    std::vector<std::string> serverCommands() const {
        std::vector<std::string> out;
        const std::string text = Sandbox::read(recordFile());
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = text.substr(at, end - at);
            if (line.rfind("command:", 0) == 0) {
                std::string command = line.substr(8);
                if (command.size() >= 2 && command.compare(command.size() - 2, 2, "\\r") == 0) {
                    command.resize(command.size() - 2);
                }
                out.push_back(command);
            }
        }
        return out;
    }
    // Game-server runs (the version probes not counted).
    int serverStarts() const {
        const std::string text = Sandbox::read(recordFile());
        int n = 0;
        for (size_t at = text.find("arg:-jar\n"); at != std::string::npos;
             at = text.find("arg:-jar\n", at + 1)) {
            ++n;
        }
        return n;
    }

    webtask::Paths m_paths;
    bool m_ready;
    std::unique_ptr<TestPageHost> m_host;
};

} // namespace qk::test
