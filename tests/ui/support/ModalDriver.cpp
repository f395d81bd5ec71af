/*
 * A repeating timer looks for a visible active modal widget from whatever event loop is running,
 * including the nested one of a dialog's exec(). The first one found is recorded and handed to the
 * action; once the deadline has passed the timer stops and fired() stays false.
 */
#include "tests/ui/support/ModalDriver.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace qk::test {

struct ModalDriver::State {
    QTimer timer;
    std::function<void(QWidget*)> action;
    std::chrono::steady_clock::time_point deadline;
    bool fired = false;
    QString dialogClass;
};

ModalDriver::ModalDriver(std::function<void(QWidget*)> action, std::chrono::milliseconds limit)
    : m_state(std::make_unique<State>()) {
    m_state->action = std::move(action);
    m_state->deadline = std::chrono::steady_clock::now() + limit;
    State* state = m_state.get();
    QObject::connect(&state->timer, &QTimer::timeout, [state] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            // The timer stops before the action runs: an action that pumps events would otherwise
            // be called again for the same dialog.
            state->timer.stop();
            state->fired = true;
            state->dialogClass = QString::fromLatin1(modal->metaObject()->className());
            state->action(modal);
            return;
        }
        if (std::chrono::steady_clock::now() > state->deadline) {
            state->timer.stop();
        }
    });
    state->timer.start(10);
}

// Defined here, where State is complete.
ModalDriver::~ModalDriver() = default;

bool ModalDriver::fired() const {
    return m_state->fired;
}

QString ModalDriver::dialogClass() const {
    return m_state->dialogClass;
}

} // namespace qk::test
