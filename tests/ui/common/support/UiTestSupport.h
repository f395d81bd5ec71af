#pragma once

// Shared by every widget test: the offscreen application, the rule that any
// Qt warning fails the running test, waits that keep the GUI thread pumping,
// and a driver for modal dialogs.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/ui/common/support/ModalDriver.h"

class QWidget;

// Readable QString values in GoogleTest's failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qk::test {

// Pumps Qt events (timers, posted calls, paints) until the condition holds or
// the limit passes; a hang becomes a failed assertion.
bool waitForUi(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(HANG_MS));

// The child of that object name and class below root; a missing one fails
// the running test and gives null.
template <typename T> T* namedChild(QObject* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Clicks the child button of the widget with this object name.
void clickChild(QWidget* widget, const char* objectName);

// Catches every URL the program hands to the desktop (http, https, file) so
// that no test starts a browser. Installed for the life of the object.
class UrlCatcher {
public:
    UrlCatcher();
    ~UrlCatcher();
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;

    const QList<QUrl>& urls() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// While one lives, Qt messages of warning level or worse are collected here
// instead of failing the test: for the few tests that provoke one on purpose.
class QtWarningCapture {
public:
    QtWarningCapture();
    ~QtWarningCapture();
    QtWarningCapture(const QtWarningCapture&) = delete;
    QtWarningCapture& operator=(const QtWarningCapture&) = delete;

    QStringList messages() const;
};

// Counts the timer events that reach one object, before the object's own
// handler sees them: of one timer, or of every timer with ANY_TIMER. While
// it lives; count may be read from any thread.
class TimerEventCounter : public QObject {
public:
    static constexpr int ANY_TIMER = -1;

    explicit TimerEventCounter(QObject* watched, int timerId = ANY_TIMER);
    ~TimerEventCounter() override;
    TimerEventCounter(const TimerEventCounter&) = delete;
    TimerEventCounter& operator=(const TimerEventCounter&) = delete;

    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* m_watched; // not owned
    int m_timerId;
    std::atomic<int> m_count{0};
};

} // namespace qk::test
