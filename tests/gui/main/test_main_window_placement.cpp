// The main window opened from stored placements that are huge, tiny or off-screen: it opens on
// the screen, usable, and no larger than the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "gui/main/main_window.h"
#include "settings/main_settings.h"
#include "settings/window_placement.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// Each case writes a rectangle into a fresh settings file, opens the main window over it and
// compares the placed geometry with a rectangle built from the primary screen's available area, so
// the expectations follow whatever display the test runs on.
TEST(MainWindowPlacement, StoredRectanglesAreFittedToTheScreen) {
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* label;
        WindowRect stored;
        QRect expected;
    };
    // A huge size is cut to the screen's width and height at the stored corner. A 1 by 1 window
    // grows to kMinWindowW by kMinWindowH. A rectangle 2000 and 1500 pixels past the bottom-right
    // corner falls back to kDefaultWindowRect, itself capped to the screen. A sensible rectangle
    // stands unchanged.
    const Case cases[] = {
        {"huge", {100, 100, 2000000000, 2000000000}, QRect(100, 100, screen.width(), screen.height())},
        {"1 by 1", {120, 110, 1, 1}, QRect(120, 110, kMinWindowW, kMinWindowH)},
        {"off-screen", {screen.right() + 2000, screen.bottom() + 1500, 600, 400}, QRect(kDefaultWindowRect.x, kDefaultWindowRect.y, std::min(kDefaultWindowRect.w, screen.width()),
                                                                                          std::min(kDefaultWindowRect.h, screen.height()))},
        {"as stored", {150, 120, 500, 300}, QRect(150, 120, 500, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        CMainDLG::Options options;
        options.settings = SettingsRoot::IniFile(dir.file("config/tovalux.ini"));
        options.dataFolder = dir.file("data");
        MainSettings stored;
        stored.sLastOpenDirectory = dir.str();
        stored.iWindowX = c.stored.x;
        stored.iWindowY = c.stored.y;
        stored.iWindowW = c.stored.w;
        stored.iWindowH = c.stored.h;
        // The settings must be on disk before the window is built, because the window reads its
        // placement from options.settings.
        ASSERT_EQ(SaveMainSettings(options.settings, stored), 0);

        CMainDLG window(std::move(options));
        window.show();
        // The short wait lets the window settle after show() before its geometry is read.
        QTest::qWait(20);
        EXPECT_EQ(window.geometry(), c.expected);
        EXPECT_TRUE(screen.intersects(window.geometry()));
    }
}

}  // namespace
