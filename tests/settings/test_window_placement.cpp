// Fitting a stored window rectangle to the screens: huge, tiny, off-screen and damaged values
// give a window that is on a screen, usable and no larger than the largest screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "settings/window_placement.h"

namespace {

TEST(WindowPlacement, StoredRectanglesAreFittedToTheScreens) {
    const std::vector<WindowRect> one = {{0, 0, 1280, 870}};
    // A second screen to the right, smaller and lower.
    const std::vector<WindowRect> two = {{0, 0, 1280, 870}, {1280, 200, 1024, 738}};
    struct Case {
        const char* label;
        WindowRect stored;
        const std::vector<WindowRect>& screens;
        WindowRect expected;
    };
    const Case cases[] = {
        {"fits as it is", {150, 120, 700, 500}, one, {150, 120, 700, 500}},
        {"huge size", {100, 100, 2000000000, 2000000000}, one, {100, 100, 1280, 870}},
        {"largest values", {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, one, kDefaultWindowRect},
        {"1 by 1", {200, 150, 1, 1}, one, {200, 150, kMinWindowW, kMinWindowH}},
        {"off-screen", {3000, 2000, 600, 400}, one, kDefaultWindowRect},
        {"only its bottom on a screen", {100, -400, 600, 410}, one, kDefaultWindowRect},
        {"grip just on the screen", {1280 - kVisibleGripW, 100, 600, 400}, one, {1280 - kVisibleGripW, 100, 600, 400}},
        {"grip a pixel short", {1281 - kVisibleGripW, 100, 600, 400}, one, kDefaultWindowRect},
        {"on the second screen", {1400, 300, 600, 400}, two, {1400, 300, 600, 400}},
        {"where the second screen was", {1400, 300, 600, 400}, one, kDefaultWindowRect},
        {"beside the lower second screen, above it", {1400, 50, 600, 400}, two, kDefaultWindowRect},
        {"wider than any screen, on the second", {1300, 300, 5000, 5000}, two, {1300, 300, 1280, 870}},
        {"no screens known: only the minimum", {5, 5, 10, 10}, {}, {5, 5, kMinWindowW, kMinWindowH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const WindowRect got = FitWindowRect(c.stored, c.screens);
        EXPECT_EQ(got, c.expected) << got.x << "," << got.y << " " << got.w << "x" << got.h;
    }
}

TEST(WindowPlacement, TheDefaultIsMovedOntoAScreenThatDoesNotShowIt) {
    // One small screen far from the origin: neither the stored place nor the default is on it.
    const std::vector<WindowRect> far = {{5000, 3000, 640, 480}};
    const WindowRect got = FitWindowRect({10, 10, 800, 600}, far);
    EXPECT_EQ(got, (WindowRect{5000, 3000, std::min(kDefaultWindowRect.w, 640), std::min(kDefaultWindowRect.h, 480)}));
}

}  // namespace
