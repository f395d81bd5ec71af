#pragma once

#include <climits>

#include "core/Timer.h"

namespace qk::net {

// A byte budget per time window for one direction of a channel. A plain value
// owned by its channel, on the channel's thread.
class SpeedLimiter {
public:
    // The window length in ms (1000 in every channel). Unlimited until setRate().
    explicit SpeedLimiter(int windowMs);

    // Bytes per second; negative: unlimited.
    void setRate(int bytesPerSecond);
    int rate() const { return m_rate; }
    // 2147483647 when unlimited; otherwise what is left of this window's
    // budget (a fresh budget once the window has passed), never below 0.
    // Inline: the selector asks every channel each pass, mostly unlimited.
    int available() const { return m_rate < 0 ? INT_MAX : _availableOfRate(); }
    // Counts n bytes against the window, starting a new window first when the
    // current one has passed.
    void consume(int n);

private:
    int _availableOfRate() const;

    core::Timer m_window;
    int m_rate;
    int m_used;
};

} // namespace qk::net
