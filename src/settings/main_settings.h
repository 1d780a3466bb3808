// The main window's settings record and its loading and saving under the program's key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/registry.h"

// Value names under kTovaluxSettingsKey.
inline constexpr const char* kLastOpenDirectoryValue = "Last Open Directory";
inline constexpr const char* kDragOutModeValue = "Drag-Out Mode";
inline constexpr const char* kWithFileModeValue = "With-File Mode";
inline constexpr const char* kShowModeValue = "Show Mode";
inline constexpr const char* kWindowXValue = "Window Size-X";
inline constexpr const char* kWindowYValue = "Window Size-Y";
inline constexpr const char* kWindowWValue = "Window Size-W";
inline constexpr const char* kWindowHValue = "Window Size-H";
inline constexpr const char* kProgramRebirthValue = "program_rebirth";
// The key's unnamed value, written at every close.
inline constexpr const char* kSettingsDefaultText = "Tovalux Media Indexer";

// The longest last folder kept: the Windows path limit there; elsewhere PATH_MAX, so a deep folder
// is still remembered.
#if defined(_WIN32)
inline constexpr std::size_t kLastOpenDirectoryMax = 259;
#else
inline constexpr std::size_t kLastOpenDirectoryMax = 4095;
#endif

// Drag-Out Mode: what dragging rows out of the list does.
inline constexpr int32_t kDragOutMove = 0;
inline constexpr int32_t kDragOutCopy = 1;
inline constexpr int32_t kDragOutNone = 2;
// With-File Mode: whether copy, move and drag-out carry the related files.
inline constexpr int32_t kWithFileRelated = 0;
inline constexpr int32_t kWithFileMediaOnly = 1;

// Everything starts at 0: a first start keeps these, and the window puts itself at
// kDefaultWindowRect when any of the four placement values is 0 or less.
struct MainSettings {
    std::string sLastOpenDirectory;
    int32_t iDragOutMode = 0;
    int32_t iWithFileMode = 0;
    int32_t iShowMode = 0;  // 1: maximised at close
    int32_t iWindowX = 0;
    int32_t iWindowY = 0;
    int32_t iWindowW = 0;
    int32_t iWindowH = 0;
    int64_t tProgramRebirth = 0;  // seconds since 1970 of the last update check; high half loaded as 0
};

struct WindowRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const WindowRect&) const = default;
};

// Wide enough for every column of the list beside the box pane on a 1280-pixel screen.
inline constexpr WindowRect kDefaultWindowRect{100, 80, 1040, 640};

// Reads the values at start. When "Last Open Directory" cannot be read (first start) the key is
// created and nothing else is read; otherwise each number that reads replaces its field. Fields
// of values that cannot be read keep what they held. Returns 1 when the last folder was read,
// 0 when the key was created instead.
int LoadMainSettings(const SettingsRoot& root, MainSettings& settings);

// Writes the values at close, in this order: the unnamed value "Tovalux Media Indexer", the last
// folder, Drag-Out Mode, With-File Mode, the window's X, Y, W, H, Show Mode. A failed write does not
// stop the others. Returns the number of writes that failed (0 when all went).
int SaveMainSettings(const SettingsRoot& root, const MainSettings& settings);

// Writes "program_rebirth" (the low 32 bits of `time`), done after an update check that ended with
// result 1 or -2. Returns iRegWriteNumber's code.
int SaveProgramRebirth(const SettingsRoot& root, int64_t time);

// The placement the window opens at: the stored one, or kDefaultWindowRect when any of the four
// values is 0 or less.
WindowRect StartWindowRect(const MainSettings& settings);

// Takes the window's state at close: its normal (not maximised) rectangle replaces the stored one
// only when left and top are greater than 0 and width and height positive; Show Mode follows
// `maximised`.
void TakeWindowPlacement(MainSettings& settings, const WindowRect& normalRect, bool maximised);
