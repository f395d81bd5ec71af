/*
 * Notes each request of a page in a vector for the test to read back, and passes logs, commands
 * and tasks on to the real console page, launcher, listeners and pump.
 */
#include "tests/ui/support/TestPageHost.h"

#include "tests/support/TestText.h"
#include "ui/app/TaskPump.h"
#include "ui/common/PendingDialog.h"
#include "ui/common/QtText.h"
#include "ui/common/Theme.h"
#include "ui/console/ConsoleForm.h"

namespace qk::test {

// m_client receives this before the launcher, the forward and the listeners are constructed, so
// its constructor must not use them through the host.
TestPageHost::TestPageHost(const webtask::Paths& paths, const webtask::ForwardTimings& timings)
    : m_client(this, paths), m_launcher(u""), m_gameForward(timings) {
    m_window.resize(600, 400);
}

TestPageHost::~TestPageHost() = default;

QColor TestPageHost::themeColor() const {
    return Theme::color();
}

void TestPageHost::log(const qk::core::String& text) {
    m_logs.push_back(toUtf8(text));
    if (m_console != nullptr) {
        m_console->appendConsole(text);
    }
}

void TestPageHost::sendCommand(const qk::core::String& command) {
    m_commands.push_back(toUtf8(command));
    m_launcher.writeLine(command);
    // Listeners come last: by then the command is recorded and has gone to the launcher.
    m_listeners.fireCommand(command);
}

void TestPageHost::pending(const QString& text, const std::function<void()>& task) {
    m_pendingTexts.push_back(text.toStdString());
    // Lives until the task has ended. An empty text is still recorded, but showText is skipped.
    PendingDialog dialog(&m_window);
    if (!text.isEmpty()) {
        dialog.showText(text);
    }
    TaskPump::run(task);
}

bool TestPageHost::executeResult(const QString& text, const std::function<bool()>& task) {
    bool result = false;
    // Capturing by reference works because pending returns only after the task is done.
    pending(text, [&result, &task] { result = task(); });
    return result;
}

void TestPageHost::showNotice(const QString& text, int ms) {
    m_notices.push_back(Notice{text.toStdString(), ms});
}

void TestPageHost::openUrl(const QString& url) {
    m_urls.push_back(url.toStdString());
}

void TestPageHost::clearRecords() {
    m_logs.clear();
    m_commands.clear();
    m_pendingTexts.clear();
    m_notices.clear();
    m_urls.clear();
}

} // namespace qk::test
