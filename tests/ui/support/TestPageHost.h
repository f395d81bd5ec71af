#pragma once

// A page host for the tests of one page without a whole main window: the
// program's own context (WindowClient) on a sandbox's paths, a real
// game-server launcher and forward, the event hub, a plain widget as the
// parent of dialogs, and records of what the page logged, sent, waited for
// and noticed. pending runs its task on a thread while events are pumped, as
// the main window does; a notice is only recorded, not waited through. GUI
// thread only.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QWidget>

#include "ui/app/IPageHost.h"
#include "ui/app/WindowClient.h"
#include "ui/logic/app/ListenerHub.h"
#include "webtask/forward/ForwardTimings.h"
#include "webtask/service/McServerLauncher.h"
#include "webtask/task/GameForward.h"
#include "webtask/util/Paths.h"

class ConsoleForm;

namespace qk::test {

class TestPageHost : public IPageHost {
public:
    explicit TestPageHost(const webtask::Paths& paths,
                          const webtask::ForwardTimings& timings = webtask::ForwardTimings());
    ~TestPageHost() override;
    TestPageHost(const TestPageHost&) = delete;
    TestPageHost& operator=(const TestPageHost&) = delete;

    // Log lines also go to this console page, as the main window's do.
    void setConsole(ConsoleForm* console) { m_console = console; }

    webtask::Client& client() override { return m_client; }
    webtask::McServerLauncher& launcher() override { return m_launcher; }
    webtask::GameForward& gameForward() override { return m_gameForward; }
    ListenerHub& listeners() override { return m_listeners; }
    QWidget* hostWindow() override { return &m_window; }
    QColor themeColor() const override;

    void log(const qk::core::String& text) override;
    void sendCommand(const qk::core::String& command) override;
    void pending(const QString& text, const std::function<void()>& task) override;
    bool executeResult(const QString& text, const std::function<bool()>& task) override;
    void showNotice(const QString& text, int ms) override;
    bool login() override { return false; }
    bool isLoggedIn() override { return false; }
    void openUrl(const QString& url) override;

    // What the page did, in order (UTF-8).
    const std::vector<std::string>& logs() const { return m_logs; }
    const std::vector<std::string>& commands() const { return m_commands; }
    const std::vector<std::string>& pendingTexts() const { return m_pendingTexts; }
    // Each notice's text and how long it was to stay, in milliseconds.
    struct Notice {
        std::string text;
        int ms = 0;
        bool operator==(const Notice&) const = default;
        friend void PrintTo(const Notice& notice, std::ostream* out) {
            *out << "{\"" << notice.text << "\", " << notice.ms << "}";
        }
    };
    const std::vector<Notice>& notices() const { return m_notices; }
    const std::vector<std::string>& urls() const { return m_urls; }
    void clearRecords();

private:
    QWidget m_window;
    WindowClient m_client;
    webtask::McServerLauncher m_launcher;
    webtask::GameForward m_gameForward;
    ListenerHub m_listeners;
    ConsoleForm* m_console = nullptr; // not owned
    std::vector<std::string> m_logs;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_pendingTexts;
    std::vector<Notice> m_notices;
    std::vector<std::string> m_urls;
};

} // namespace qk::test
