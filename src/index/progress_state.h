// The state a progress window shows, driven by the progress notices of an indexing run. Both the
// windowed progress dialog and the command-line progress bar draw from it. Used on one thread.
#pragma once

#include <cstdint>
#include <string>

#include "index/index_sinks.h"

class CProgressState : public IndexProgressSink {
public:
    void OnProgress(int code, int64_t value, std::string_view text) override;

    int64_t Total() const { return m_total; }
    int64_t Position() const { return m_position; }
    const std::string& Caption() const { return m_caption; }
    bool BusyMode() const { return m_busy; }
    bool CancelEnabled() const { return m_cancelEnabled; }
    bool Closed() const { return m_closed; }
    // position * 100 / total, whole; 0 while there is no total.
    int Percent() const;
    // "%02d%%" of Percent(); 100 or more shows as "00%", as the two-digit label always did.
    std::string PercentText() const;
    // Blocks of the bar to fill: 20 in progress mode, in proportion to position / total.
    int FilledBlocks() const;

private:
    int64_t m_total = 0;
    int64_t m_position = 0;
    std::string m_caption;
    bool m_busy = false;
    bool m_cancelEnabled = true;
    bool m_closed = false;
};
