#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QString>

class QWidget;

namespace qk::test {

// Runs action on the next modal widget that opens (checked every 10 ms from a
// timer, so it works inside exec()). One driver answers one dialog; it gives
// up after the limit and records that it never saw one.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> action,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    bool fired() const;
    // The class name of the dialog it answered.
    QString dialogClass() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace qk::test
