/*
 * Computes the copy window's bar bounds and positions, and decides when a percentage label is
 * rewritten.
 */
#include "transfer/transfer_progress.h"

#include <cstdio>

BarState ComputeBar(int64_t done, int64_t total) {
    BarState bar;
    if (total <= 0) return bar;
    if (total < kKibBarThreshold) {
        bar.upper = total;
        bar.position = done;
        bar.percent = static_cast<int>(done * 100 / total);
    } else {
        bar.upper = total / 1024;
        bar.position = done / 1024;
        bar.percent = static_cast<int>(bar.position * 100 / bar.upper);
    }
    return bar;
}

std::string PercentText(int percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%%", percent >= 100 ? 0 : percent);
    return text;
}

bool TakePercent(int percent, int& lastShown) {
    if (percent != 0 && percent == lastShown) return false;
    lastShown = percent;
    return true;
}
