/*
 * Moves the main window's settings between a MainSettings record and the program's key through the
 * iReg routines. Loading at start reads the last folder first and takes a failed read as a first
 * start. Saving at close writes every value and counts the failures. Two helpers decide which
 * window rectangle is used at start and which is kept at close.
 */
#include "settings/main_settings.h"

#include <vector>

namespace {

// Numbers travel as 32-bit patterns, so a negative position survives the round trip.
void ReadInt(const SettingsRoot& root, const char* name, int32_t& field) {
    uint32_t v = 0;
    if (iRegReadNumber(root, kTovaluxSettingsKey, name, v) == 1) field = static_cast<int32_t>(v);
}

int WriteInt(const SettingsRoot& root, const char* name, int32_t value) {
    // Maps the routine's success code 1 to 0 and anything else to 1, so SaveMainSettings can total
    // its failures by addition.
    return iRegWriteNumber(root, kTovaluxSettingsKey, name, static_cast<uint32_t>(value)) == 1 ? 0 : 1;
}

int WriteText(const SettingsRoot& root, const char* name, const std::string& text) {
    return iRegWriteValue(root, kTovaluxSettingsKey, name, RegType::kString, text.c_str(), text.size()) == 1 ? 0 : 1;
}

}  // namespace

int LoadMainSettings(const SettingsRoot& root, MainSettings& settings) {
    // One byte beyond the longest kept folder holds the zero the read appends, so a 259-character
    // folder on Windows exactly fits; a longer stored text fails the read and counts as a first
    // start.
    std::vector<char> buffer(kLastOpenDirectoryMax + 1);
    RegType type = RegType::kNone;
    if (iRegReadValue(root, kTovaluxSettingsKey, kLastOpenDirectoryValue, buffer, &type) != 1 ||
        type != RegType::kString) {
        iRegCreateKey(root, kTovaluxSettingsKey);
        return 0;
    }
    settings.sLastOpenDirectory = buffer.data();
    ReadInt(root, kDragOutModeValue, settings.iDragOutMode);
    ReadInt(root, kWithFileModeValue, settings.iWithFileMode);
    ReadInt(root, kShowModeValue, settings.iShowMode);
    ReadInt(root, kWindowXValue, settings.iWindowX);
    ReadInt(root, kWindowYValue, settings.iWindowY);
    ReadInt(root, kWindowWValue, settings.iWindowW);
    ReadInt(root, kWindowHValue, settings.iWindowH);
    uint32_t rebirth = 0;
    if (iRegReadNumber(root, kTovaluxSettingsKey, kProgramRebirthValue, rebirth) == 1)
        settings.tProgramRebirth = static_cast<int64_t>(rebirth);
    return 1;
}

int SaveMainSettings(const SettingsRoot& root, const MainSettings& settings) {
    // The key's unnamed value is written first, and its result counts like any other write.
    int failed = WriteText(root, "", kSettingsDefaultText);
    // A folder longer than the next start can read is not kept: reading it would fail and take
    // every other setting back to its default.
    const std::string& last = settings.sLastOpenDirectory;
    failed += WriteText(root, kLastOpenDirectoryValue, last.size() <= kLastOpenDirectoryMax ? last : std::string());
    failed += WriteInt(root, kDragOutModeValue, settings.iDragOutMode);
    failed += WriteInt(root, kWithFileModeValue, settings.iWithFileMode);
    failed += WriteInt(root, kWindowXValue, settings.iWindowX);
    failed += WriteInt(root, kWindowYValue, settings.iWindowY);
    failed += WriteInt(root, kWindowWValue, settings.iWindowW);
    failed += WriteInt(root, kWindowHValue, settings.iWindowH);
    failed += WriteInt(root, kShowModeValue, settings.iShowMode);
    return failed;
}

int SaveProgramRebirth(const SettingsRoot& root, int64_t time) {
    return iRegWriteNumber(root, kTovaluxSettingsKey, kProgramRebirthValue, static_cast<uint32_t>(time));
}

WindowRect StartWindowRect(const MainSettings& s) {
    // A stored X of 0 or -8 is enough on its own to fall back to the default 100, 80, 1040, 640.
    if (s.iWindowX <= 0 || s.iWindowY <= 0 || s.iWindowW <= 0 || s.iWindowH <= 0) return kDefaultWindowRect;
    return WindowRect{s.iWindowX, s.iWindowY, s.iWindowW, s.iWindowH};
}

void TakeWindowPlacement(MainSettings& s, const WindowRect& r, bool maximised) {
    if (r.x > 0 && r.y > 0 && r.w > 0 && r.h > 0) {
        s.iWindowX = r.x;
        s.iWindowY = r.y;
        s.iWindowW = r.w;
        s.iWindowH = r.h;
    }
    // Show Mode is set even when the rectangle is refused and the old one is kept.
    s.iShowMode = maximised ? 1 : 0;
}
