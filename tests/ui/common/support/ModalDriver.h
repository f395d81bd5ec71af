#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QString>

#include "tests/support/TestSupport.h"

class QWidget;

namespace qk::test {

// Runs action on the next modal widget that opens (checked every 10 ms from a
// timer, so it works inside exec()). A ONCE driver answers one dialog and
// gives up after the limit, recording that it never saw one; an EVERY driver
// answers each new modal widget for as long as it lives. The busy panel of
// pending (PendingDialog) is never answered: it closes by itself.
class ModalDriver {
public:
    enum class Mode { ONCE, EVERY };

    explicit ModalDriver(std::function<void(QWidget*)> action,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(HANG_MS),
                         Mode mode = Mode::ONCE);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    bool fired() const;
    // How many dialogs it answered.
    int count() const;
    // The class name of the dialog it answered.
    QString dialogClass() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace qk::test
