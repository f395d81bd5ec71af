/*
 * Polls for the active modal widget every 10 ms and hands it to the action, on the thread whose
 * event loop runs the timer. The counter and class name outlive the dialog, so a test can read
 * them after the blocking call returns.
 */
#include "tests/ui/common/support/ModalDriver.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qk::test {

struct ModalDriver::State {
    QTimer timer;
    std::function<void(QWidget*)> action;
    std::chrono::steady_clock::time_point deadline;
    Mode mode = Mode::ONCE;
    int count = 0;
    QString dialogClass;
    // The last dialog answered: an EVERY driver waits for another one.
    QPointer<QWidget> last;
};

ModalDriver::ModalDriver(std::function<void(QWidget*)> action, std::chrono::milliseconds limit, Mode mode)
    : m_state(std::make_unique<State>()) {
    m_state->action = std::move(action);
    m_state->mode = mode;
    m_state->deadline = std::chrono::steady_clock::now() + limit;
    State* state = m_state.get();
    // Captures the state, not the driver; the timer is part of that state, so no tick comes after
    // it is gone.
    QObject::connect(&state->timer, &QTimer::timeout, [state] {
        QWidget* modal = QApplication::activeModalWidget();
        // The busy panel of pending is modal too, but nobody answers it.
        const bool answerable = modal != nullptr && modal->isVisible() && modal != state->last &&
                                qstrcmp(modal->metaObject()->className(), "PendingDialog") != 0;
        if (answerable) {
            if (state->mode == Mode::ONCE) {
                // Stopped before the action, which may run an event loop of its own.
                state->timer.stop();
            }
            ++state->count;
            // The QPointer turns null when the dialog is destroyed, so a new one at the same
            // address still counts as new.
            state->last = modal;
            state->dialogClass = QString::fromLatin1(modal->metaObject()->className());
            state->action(modal);
            return;
        }
        // Reached only when a tick finds nothing to answer.
        if (state->mode == Mode::ONCE && std::chrono::steady_clock::now() > state->deadline) {
            state->timer.stop();
        }
    });
    state->timer.start(10);
}

// Defined here, where State is complete.
ModalDriver::~ModalDriver() = default;

bool ModalDriver::fired() const {
    return m_state->count > 0;
}

int ModalDriver::count() const {
    return m_state->count;
}

QString ModalDriver::dialogClass() const {
    return m_state->dialogClass;
}

} // namespace qk::test
