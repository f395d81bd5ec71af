#include "net/channel/SpeedLimiter.h"

#include <climits>

namespace qk::net {

SpeedLimiter::SpeedLimiter(int windowMs) : m_window(windowMs), m_rate(-1), m_used(0) {}

void SpeedLimiter::setRate(int bytesPerSecond) {
    m_rate = bytesPerSecond;
}

int SpeedLimiter::_availableOfRate() const {
    // In 64 bits: a large rate times the window would overflow an int.
    long long budget = static_cast<long long>(m_rate) * m_window.interval() / 1000;
    long long used = m_window.isTimeout() ? 0 : m_used;
    long long left = budget - used;
    if (left <= 0) {
        return 0;
    }
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

void SpeedLimiter::consume(int n) {
    if (m_window.isTimeout()) {
        m_used = 0;
        m_window.rearm();
    }
    // Saturates: an unlimited channel on loopback can move more than 2 GiB in
    // one window.
    if (n > 0) {
        m_used = n > INT_MAX - m_used ? INT_MAX : m_used + n;
    }
}

} // namespace qk::net
