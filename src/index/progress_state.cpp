/*
 * Applies each progress notice to the fields a progress view draws from, and derives the
 * percentage and the bar's fill from total and position.
 */
#include "index/progress_state.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kProgressBlocks = 20;
}

void CProgressState::OnProgress(int code, int64_t value, std::string_view text) {
    switch (code) {
        case kProgressTotal:
            m_total = value;
            m_position = 0;
            break;
        case kProgressCaption: m_caption.assign(text); break;
        case kProgressPosition: m_position = value; break;
        case kProgressClose: m_closed = true; break;
        case kProgressDisableCancel: m_cancelEnabled = false; break;
        case kProgressEnableCancel: m_cancelEnabled = true; break;
        case kProgressMode: m_busy = value == 0; break;
        default: break;
    }
}

int CProgressState::Percent() const {
    if (m_total <= 0 || m_position <= 0) return 0;
    // The cap is 1000, not 100, so a position past the total reads above 100. Example: 7 of 9
    // gives 700 / 9 = 77.
    return static_cast<int>(std::min<int64_t>(m_position * 100 / m_total, 1000));
}

std::string CProgressState::PercentText() const {
    const int percent = Percent();
    char text[16];
    std::snprintf(text, sizeof text, "%02d%%", percent >= 100 ? 0 : percent);
    return text;
}

int CProgressState::FilledBlocks() const {
    if (m_total <= 0 || m_position <= 0) return 0;
    // Example: position 5 of total 8 fills 5 * 20 / 8 = 12 blocks (integer division). A position
    // past the total fills all 20.
    return static_cast<int>(std::min<int64_t>(m_position * kProgressBlocks / m_total, kProgressBlocks));
}
