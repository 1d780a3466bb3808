// Narrow text shown in the window: UTF-8 as it is, bytes that do not decode as "\xNN", and the
// way back for a name edited in place.
#include <gtest/gtest.h>

#include <string>

#include "app/display_text.h"
#include "support/odd_names.h"

namespace {

TEST(DisplayText, UndecodableBytesAreShownEscaped) {
    struct Case {
        const char* label;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"ASCII", "clip.mkv", "clip.mkv"},
        {"Korean UTF-8", "\xed\x95\x9c\xea\xb8\x80.avi", "\xed\x95\x9c\xea\xb8\x80.avi"},
        {"a backslash in valid text", "a\\xFF.avi", "a\\xFF.avi"},
        {"invalid bytes", "bad\xff\xfe.flv", "bad\\xFF\\xFE.flv"},
        {"CP949", "\xc7\xd1\xb1\xdb.avi", "\\xC7\xd1\xb1\\xDB.avi"},
        {"overlong slash", "a\xc0\xaf" "b", "a\\xC0\\xAFb"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"cut sequence at the end", "x\xe2\x82", "x\\xE2\\x82"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a backslash beside bad bytes", "a\\b\xff", "a\\x5Cb\\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
#if defined(_WIN32)
        EXPECT_EQ(VisibleNarrowText(c.text), c.text);
#else
        EXPECT_EQ(VisibleNarrowText(c.text), c.shown);
        EXPECT_EQ(IsValidUtf8(c.text), c.shown == c.text);
#endif
        // The way back is taken only for a text that was shown escaped.
        if (VisibleNarrowText(c.text) != c.text) EXPECT_EQ(NarrowFromVisible(VisibleNarrowText(c.text)), c.text);
    }
}

TEST(DisplayText, NamesShowTheirControlCharactersToo) {
    EXPECT_EQ(VisibleName("tab\tname.mkv"), "tab\\x09name.mkv");
    EXPECT_EQ(VisibleName("line\nbreak\\.mkv"), "line\\x0Abreak\\x5C.mkv");
    EXPECT_EQ(VisibleName("clip.mkv"), "clip.mkv");
#if !defined(_WIN32)
    EXPECT_EQ(VisibleName("bad\xff\t"), "bad\\xFF\\x09");
#endif
    // A text box keeps its tabs and line breaks.
    EXPECT_EQ(VisibleNarrowText("a\tb\r\n"), "a\tb\r\n");
    for (const std::string& name : {std::string("tab\tname.mkv"), std::string("a\\b\n\xfe")})
        EXPECT_EQ(NarrowFromVisible(VisibleName(name)), name);
}

TEST(DisplayText, DifferentNamesNeverLookTheSame) {
    for (const testing_support::OddName& odd : testing_support::OddNames()) {
        SCOPED_TRACE(odd.label);
        EXPECT_NE(VisibleName(odd.name), VisibleName(odd.neighbour));
    }
}

TEST(DisplayText, NarrowFromVisibleLeavesOtherBackslashesAlone) {
    EXPECT_EQ(NarrowFromVisible("a\\xZZ\\x4"), "a\\xZZ\\x4");
    EXPECT_EQ(NarrowFromVisible("\\x41\\x4a"), "AJ");
}

}  // namespace
