// The WAVE format tag table: exact lookups, names, and what a miss leaves alone.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "probe/streams/wave_formats.h"

namespace {

// Three 64-byte buffers for the lookup to fill: the first test zero-initializes them so a string
// check never runs into leftover bytes, and the miss test fills them with 'x' so that any write
// shows up.
struct Names {
    char shortName[64];
    char longName[64];
    char vendor[64];
};

}  // namespace

TEST(WaveFormats, KnownTagsGiveTheirNames) {
    struct Case {
        uint16_t tag;
        const char* shortName;
        const char* longName;
        const char* vendor;
    } cases[] = {
        {0x0000, "_", "unknown", "unknown"},
        {0x0001, "PCM", "PCM", "Microsoft Corporation"},
        {0x0002, "_", "ADPCM", "Microsoft Corporation"},
        {0x0003, "_", "IEEE_FLOAT", "Microsoft Corporation IEEE754"},
        {0x0023, "_", "ECHOSC1 Echo", "Speech Corporation"},
        {0x0050, "MP2", "MPEG (MP1/MP2)", "Microsoft Corporation"},
        {0x0055, "MP3", "MPEGLAYER3 (MP3)", "ISO/MPEG"},
        {0x0161, "DIV", "DIVX (same as WMA)", "DivX Networks"},
        {0x0401, "_", "Intel Music Coder (IMC)", "Intel Corporation"},
        {0x2000, "AC3", "Dolby Digital AC3", "Dolby Laboratories, Inc"},
        {0x6771, "OGG", "OGG_VORBIS_3_PLUS", "Ogg Vorbis"},
    };
    for (const Case& c : cases) {
        Names n{};
        // ASSERT stops the loop on a miss, so the string checks below never read buffers that were
        // not written; a hit returns 1.
        ASSERT_EQ(LookupWaveFormat(c.tag, n.shortName, n.longName, n.vendor), 1) << c.tag;
        EXPECT_STREQ(n.shortName, c.shortName) << c.tag;
        EXPECT_STREQ(n.longName, c.longName) << c.tag;
        EXPECT_STREQ(n.vendor, c.vendor) << c.tag;
    }
}

TEST(WaveFormats, UnknownTagsWriteNothing) {
    for (uint16_t tag : {uint16_t{0x0009}, uint16_t{0x03E8}, uint16_t{0xFFFE}, uint16_t{0x6772}}) {
        Names n;
        // Every byte becomes 'x', including where terminators would go, so a miss that wrote even
        // a single '\0' fails the byte loops below.
        std::memset(&n, 'x', sizeof n);
        EXPECT_EQ(LookupWaveFormat(tag, n.shortName, n.longName, n.vendor), 0) << tag;
        for (char c : n.shortName) ASSERT_EQ(c, 'x');
        for (char c : n.longName) ASSERT_EQ(c, 'x');
        for (char c : n.vendor) ASSERT_EQ(c, 'x');
        // A miss gives an empty string rather than a null pointer, because EXPECT_STREQ compares
        // it with "".
        EXPECT_STREQ(WaveFormatDisplayName(tag), "");
    }
}

TEST(WaveFormats, LongNameAndVendorBuffersAreOptional) {
    char shortName[64] = {};
    // Long-name and vendor outputs may be null. Tag 0x0092 shares the short name "AC3" with
    // 0x2000, so short names do not identify a tag.
    EXPECT_EQ(LookupWaveFormat(0x0092, shortName, nullptr, nullptr), 1);
    EXPECT_STREQ(shortName, "AC3");
}

TEST(WaveFormats, SbcRowsShareOneLongName) {
    // Three tags in a row carry the same long name, so no caller may rely on long names being
    // unique.
    for (uint16_t tag : {uint16_t{0x1102}, uint16_t{0x1103}, uint16_t{0x1104}}) {
        Names n{};
        ASSERT_EQ(LookupWaveFormat(tag, n.shortName, n.longName, n.vendor), 1);
        EXPECT_STREQ(n.longName, "L & H SBC codec");
    }
}

TEST(WaveFormats, DisplayNamePrefersTheShortName) {
    // Tag 0x0055 has a short name and shows it. Tags 0x0002 and 0x0000 store "_", so their long
    // names "ADPCM" and "unknown" are shown.
    EXPECT_STREQ(WaveFormatDisplayName(0x0055), "MP3");
    EXPECT_STREQ(WaveFormatDisplayName(0x0002), "ADPCM");
    EXPECT_STREQ(WaveFormatDisplayName(0x0000), "unknown");
}

TEST(WaveFormats, TableShape) {
    const auto table = WaveFormatTable();
    // The rows that carry a short name; every other row shows "_".
    const std::set<uint16_t> withShort = {0x0001, 0x0008, 0x0028, 0x0030, 0x0032, 0x0050, 0x0055, 0x0063, 0x0069,
                                          0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078,
                                          0x0079, 0x0081, 0x0091, 0x0092, 0x0111, 0x0112, 0x0160, 0x0161, 0x181C,
                                          0x2000, 0x674F, 0x6750, 0x6751, 0x676F, 0x6770, 0x6771};
    for (const WaveFormatRow& row : table) {
        // The check runs both ways: a row with a short name whose tag is not in the set fails, and
        // so does a listed tag whose row shows "_".
        EXPECT_EQ(std::strcmp(row.shortName, "_") != 0, withShort.count(row.tag) == 1) << row.tag;
        EXPECT_LE(std::strlen(row.shortName), 3u) << row.tag;
        // Long names below 64 characters still fit, with their terminator, in the 64-byte buffers
        // that callers pass.
        EXPECT_LT(std::strlen(row.longName), 64u) << row.tag;
        EXPECT_GT(std::strlen(row.vendor), 0u) << row.tag;
        EXPECT_EQ(std::string(row.vendor).find("http"), std::string::npos) << row.tag;
        // Every row is found by its own tag.
        ASSERT_TRUE(FindWaveFormat(row.tag).has_value());
        EXPECT_STREQ(FindWaveFormat(row.tag)->longName, row.longName);
    }
}
