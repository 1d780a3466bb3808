// Tells when a download has become too slow to go on: fewer than a least number of bytes per
// second arrived over the last window (any window of that length, not fixed slices of time).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

class TransferRateGuard {
public:
    using Clock = std::chrono::steady_clock;

    TransferRateGuard() = default;
    TransferRateGuard(int64_t minBytesPerSecond, std::chrono::milliseconds window)
        : m_minRate(minBytesPerSecond), m_window(window) {}

    // The download starts now; nothing is judged before one window has passed.
    void Start(Clock::time_point now);
    // Adds bytes that arrived.
    void Add(int64_t bytes) { m_total += bytes; }
    // True when less than the least rate arrived over the window that ends now.
    bool TooSlow(Clock::time_point now);
    bool Started() const { return m_started; }

private:
    struct Sample {
        Clock::time_point at;
        int64_t total;
    };
    int64_t m_minRate = 0;
    std::chrono::milliseconds m_window{0};
    bool m_started = false;
    int64_t m_total = 0;
    std::deque<Sample> m_samples;  // one per step of a sixteenth of the window, oldest first
};
