// The probe entry: extension indexes, atom recognition, ID3v2 tags, kind decisions that need no
// parser, and the shared readers.
#include <gtest/gtest.h>

#include <cstring>

#include "probe/io/byte_order.h"
#include "platform/file_status.h"
#include "probe/io/file_io.h"
#include "probe/media_probe.h"
#include "probe/io/text_helpers.h"
#include "support/test_support.h"

using namespace testing_support;

// Extensions match without regard to case, only the text after the last dot counts, and any
// directory part is skipped. Several extensions share one index: mpeg and VOB give 5, and ts, tp,
// m2ts and mts give 15. A name with no dot gives 0, while an unknown extension, an empty one after
// a trailing dot, or a prefix such as m4 gives -1.
TEST(ExtIndex, MapsExtensionsAndAliases) {
    struct Case {
        const char* path;
        int index;
    } cases[] = {
        {"a.mp3", 1},     {"x/a.MP4", 12},  {"a.b.mkv", 8},   {"noext", 0},     {"a.mpeg", 5},  {"a.VOB", 5},
        {"a.mp2", 1},     {"a.k3g", 12},    {"a.skm", 12},    {"a.3gp", 12},    {"a.ts", 15},   {"a.tp", 15},
        {"a.m2ts", 15},   {"a.mts", 15},    {"a.asf", 9},     {"a.mov", 13},    {"a.txt", -1},  {"a.", -1},
        {"a.flv", 14},    {"a.ogm", 7},     {"a.m4v", 11},    {"a.wmv", 4},     {"a.avi", 6},
        {"a.webm", 8},    {"a.MKA", 8},     {"a.opus", 2},    {"a.oga", 2},     {"a.m4b", 10},  {"a.m4", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(getExtIndex(c.path), c.index) << c.path;
    EXPECT_EQ(getExtIndex(nullptr), -1);
}

TEST(IsAtom, AcceptsKnownTypesOnly) {
    // The header holds a big-endian size of 0x20 whose top byte is first, then the four-character
    // type at offset 4. The 120 zero bytes pad it past any fixed-length read.
    auto head = [](std::string_view type, uint8_t first = 0) {
        Bytes b = ByteBuilder().u8(first).raw({0, 0, 0x20}).str(type).zeros(120);
        return b;
    };
    EXPECT_EQ(IsAtom(head("ftyp").data()), 1);
    EXPECT_EQ(IsAtom(head("moov").data()), 1);
    EXPECT_EQ(IsAtom(head("url ").data()), 1);
    EXPECT_EQ(IsAtom(head("\xA9nam").data()), 1);
    EXPECT_EQ(IsAtom(head("\xA9zzz").data()), 0);
    EXPECT_EQ(IsAtom(head("abcd").data()), 0);
    // With first set to 1 the size becomes 0x01000020, which is over 16 MiB.
    EXPECT_EQ(IsAtom(head("ftyp", 1).data()), 0);  // an atom of 16 MiB or more is not taken
    EXPECT_EQ(IsAtom(nullptr), 0);
}

TEST(Id3v2, SizeIsSevenBitPlusHeader) {
    // Size bytes 00 00 02 01 -> (2 << 7) + 1 = 257, plus the 10-byte header.
    MemFile f(ByteBuilder().str("ID3").raw({4, 0, 0, 0, 0, 2, 1}).zeros(300));
    EXPECT_EQ(getID3v2Size(f.get()), 267);
    // Once a tag is found, the stream is left just past the 10-byte header.
    EXPECT_EQ(FileTell64(f.get()), 10);
    MemFile plain(ByteBuilder().str("RIFF").zeros(20));
    EXPECT_EQ(getID3v2Size(plain.get()), 0);
    // A file with no tag reports 0 and keeps its position at the start.
    EXPECT_EQ(FileTell64(plain.get()), 0);
    // Three bytes cannot hold the full 10-byte header, so no size is reported.
    MemFile tiny(ByteBuilder().str("ID3"));
    EXPECT_EQ(getID3v2Size(tiny.get()), 0);
}

TEST(MediaType, KindTestsRestoreThePosition) {
    // The text "video" sits at offset 64, after the 4-byte OggS mark and 60 zero bytes, and this
    // file is reported as ogm.
    MemFile f(ByteBuilder().str("OggS").zeros(60).str("video").zeros(200));
    std::fseek(f.get(), 33, SEEK_SET);
    EXPECT_STREQ(getMediaTypeOne(f.get(), 2), "ogm");
    EXPECT_EQ(FileTell64(f.get()), 33);
    // An index of -1 goes through every kind test. Like the single test, it puts the caller's
    // position back at 33.
    EXPECT_STREQ(getMediaTypeAll(f.get(), -1), "ogm");
    EXPECT_EQ(FileTell64(f.get()), 33);
}

TEST(MediaType, SignatureScanByKind) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* kind;  // nullptr: no kind
    } cases[] = {
        {"riff.avi", ByteBuilder().str("RIFF").zeros(200), "avi"},
        {"flv.flv", ByteBuilder().str("FLV").zeros(200), "flv"},
        {"ogg.mp3", ByteBuilder().str("OggS").zeros(200), "ogg"},  // not mp3 by the check; the scan says ogg
        {"mkv.bin", ByteBuilder().raw({0x1A, 0x45, 0xDF, 0xA3}).zeros(20).str("matroska").zeros(200), "mkv"},
        {"atom.mov", ByteBuilder().be32(32).str("ftyp").zeros(200), "m4a"},
        {"short.avi", ByteBuilder().str("RIFF").zeros(50), nullptr},  // under 128 bytes: no kind
        {"clip.ts", ByteBuilder().zeros(10), "mts"},                  // transport streams by extension alone
        {"plain.txt", ByteBuilder().zeros(300), nullptr},
    };
    // The kind comes from the bytes, not the name: riff.avi is avi, ogg.mp3 is ogg, and mkv.bin is
    // mkv.
    for (const Case& c : cases) {
        MemFile f(c.bytes);
        const char* kind = getMediaType(f.get(), c.name);
        if (c.kind)
            EXPECT_STREQ(kind, c.kind) << c.name;
        else
            EXPECT_EQ(kind, nullptr) << c.name;
    }
}

TEST(MediaType, KindIsTheTablesOwnText) {
    MemFile f(ByteBuilder().str("FLV").zeros(200));
    // The returned pointer is compared with EXPECT_EQ, not as text, so it must be the table's own
    // entry. Its index 14 is the same as flv's extension index.
    EXPECT_EQ(getMediaType(f.get(), "a.flv"), kMediaKindTexts[14]);
}

TEST(MediaInfo, TransportStreamAndMissingArguments) {
    MemFile f(ByteBuilder().zeros(500));
    MediaProbeResult r;
    // For a transport stream the result is its extension index 15, the size is the full 500 bytes,
    // and no audio is attached.
    EXPECT_EQ(getMediaInfo(f.get(), &r, "x.m2ts"), 15);
    EXPECT_EQ(r.llSize, 500);
    EXPECT_EQ(r.pAudio, nullptr);
    // A null file or a null result gives -1.
    EXPECT_EQ(getMediaInfo(nullptr, &r, "x.ts"), -1);
    EXPECT_EQ(getMediaInfo(f.get(), nullptr, "x.ts"), -1);
}

TEST(MediaInfo, AviIsReportedEvenWhenItsHeadersFail) {
    TempDir dir;
    const std::string path = dir.file("broken.avi");
    // The RIFF size is 4 and only zeros follow "AVI ", so every header after the form type is
    // empty.
    WriteFile(path, ByteBuilder().str("RIFF").le32(4).str("AVI ").zeros(200).bytes());
    MediaProbeResult r;
    EXPECT_EQ(ProbeMediaFile(path.c_str(), &r), 6);
    EXPECT_STREQ(r.sKind, "avi");
}

TEST(MediaInfo, Id3TagLengthIsRecorded) {
    // The size bytes 00 00 00 14 give 20, and the 10-byte header makes 30.
    MemFile f(ByteBuilder().str("ID3").raw({3, 0, 0, 0, 0, 0, 20}).zeros(20).zeros(300));
    MediaProbeResult r;
    getMediaInfo(f.get(), &r, "x.ts");
    EXPECT_EQ(r.iTagLength, 30);
}

TEST(Readers, ByteOrder) {
    const uint8_t b[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11};
    EXPECT_EQ(ReadBigEndian(b, 2), 0x1234u);
    EXPECT_EQ(ReadBigEndian(b, 4), 0x12345678u);
    // A length of 0 gives 0, and so does a 64-bit read of 9 bytes.
    EXPECT_EQ(ReadBigEndian(b, 0), 0u);
    EXPECT_EQ(ReadBigEndian64(b, 8), 0x123456789ABCDEF0ull);
    EXPECT_EQ(ReadBigEndian64(b, 9), 0u);
    EXPECT_EQ(ReadLittleEndian(b, 2), 0x3412u);
    EXPECT_EQ(ReadLittleEndian(b, 0), 0x12u);  // clamped to one byte
    const uint8_t seven[] = {0x7F, 0xFF};
    // In 7-bit mode each byte drops its top bit: (0x7F << 7) | 0x7F = 0x3FFF.
    EXPECT_EQ(ReadBigEndian(seven, 2, true), 0x3FFFu);
}

TEST(Readers, CursorStopsAtTheEnd) {
    const uint8_t b[] = {1, 2, 3};
    ByteReader r(b, sizeof b);
    EXPECT_EQ(r.be16(), 0x0102);
    EXPECT_TRUE(r.good());
    // Only one byte is left for a 4-byte read, so it returns 0. The reader then stops being good
    // and ends up at its end.
    EXPECT_EQ(r.be32(), 0u);
    EXPECT_FALSE(r.good());
    EXPECT_TRUE(r.atEnd());
    ByteReader s(b, sizeof b);
    EXPECT_TRUE(s.bytes(4).empty());
    // The 3-byte buffer can give neither 4 bytes nor a seek to offset 4.
    EXPECT_FALSE(s.seek(4));
}

TEST(Readers, GuidTextRoundTrip) {
    uint8_t g[16];
    ASSERT_TRUE(GuidFromText("75B22636-668E-11CF-A6D9-00AA0062CE6C", g));
    // The first three groups are stored little-endian, 75B22636 becoming 36 26 B2 75, and the last
    // two keep their written order.
    const uint8_t expected[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    EXPECT_EQ(std::memcmp(g, expected, 16), 0);
    EXPECT_EQ(GuidToText(g), "75B22636-668E-11CF-A6D9-00AA0062CE6C");
    // A GUID that is one digit short, or has a wrong separator, is rejected.
    EXPECT_FALSE(GuidFromText("75B22636-668E-11CF-A6D9-00AA0062CE6", g));
    EXPECT_FALSE(GuidFromText("75B22636x668E-11CF-A6D9-00AA0062CE6C", g));
}

TEST(Readers, FindBytesWindowAndRestore) {
    MemFile f(ByteBuilder().zeros(100).str("NEEDLE").zeros(100));
    const uint8_t pat[] = {'N', 'E', 'E', 'D'};
    std::fseek(f.get(), 10, SEEK_SET);
    // The match at offset 100 is beyond the 50 bytes after position 10, so nothing is found and
    // the position goes back to 10.
    EXPECT_EQ(FindBytes(f.get(), pat, 4, false, 50), -1);  // beyond the window
    EXPECT_EQ(FileTell64(f.get()), 10);
    // When a match is found, the stream is left at it.
    EXPECT_EQ(FindBytes(f.get(), pat, 4, false, 90), 100);
    EXPECT_EQ(FileTell64(f.get()), 100);
    // The prior call left the stream at 100, yet a window of 99 misses the match. With the flag
    // set, the window therefore counts from the start of the file.
    EXPECT_EQ(FindBytes(f.get(), pat, 4, true, 99), -1);
    EXPECT_EQ(FindBytes(f.get(), pat, 4, true, 100), 100);  // window + n reaches the match's last byte
    EXPECT_EQ(FindBytes(f.get(), nullptr, 4, true, 96), -2);
}

TEST(Readers, TextHelpers) {
    // With the third argument false the search ignores case, so "world" matches at 6. With it true
    // the search does not.
    EXPECT_EQ(FindText("Hello World", "world", false, false, 0), 6);
    EXPECT_EQ(FindText("Hello World", "world", true, false, 0), -1);
    EXPECT_EQ(FindText("abcabc", "abc", true, true, 0), 3);
    EXPECT_EQ(FindText("abcabc", "abc", true, false, 2), -1);
    // Only the first "-" is replaced.
    EXPECT_EQ(ReplaceText("a-b-c", "-", "+"), "a+b-c");
    EXPECT_EQ(ReplaceText("abc", "x", "+"), "abc");
    std::string t = "  pad  ";
    TrimSpaces(t);
    EXPECT_EQ(t, "pad");
    const uint8_t wide[] = {'W', 0, 'M', 0, 'A', 0, 0, 0};
    char out[8];
    // Each UTF-16LE character is cut to its low byte, and the wide null ends the text.
    NarrowWide(wide, sizeof wide, out, sizeof out);
    EXPECT_STREQ(out, "WMA");
    char small[3];
    // A 3-byte buffer keeps two characters and its terminator.
    NarrowWide(wide, sizeof wide, small, sizeof small);
    EXPECT_STREQ(small, "WM");
}

TEST(Readers, FileFactsByPath) {
    TempDir dir;
    const std::string path = dir.file("a.bin");
    WriteFile(path, Bytes(1234, 7));
    EXPECT_EQ(FileSize64(path.c_str()), 1234);
    EXPECT_GT(FileModifiedTime(path.c_str()), 0);
    EXPECT_GT(FileCreatedTime(path.c_str()), 0);
    EXPECT_EQ(FileSize64(dir.file("missing").c_str()), -1);
    const std::string empty = dir.file("empty");
    WriteFile(empty, Bytes{});
    // An empty file reports -1 for its modified time, as a missing file does for its size.
    EXPECT_EQ(FileModifiedTime(empty.c_str()), -1);
}

TEST(MediaInfo, NewExtensionsProbeAsTheKindsTheyAre) {
    // Real files under the names people give them: Matroska audio and WebM, Ogg audio, Opus, MP4
    // audiobooks. Each is found by its extension's own kind test, without the full signature scan.
    struct Case {
        const char* fixture;
        const char* name;
        int code;
        const char* kind;
    } cases[] = {
        {"mkv/vorbis_only.mkv", "book.mka", 8, "mkv"},
        {"mkv/vp9_opus.webm", "clip.webm", 8, "mkv"},
        {"ogg/vorbis_mono.ogg", "talk.oga", 2, "ogg"},
        {"ogg/opusenc_stereo.opus", "talk.opus", 2, "ogg"},
        {"mp4/aac_mono.m4a", "chapter.m4b", 10, "m4a"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        // The fixture is copied under a new name, so the extension alone picks which kind test
        // runs.
        WriteFile(path, ReadFile(FixturePath(c.fixture)));
        InputFile f(path.c_str());
        ASSERT_TRUE(f) << c.name;
        EXPECT_STREQ(getMediaTypeOne(f.get(), getExtIndex(path.c_str())), c.kind) << c.name;
        MediaProbeResult r;
        // Each probe result equals the extension's index from the first test: 8 for mka and webm,
        // 2 for oga and opus, 10 for m4b.
        EXPECT_EQ(ProbeMediaFile(path.c_str(), &r), c.code) << c.name;
        EXPECT_STREQ(r.sKind, c.kind) << c.name;
        // Each of these files must also yield parsed audio.
        EXPECT_NE(r.pAudio, nullptr) << c.name;
    }
}
