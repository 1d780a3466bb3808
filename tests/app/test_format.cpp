// Texts of sizes, durations, rates, paths and the list's cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "app/format_text.h"
#include "app/list_columns.h"
#include "platform/paths.h"

namespace {

// A 64-bit input and its expected text. FormatThousands reuses it for values that are not sizes.
struct SizeCase {
    int64_t bytes;
    const char* text;
};

// Each unit starts at 1024 of the one below. KB and MB round up: 1536 / 1024 = 1.5 gives "2KB",
// and 2345690 / 1048576 ≈ 2.24 gives "3MB". GB shows one decimal, 1610612736 giving "1.5GB". TB
// divides as integers first, so 1649267441664 (1.5 × 2^40) gives "1.0TB". Zero gives an empty
// text. A negative value shows its low 32 bits, so int64 min, whose low bits are all zero, gives
// "0 Bytes" rather than "".
TEST(FormatSize, PicksTheUnitAndRounding) {
    const SizeCase cases[] = {
        {0, ""},
        {1, "1 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1KB"},
        {1536, "2KB"},                   // kilobytes round up
        {1048575, "1024KB"},
        {1048576, "1MB"},
        {2345690, "3MB"},                // megabytes round up
        {1073741823, "1024MB"},
        {1073741824, "1.0GB"},
        {1610612736, "1.5GB"},           // gigabytes keep one decimal
        {1099511627775, "1024.0GB"},
        {1099511627776, "1.0TB"},
        {1649267441664, "1.0TB"},        // terabytes are divided as integers first
        {3298534883328, "3.0TB"},
        {-1, "-1 Bytes"},                // negative: the low 32 bits
        {-4294967296 + 5, "5 Bytes"},
        {std::numeric_limits<int64_t>::min(), "0 Bytes"},
    };
    for (const SizeCase& c : cases) EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
}

// Seconds become h:m:s with at least two digits each: 3725 is 1 h 2 min 5 s, and 360059 has 100
// hours. The cell form leaves zero and negative durations empty.
TEST(FormatDuration, HoursAreNotLimitedToTwoDigits) {
    EXPECT_EQ(FormatDuration(0), "00:00:00");
    EXPECT_EQ(FormatDuration(3725), "01:02:05");
    EXPECT_EQ(FormatDuration(5401), "01:30:01");
    EXPECT_EQ(FormatDuration(360000 + 59), "100:00:59");
    EXPECT_EQ(FormatDurationCell(0), "");
    EXPECT_EQ(FormatDurationCell(-5), "");
    EXPECT_EQ(FormatDurationCell(59), "00:00:59");
}

// Sample rates from 1000 up are divided by 1000 and rounded up: 44100 gives "45khz". Below 1000
// the rate stays in hz. File bitrates from 1000 kbps up are divided by 1000 with one decimal: 1536
// gives "1.5mbps", 12000 gives "12.0mbps". Frame rates are stored in hundredths. Zero or negative
// values give "".
TEST(FormatRates, CellTextsOfSingleValues) {
    EXPECT_EQ(FormatSampleRate(44100), "45khz");
    EXPECT_EQ(FormatSampleRate(48000), "48khz");
    EXPECT_EQ(FormatSampleRate(1000), "1khz");
    EXPECT_EQ(FormatSampleRate(800), "800hz");
    EXPECT_EQ(FormatSampleRate(0), "");
    EXPECT_EQ(FormatAudioBitrate(128), "128kbps");
    EXPECT_EQ(FormatAudioBitrate(0), "");
    EXPECT_EQ(FormatFileBitrate(999), "999kbps");
    EXPECT_EQ(FormatFileBitrate(1536), "1.5mbps");
    EXPECT_EQ(FormatFileBitrate(12000), "12.0mbps");
    EXPECT_EQ(FormatFileBitrate(-3), "");
    EXPECT_EQ(FormatFrameRate(2997), "29.97");
    EXPECT_EQ(FormatFrameRate(2500), "25.00");
    EXPECT_EQ(FormatFrameRate(999), " 9.99");  // "%5.2f" pads to five characters
    EXPECT_EQ(FormatFrameRate(0), "");
    EXPECT_EQ(FormatPositive(2), "2");
    EXPECT_EQ(FormatPositive(0), "");
}

// Commas go every three digits from the right, after any minus sign. Int64 min has no positive
// counterpart in int64, and its digits must still come out whole.
TEST(FormatThousands, GroupsOfThree) {
    const SizeCase cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {2345690, "2,345,690"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const SizeCase& c : cases) EXPECT_EQ(FormatThousands(c.bytes), c.text);
}

// The text must be hours:minutes:seconds. "02:05", an empty text or non-digits give 0, so the
// result cannot tell a failed parse from a zero duration.
TEST(ParseDurationText, NeedsTwoColons) {
    EXPECT_EQ(ParseDurationText("01:02:05"), 3725);
    EXPECT_EQ(ParseDurationText("100:00:59"), 360059);
    EXPECT_EQ(ParseDurationText("02:05"), 0);
    EXPECT_EQ(ParseDurationText(""), 0);
    EXPECT_EQ(ParseDurationText("a:b:c"), 0);
}

// Leading spaces are skipped, then a sign and digits are read up to the first other character; no
// digits gives 0. An integer too large in either direction is clamped to the int64 limits. The
// double form reads cell texts such as "45khz" and the padded " 9.99" by ignoring the unit after
// the number.
TEST(ParseLeadingNumbers, ReadLikeTheListSorts) {
    EXPECT_EQ(ParseLeadingInteger("1234"), 1234);
    EXPECT_EQ(ParseLeadingInteger("  -17x"), -17);
    EXPECT_EQ(ParseLeadingInteger(""), 0);
    EXPECT_EQ(ParseLeadingInteger("khz"), 0);
    EXPECT_EQ(ParseLeadingInteger("99999999999999999999999"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ParseLeadingInteger("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ParseLeadingInteger("-99999999999999999999999"), std::numeric_limits<int64_t>::min());
    EXPECT_DOUBLE_EQ(ParseLeadingDouble("45khz"), 45.0);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble("1.5mbps"), 1.5);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble(" 9.99"), 9.99);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble("-2.5"), -2.5);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble(""), 0.0);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble("mbps"), 0.0);
}

// The folder and file name of a row, and the text ShortenPath should give.
struct PathCase {
    const char* directory;
    const char* name;
    const char* shortened;
};

// The first folder after the root is kept. If more than one folder follows it, they collapse to
// ".." before the last one: "/home/me/Music/Album" keeps "/home" and "Album". When the first
// folder is followed by only one folder, nothing is cut. The output always uses "/", even for
// Windows folders.
TEST(ShortenPath, FirstFolderStandsForTheDrive) {
#if defined(_WIN32)
    const PathCase cases[] = {
        {"C:\\Music\\Pop\\Album", "song.mp3", "C:/../Album/song.mp3"},
        {"C:\\Music", "song.mp3", "C:/Music/song.mp3"},
        {"C:", "song.mp3", "C:/song.mp3"},
        {"C:\\A\\B", "x.avi", "C:/../B/x.avi"},
    };
#else
    const PathCase cases[] = {
        {"/home/me/Music/Album", "song.mp3", "/home/../Album/song.mp3"},
        {"/home/me/Music", "song.mp3", "/home/../Music/song.mp3"},
        {"/home/Music", "song.mp3", "/home/Music/song.mp3"},  // two separators after the root
        {"/home", "song.mp3", "/home/song.mp3"},
        {"", "song.mp3", "/song.mp3"},                        // a file in the root folder
    };
#endif
    for (const PathCase& c : cases) EXPECT_EQ(ShortenPath(c.directory, c.name), c.shortened) << c.directory;
}

// Column 0's width depends on the total given: 349 of 1000 in normal mode and 747 in simple mode,
// and never below 100. Columns hidden in a mode get width 0 and an empty title. Renaming is
// allowed only in normal mode.
TEST(ColumnModes, WidthsTitlesAndLocks) {
    const auto normal = GetColumnWidths(false, 1000);
    EXPECT_EQ(normal[listcol::kName], 349);
    EXPECT_EQ(normal[listcol::kType], 42);
    EXPECT_EQ(normal[listcol::kChannels], 26);
    EXPECT_EQ(normal[listcol::kFrameRate], 52);
    EXPECT_EQ(normal[listcol::kPath], 0);
    EXPECT_EQ(normal[listcol::kCreated], 0);
    EXPECT_EQ(GetColumnWidths(false, 500)[listcol::kName], 100);  // at least 100

    const auto simple = GetColumnWidths(true, 1000);
    EXPECT_EQ(simple[listcol::kName], 747);
    EXPECT_EQ(simple[listcol::kSize], 72);
    EXPECT_EQ(simple[listcol::kCreated], 140);
    EXPECT_EQ(simple[listcol::kAudioCodec], 0);
    EXPECT_EQ(simple[listcol::kSelectedKey], 0);
    EXPECT_EQ(GetColumnWidths(true, 100)[listcol::kName], 100);

    EXPECT_EQ(GetColumnTitle(listcol::kFrameRate, false), "F-RATE");
    EXPECT_EQ(GetColumnTitle(listcol::kCreated, false), "");
    EXPECT_EQ(GetColumnTitle(listcol::kCreated, true), "F.TIME");
    EXPECT_EQ(GetColumnTitle(listcol::kAudioCodec, true), "");
    EXPECT_EQ(GetColumnTitle(listcol::kSize, true), "F.SIZE");

    // Normal: 13 to 21 locked. Simple: 2 to 9, 11 to 19 and 21 locked.
    for (int c = 0; c < listcol::kCount; ++c) {
        EXPECT_EQ(IsColumnLocked(c, false), c >= 13) << c;
        const bool simpleLocked = (c >= 2 && c <= 9) || (c >= 11 && c <= 19) || c == 21;
        EXPECT_EQ(IsColumnLocked(c, true), simpleLocked) << c;
    }
    EXPECT_TRUE(IsRenameAllowed(false));
    EXPECT_FALSE(IsRenameAllowed(true));
}

// Name, duration and created time sort as text. Sample rate and modified time have code 1. Size
// and file bitrate take their numbers from the exact columns 14 and 15, while width reads its own
// column.
TEST(ColumnSortTypes, NumbersTakenFromTheExactColumns) {
    EXPECT_TRUE(GetColumnSortType(listcol::kName).IsText());
    EXPECT_TRUE(GetColumnSortType(listcol::kDuration).IsText());
    EXPECT_TRUE(GetColumnSortType(listcol::kCreated).IsText());
    EXPECT_EQ(GetColumnSortType(listcol::kSampleRate).code, 1);
    EXPECT_EQ(GetColumnSortType(listcol::kModified).code, 1);
    EXPECT_EQ(GetColumnSortType(listcol::kSize).SourceColumn(listcol::kSize), listcol::kExactSize);
    EXPECT_EQ(GetColumnSortType(listcol::kFileBitrate).SourceColumn(listcol::kFileBitrate), listcol::kExactBitrate);
    EXPECT_EQ(GetColumnSortType(listcol::kWidth).SourceColumn(listcol::kWidth), listcol::kWidth);
}

// TZ is set to UTC once for the suite, so the created-time cell formats the same on every machine.
// setenv and tzset are POSIX calls.
class RowCells : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    // A row with a known, nonzero value in every field, so each column's text can be checked.
    static MediaRow Row() {
        MediaRow row{};
        std::strcpy(row.sFileName, "clip.mkv");
        std::strcpy(row.sFileType, "mkv");
        std::strcpy(row.sAudioCodec, "AAC");
        std::strcpy(row.sVideoCodec, "AVC");
        std::strcpy(row.sDirectory, "/media/films/2008");
        row.iSampleRate = 44100;
        row.iAudioBitrate = 128;
        row.iChannels = 2;
        row.iWidth = 640;
        row.iHeight = 480;
        row.iDuration = 3725;
        row.llFileSize = 1536;
        row.iFileBitrate = 1536;
        row.iFrameRate100 = 2997;
        row.iAddedOrder = 7;
        row.tModified = 1201770300;
        row.tCreated = 1201770300;  // 2008-01-31 09:05:00 UTC
        row.iMediaType = 8;
        return row;
    }
};

TEST_F(RowCells, EveryColumnOfAFullRow) {
    const MediaRow row = Row();
    // The path cell: the folder, the platform's separator, a tab and the name.
    const std::string pathCell = std::string("/media/films/2008") + kPathSeparator + "\tclip.mkv";
    // Column 14 shows the exact byte count and column 15 the exact kbps. Column 16 shows the slot
    // passed in (12) and column 17 the added order. Column 18 shows the modified time as raw
    // seconds and column 20 the created time formatted. Columns 19 and 21 stay empty for this row.
    const std::string expected[listcol::kCount] = {
        "clip.mkv", "mkv", "AAC", "AVC", "45khz", "128kbps", "2", "640", "480", "01:02:05", "2KB", "1.5mbps",
        "29.97", pathCell, "1536", "1536", "12", "7", "1201770300", "", "2008.01.31 09:05:00", ""};
    for (int c = 0; c < listcol::kCount; ++c) EXPECT_EQ(RowCellText(row, 12, c, false), expected[c]) << c;
    // In simple mode, column 0 shows the shortened full path instead of the name.
    EXPECT_EQ(RowCellText(row, 12, listcol::kName, true), "/media/../2008/clip.mkv");
}

// A zero value leaves its display cell empty, but the exact size and bitrate columns still show
// "0", so numeric sorts still have a number to read.
TEST_F(RowCells, ValuesNotShownLeaveEmptyCells) {
    MediaRow row = Row();
    row.iSampleRate = row.iAudioBitrate = row.iChannels = row.iWidth = row.iHeight = row.iDuration = 0;
    row.llFileSize = 0;
    row.iFileBitrate = row.iFrameRate100 = 0;
    for (int c = listcol::kSampleRate; c <= listcol::kFrameRate; ++c) EXPECT_EQ(RowCellText(row, 0, c, false), "") << c;
    EXPECT_EQ(RowCellText(row, 0, listcol::kExactSize, false), "0");
    EXPECT_EQ(RowCellText(row, 0, listcol::kExactBitrate, false), "0");
}

TEST_F(RowCells, FieldsWithoutTerminatorStayInsideTheirArrays) {
    MediaRow row = Row();
    // Filling the whole array leaves it with no terminating zero. The cell may read at most the
    // array's own bytes, 16 here, and none of the next field.
    std::memset(row.sFileType, 'x', sizeof row.sFileType);     // runs into sAudioCodec
    std::memset(row.sVideoCodec, 'v', sizeof row.sVideoCodec);  // runs into iSampleRate
    EXPECT_EQ(RowCellText(row, 0, listcol::kType, false), std::string(16, 'x'));
    EXPECT_EQ(RowCellText(row, 0, listcol::kVideoCodec, false), std::string(16, 'v'));
}

// The path cell is folder, separator, tab, name. The tab exists only in that cell: the full,
// folder and sibling paths join the folder and names with the separator alone.
TEST(PathCell, IsFolderTabNameAndPathsComeFromTheRow) {
    const std::string sep(1, kPathSeparator);
    MediaRow row{};
    std::strcpy(row.sDirectory, "media");
    std::strcpy(row.sFileName, "clip.mkv");
    EXPECT_EQ(PathCellText(row), "media" + sep + "\tclip.mkv");
    EXPECT_EQ(RowFullPath(row), "media" + sep + "clip.mkv");
    EXPECT_EQ(RowFolderPath(row), "media");
    // A sibling path keeps the row's folder and swaps in the given file name.
    EXPECT_EQ(RowSiblingPath(row, "clip.smi"), "media" + sep + "clip.smi");

    // A tab in the name or folder stays in every path; only the cell shows an extra one.
    std::strcpy(row.sDirectory, "a\tb");
    std::strcpy(row.sFileName, "tab\tname.mkv");
    EXPECT_EQ(PathCellText(row), "a\tb" + sep + "\ttab\tname.mkv");
    EXPECT_EQ(RowFullPath(row), "a\tb" + sep + "tab\tname.mkv");
    EXPECT_EQ(RowFolderPath(row), "a\tb");

    // Zeroing the whole array stores the root folder as an empty text. Every path then starts with
    // the separator alone.
    std::memset(row.sDirectory, 0, sizeof row.sDirectory);
    std::strcpy(row.sFileName, "x.avi");
    EXPECT_EQ(PathCellText(row), sep + "\tx.avi");  // the root folder is stored as ""
    EXPECT_EQ(RowFullPath(row), sep + "x.avi");
    EXPECT_EQ(RowFolderPath(row), sep);
}

}  // namespace
