#include "ui/logic/console/AutoRestart.h"

bool AutoRestart::onEnd() {
    qk::core::Array<qk::core::Timer> recent;
    for (const qk::core::Timer& end : m_ends) {
        if (!end.isTimeout()) {
            recent.append(end);
        }
    }
    recent.append(qk::core::Timer(WINDOW_MS));
    m_ends = recent;
    return m_ends.count() < MAX_ENDS;
}

void AutoRestart::reset() {
    m_ends.clear();
}
