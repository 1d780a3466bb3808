// The arithmetic of the copy window's two bars: a bar counts bytes, or KiB once its total reaches
// 2^31 bytes so that positions stay within a signed 32-bit range; its label shows a whole
// percentage.
#pragma once

#include <cstdint>
#include <string>

struct BarState {
    int64_t upper = 0;     // the bar's upper bound (its lower bound is 0)
    int64_t position = 0;
    int percent = 0;
};

inline constexpr int64_t kKibBarThreshold = int64_t{1} << 31;

// The bar for `done` of `total` bytes. A total of 0 gives an empty bar at 0 %.
BarState ComputeBar(int64_t done, int64_t total);

// The label text: "%02d%%", with 100 % and more shown as "00%".
std::string PercentText(int percent);

// A label keeps the last percentage it showed and is rewritten only when the value changes (or
// is 0). True when `percent` is to be written; `lastShown` then takes it.
bool TakePercent(int percent, int& lastShown);
