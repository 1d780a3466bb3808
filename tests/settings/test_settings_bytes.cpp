// Texts in the settings file are bytes: a last folder whose name is not UTF-8 (CP949 from a
// Korean Windows archive, a tab, a line break) comes back from a close and a start exactly.
#include <gtest/gtest.h>

#include <string>

#include "settings/main_settings.h"
#include "support/odd_names.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

TEST(SettingsBytes, LastFolderRoundTripsEveryByte) {
    std::vector<std::string> folders = {"/home/mina/Videos", "/media/\xed\x95\x9c\xea\xb8\x80",
                                        // Texts that look like the file's own notations.
                                        "sz-hex:41,42", "sz:plain", "hex:00", "dword:00000001"};
    for (const testing_support::OddName& odd : testing_support::OddNames()) folders.push_back("/media/" + odd.name);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        TempDir dir;
        const SettingsRoot root = SettingsRoot::IniFile(dir.file("tovalux/tovalux.ini"));
        MainSettings saved;
        saved.sLastOpenDirectory = folder;
        saved.iDragOutMode = 1;
        ASSERT_EQ(SaveMainSettings(root, saved), 0);
        MainSettings loaded;
        EXPECT_EQ(LoadMainSettings(root, loaded), 1);
        EXPECT_EQ(loaded.sLastOpenDirectory, folder);
        EXPECT_EQ(loaded.iDragOutMode, 1);

        // Twice over: a second close and start changes nothing.
        ASSERT_EQ(SaveMainSettings(root, loaded), 0);
        MainSettings again;
        LoadMainSettings(root, again);
        EXPECT_EQ(again.sLastOpenDirectory, folder);
    }
}

TEST(SettingsBytes, AHandWrittenHexTextReadsAsItsBytes) {
    TempDir dir;
    const std::string path = dir.file("tovalux/tovalux.ini");
    const SettingsRoot root = SettingsRoot::IniFile(path);
    MainSettings saved;
    saved.sLastOpenDirectory = "bad\xff.flv";
    ASSERT_EQ(SaveMainSettings(root, saved), 0);
    const auto bytes = testing_support::ReadFile(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("sz-hex:62,61,64,ff,2e,66,6c,76"), std::string::npos) << text;
}

}  // namespace
