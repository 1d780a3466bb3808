#include "update/transfer_rate_guard.h"

void TransferRateGuard::Start(Clock::time_point now) {
    m_started = true;
    m_total = 0;
    m_samples.clear();
    m_samples.push_back({now, 0});
}

bool TransferRateGuard::TooSlow(Clock::time_point now) {
    if (!m_started || m_window.count() <= 0 || m_minRate <= 0) return false;
    const auto step = m_window / 16 > Clock::duration::zero() ? m_window / 16 : Clock::duration(1);
    if (now - m_samples.back().at >= step) m_samples.push_back({now, m_total});
    // Keeps the newest sample that is at least one window old as the start of the window.
    while (m_samples.size() > 1 && now - m_samples[1].at >= m_window) m_samples.pop_front();
    const Sample& from = m_samples.front();
    if (now - from.at < m_window) return false;
    const int64_t least = m_minRate * std::chrono::duration_cast<std::chrono::milliseconds>(m_window).count() / 1000;
    return m_total - from.total < least;
}
