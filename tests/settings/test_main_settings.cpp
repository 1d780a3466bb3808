// The main window's settings: what a start reads, what a close writes, the window placement rules.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "settings/main_settings.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

// Each test gets a fresh TempDir. dir is declared before root because root's initializer calls
// dir.file, and members are built in declaration order.
class MainSettingsTest : public ::testing::Test {
protected:
    TempDir dir;
    SettingsRoot root = SettingsRoot::IniFile(dir.file("tovalux/tovalux.ini"));

    // Both helpers write raw values under the settings key and assert a return of 1. They plant
    // values that a load must then read or ignore.
    void StoreNumber(const char* name, uint32_t v) { ASSERT_EQ(iRegWriteNumber(root, kTovaluxSettingsKey, name, v), 1); }
    void StoreText(const char* name, const std::string& v) {
        ASSERT_EQ(iRegWriteValue(root, kTovaluxSettingsKey, name, RegType::kString, v.c_str(), v.size()), 1);
    }
};

// Zero window values are the ones StartWindowRect treats as unset.
void ExpectAllDefaults(const MainSettings& s) {
    EXPECT_EQ(s.sLastOpenDirectory, "");
    EXPECT_EQ(s.iDragOutMode, 0);
    EXPECT_EQ(s.iWithFileMode, 0);
    EXPECT_EQ(s.iShowMode, 0);
    EXPECT_EQ(s.iWindowX, 0);
    EXPECT_EQ(s.iWindowY, 0);
    EXPECT_EQ(s.iWindowW, 0);
    EXPECT_EQ(s.iWindowH, 0);
    EXPECT_EQ(s.tProgramRebirth, 0);
}

TEST_F(MainSettingsTest, FirstStartKeepsDefaultsAndCreatesTheKey) {
    MainSettings s;
    // Load returns 0 when it has no last directory, yet it still creates the settings key.
    EXPECT_EQ(LoadMainSettings(root, s), 0);
    ExpectAllDefaults(s);
    EXPECT_EQ(iRegKeyExists(root, kTovaluxSettingsKey), 1);
    EXPECT_EQ(StartWindowRect(s), (WindowRect{100, 80, 1040, 640}));
}

// The last-directory value gates the read: without it, every other stored value is ignored, even
// the update time.
TEST_F(MainSettingsTest, WithoutLastDirectoryNothingElseIsRead) {
    StoreNumber(kDragOutModeValue, 1);
    StoreNumber(kWithFileModeValue, 1);
    StoreNumber(kShowModeValue, 1);
    StoreNumber(kWindowWValue, 800);
    StoreNumber(kProgramRebirthValue, 1700000000);
    MainSettings s;
    EXPECT_EQ(LoadMainSettings(root, s), 0);
    ExpectAllDefaults(s);
}

// A last directory stored as a number rather than text stops the read in the same way.
TEST_F(MainSettingsTest, LastDirectoryThatIsNotTextStopsTheReading) {
    StoreNumber(kLastOpenDirectoryValue, 5);
    StoreNumber(kDragOutModeValue, 2);
    MainSettings s;
    EXPECT_EQ(LoadMainSettings(root, s), 0);
    ExpectAllDefaults(s);
}

TEST_F(MainSettingsTest, CloseThenStartRestoresEverything) {
    MainSettings saved;
    saved.sLastOpenDirectory = dir.file("영화 폴더");
    saved.iDragOutMode = 2;
    saved.iWithFileMode = 1;
    saved.iShowMode = 1;
    saved.iWindowX = 120;
    saved.iWindowY = 80;
    saved.iWindowW = 1024;
    saved.iWindowH = 700;
    EXPECT_EQ(SaveMainSettings(root, saved), 0);
    // Save reports success as 0, while SaveProgramRebirth reports it as 1.
    EXPECT_EQ(SaveProgramRebirth(root, 1700000123), 1);

    MainSettings s;
    ASSERT_EQ(LoadMainSettings(root, s), 1);
    EXPECT_EQ(s.sLastOpenDirectory, saved.sLastOpenDirectory);
    EXPECT_EQ(s.iDragOutMode, 2);
    EXPECT_EQ(s.iWithFileMode, 1);
    EXPECT_EQ(s.iShowMode, 1);
    EXPECT_EQ(StartWindowRect(s), (WindowRect{120, 80, 1024, 700}));
    EXPECT_EQ(s.tProgramRebirth, 1700000123);

    std::string text;
    // After a save, the key's default text holds the program title, and this read returns 0.
    EXPECT_EQ(iRegReadDefaultText(root, kTovaluxSettingsKey, text), 0);
    EXPECT_EQ(text, "Tovalux Media Indexer");
}

TEST_F(MainSettingsTest, CloseLeavesTheUpdateTimeAlone) {
    StoreNumber(kProgramRebirthValue, 1600000000);
    MainSettings s;
    // The value 42 must not reach the store: Save leaves the update time at 1600000000.
    s.tProgramRebirth = 42;  // only an update check writes it
    EXPECT_EQ(SaveMainSettings(root, s), 0);
    uint32_t n = 0;
    EXPECT_EQ(iRegReadNumber(root, kTovaluxSettingsKey, kProgramRebirthValue, n), 1);
    EXPECT_EQ(n, 1600000000u);
}

TEST_F(MainSettingsTest, UnreadableNumbersKeepTheirDefaults) {
    // An empty text still counts as a last directory, so Load returns 1 and goes on reading the
    // other values.
    StoreText(kLastOpenDirectoryValue, "");
    StoreText(kDragOutModeValue, "1");  // text, not a number
    StoreNumber(kWithFileModeValue, 1);
    // -5 is stored as the unsigned value 4294967291 and comes back as -5. The start rect then
    // falls back, both for that negative x and for the width left at 0.
    StoreNumber(kWindowXValue, static_cast<uint32_t>(-5));
    MainSettings s;
    s.iDragOutMode = 0;
    ASSERT_EQ(LoadMainSettings(root, s), 1);
    EXPECT_EQ(s.sLastOpenDirectory, "");
    EXPECT_EQ(s.iDragOutMode, 0);
    EXPECT_EQ(s.iWithFileMode, 1);
    EXPECT_EQ(s.iWindowX, -5);
    EXPECT_EQ(s.iWindowW, 0);
    EXPECT_EQ(StartWindowRect(s), kDefaultWindowRect);
}

TEST_F(MainSettingsTest, DamagedFileGivesDefaultsAndTheNextCloseSaves) {
    fs::create_directories(dir.path() / "tovalux");
    // A 13-byte file that cannot be parsed gives defaults and a return of 0, and the next Save
    // overwrites it with readable values.
    WriteFile(root.location(), std::string("\x01\x02[[[\xff\xfe=\n=\n[x", 13));
    MainSettings s;
    EXPECT_EQ(LoadMainSettings(root, s), 0);
    ExpectAllDefaults(s);
    s.iWithFileMode = 1;
    s.sLastOpenDirectory = "/media";
    EXPECT_EQ(SaveMainSettings(root, s), 0);
    MainSettings again;
    ASSERT_EQ(LoadMainSettings(root, again), 1);
    EXPECT_EQ(again.iWithFileMode, 1);
    EXPECT_EQ(again.sLastOpenDirectory, "/media");
}

TEST_F(MainSettingsTest, UnwritableStoreFailsEveryWriteAndGoesOn) {
    // With a folder where the INI file should be, every write fails without throwing: Save returns
    // 9, and SaveProgramRebirth returns -2.
    fs::create_directories(root.location());  // a folder in the file's place
    MainSettings s;
    EXPECT_EQ(LoadMainSettings(root, s), 0);
    ExpectAllDefaults(s);
    EXPECT_EQ(SaveMainSettings(root, s), 9);
    EXPECT_EQ(SaveProgramRebirth(root, 1), -2);
}

TEST_F(MainSettingsTest, LastDirectoryTooLongToReadIsNotKept) {
    MainSettings s;
    // A length of kLastOpenDirectoryMax + 1 saves but is dropped on load. Load still returns 1 and
    // keeps the other values, unlike the case where the directory is missing.
    s.sLastOpenDirectory = "/" + std::string(kLastOpenDirectoryMax, 'd');
    s.iDragOutMode = 1;
    EXPECT_EQ(SaveMainSettings(root, s), 0);
    MainSettings again;
    ASSERT_EQ(LoadMainSettings(root, again), 1);  // the other values still load
    EXPECT_EQ(again.sLastOpenDirectory, "");
    EXPECT_EQ(again.iDragOutMode, 1);

    s.sLastOpenDirectory.pop_back();  // exactly the longest kept
    EXPECT_EQ(SaveMainSettings(root, s), 0);
    ASSERT_EQ(LoadMainSettings(root, again), 1);
    EXPECT_EQ(again.sLastOpenDirectory, s.sLastOpenDirectory);
}

TEST(WindowPlacementTest, StartRectFallsBackWhenAnyValueIsNotPositive) {
    struct Case {
        WindowRect stored;
        WindowRect expected;
    };
    // The first case has all four values positive and is kept. Each other case makes one value
    // zero or negative, and that alone is enough to fall back.
    const Case cases[] = {
        {{10, 20, 300, 200}, {10, 20, 300, 200}}, {{0, 20, 300, 200}, kDefaultWindowRect},
        {{10, -1, 300, 200}, kDefaultWindowRect}, {{10, 20, 0, 200}, kDefaultWindowRect},
        {{10, 20, 300, -4}, kDefaultWindowRect},
    };
    for (const Case& c : cases) {
        MainSettings s;
        s.iWindowX = c.stored.x;
        s.iWindowY = c.stored.y;
        s.iWindowW = c.stored.w;
        s.iWindowH = c.stored.h;
        EXPECT_EQ(StartWindowRect(s), c.expected) << c.stored.x << "," << c.stored.y << "," << c.stored.w;
    }
}

TEST(WindowPlacementTest, CloseTakesOnlyAPlacementOnScreen) {
    MainSettings s;
    s.iWindowX = 100, s.iWindowY = 100, s.iWindowW = 600, s.iWindowH = 400;
    // The second argument sets iShowMode: true gives 1 and false gives 0.
    TakeWindowPlacement(s, {50, 60, 700, 500}, true);
    EXPECT_EQ(StartWindowRect(s), (WindowRect{50, 60, 700, 500}));
    EXPECT_EQ(s.iShowMode, 1);
    // Each of these rectangles has one value that is not positive. The stored rect stays as it
    // was, but iShowMode is still updated to 0.
    for (const WindowRect off : {WindowRect{0, 60, 700, 500}, WindowRect{50, -3, 700, 500},
                                 WindowRect{50, 60, 0, 500}, WindowRect{50, 60, 700, 0}}) {
        TakeWindowPlacement(s, off, false);
        EXPECT_EQ(StartWindowRect(s), (WindowRect{50, 60, 700, 500}));
        EXPECT_EQ(s.iShowMode, 0);
    }
}

}  // namespace
