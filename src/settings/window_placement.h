// Where the main window opens, from a stored rectangle that may be damaged or stale: a size of
// two billion pixels, a place on a screen that is no longer attached, 1 by 1. The rectangle is
// fitted to the screens the window can use now.
#pragma once

#include <span>

#include "settings/main_settings.h"

// Below this the window cannot be grabbed or used.
inline constexpr int32_t kMinWindowW = 320;
inline constexpr int32_t kMinWindowH = 240;
// How much of the window's top strip (where it is grabbed) must lie on a screen.
inline constexpr int32_t kVisibleGripW = 100;
inline constexpr int32_t kVisibleGripH = 20;

// `screens` are the screens' available areas. The size is kept between the minimum and the
// largest screen's area; a rectangle whose top strip would not be on any screen gives
// kDefaultWindowRect (itself fitted the same way, and put at the first screen's corner when even
// that is not visible). Without screens the size is only kept to the minimum.
WindowRect FitWindowRect(const WindowRect& stored, std::span<const WindowRect> screens);
