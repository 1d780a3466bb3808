#include "settings/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace {

// The overlap of two spans [a, a + aLen) and [b, b + bLen), computed wide so that huge stored
// values cannot overflow.
int64_t Overlap(int64_t a, int64_t aLen, int64_t b, int64_t bLen) {
    return std::max<int64_t>(0, std::min(a + aLen, b + bLen) - std::max(a, b));
}

bool GripIsVisible(const WindowRect& r, std::span<const WindowRect> screens) {
    const int64_t gripH = std::min<int64_t>(kVisibleGripH, r.h);
    const int64_t gripW = std::min<int64_t>(kVisibleGripW, r.w);
    for (const WindowRect& s : screens)
        if (Overlap(r.x, r.w, s.x, s.w) >= gripW && Overlap(r.y, gripH, s.y, s.h) >= gripH) return true;
    return false;
}

WindowRect FitSize(WindowRect r, std::span<const WindowRect> screens) {
    int32_t maxW = 0, maxH = 0;
    for (const WindowRect& s : screens) {
        maxW = std::max(maxW, s.w);
        maxH = std::max(maxH, s.h);
    }
    r.w = std::max(r.w, kMinWindowW);
    r.h = std::max(r.h, kMinWindowH);
    // A screen smaller than the minimum still bounds the window.
    if (maxW > 0) r.w = std::min(r.w, maxW);
    if (maxH > 0) r.h = std::min(r.h, maxH);
    return r;
}

}  // namespace

WindowRect FitWindowRect(const WindowRect& stored, std::span<const WindowRect> screens) {
    const WindowRect sized = FitSize(stored, screens);
    if (screens.empty() || GripIsVisible(sized, screens)) return sized;
    WindowRect fallback = FitSize(kDefaultWindowRect, screens);
    if (GripIsVisible(fallback, screens)) return fallback;
    fallback.x = screens.front().x;
    fallback.y = screens.front().y;
    return fallback;
}
