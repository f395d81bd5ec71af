#include "tests/ui/common/support/UiTestSupport.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QObject>
#include <QTimerEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace qk::test {

namespace {

std::mutex g_warningsLock;
QStringList g_expected;
bool g_capturing = false;

// The offscreen platform has no window stack and no keyboard to grab; the
// program raises its windows and opens menus as it must on a desktop, and
// offscreen says that it cannot. Nothing else
// that the platform says is let through.
bool isOffscreenLimitation(const QString& message) {
    return message == QLatin1String("This plugin does not support raise()") ||
           message == QLatin1String("This plugin does not support grabbing the keyboard");
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || isOffscreenLimitation(message)) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(g_warningsLock);
        if (g_capturing) {
            g_expected << message;
            return;
        }
    }
    // ADD_FAILURE is safe from any thread with pthreads; a warning from a
    // worker thread fails the test that runs.
    ADD_FAILURE() << "Qt warning: " << message.toStdString() << " ("
                  << (context.file != nullptr ? context.file : "?") << ":" << context.line << ")";
}

// The application for the whole binary, offscreen, with a private runtime
// folder (Qt warns when XDG_RUNTIME_DIR is missing). Fonts come from the
// machine; the substitutions of the program are installed by the tests that
// build windows through the program's own start-up code.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        char runtime[] = "/tmp/qk-ui-runtime-XXXXXX";
        if (mkdtemp(runtime) != nullptr) {
            m_runtime = runtime;
            setenv("XDG_RUNTIME_DIR", runtime, 1);
        }
        qInstallMessageHandler(messageHandler);
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
        if (!m_runtime.empty()) {
            rmdir(m_runtime.c_str());
        }
    }

private:
    QApplication* m_app = nullptr;
    std::string m_runtime;
};

[[maybe_unused]] ::testing::Environment* const REGISTERED_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

QtWarningCapture::QtWarningCapture() {
    std::lock_guard<std::mutex> guard(g_warningsLock);
    g_capturing = true;
    g_expected.clear();
}

QtWarningCapture::~QtWarningCapture() {
    std::lock_guard<std::mutex> guard(g_warningsLock);
    g_capturing = false;
    g_expected.clear();
}

QStringList QtWarningCapture::messages() const {
    std::lock_guard<std::mutex> guard(g_warningsLock);
    return g_expected;
}

bool waitForUi(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TimerEventCounter::TimerEventCounter(QObject* watched, int timerId) : m_watched(watched), m_timerId(timerId) {
    m_watched->installEventFilter(this);
}

TimerEventCounter::~TimerEventCounter() {
    m_watched->removeEventFilter(this);
}

bool TimerEventCounter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watched && event->type() == QEvent::Timer &&
        (m_timerId == ANY_TIMER || static_cast<QTimerEvent*>(event)->timerId() == m_timerId)) {
        ++m_count;
    }
    return QObject::eventFilter(watched, event);
}

void clickChild(QWidget* widget, const char* objectName) {
    auto* button = widget->findChild<QAbstractButton*>(QString::fromLatin1(objectName));
    ASSERT_NE(button, nullptr) << objectName;
    button->click();
}

// QDesktopServices calls a slot by name on a QObject.
class UrlSink : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

struct UrlCatcher::State {
    UrlSink sink;
};

UrlCatcher::UrlCatcher() : m_state(std::make_unique<State>()) {
    for (const char* scheme : {"http", "https", "file"}) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_state->sink, "open");
    }
}

UrlCatcher::~UrlCatcher() {
    for (const char* scheme : {"http", "https", "file"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

const QList<QUrl>& UrlCatcher::urls() const {
    return m_state->sink.urls;
}

} // namespace qk::test

#include "UiTestSupport.moc"
