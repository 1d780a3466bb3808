// The update protocol's pieces on their own: frames, file lists, the needed-file rules, the
// index requests and the paths the server may name.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "update/update_frame.h"
#include "update/update_list.h"
#include "update/update_paths.h"

using namespace testing_support;

namespace {

// Lays out a block as the reader expects it. An 8-character tag, one zero byte and a 32-bit
// little-endian length put the payload at byte 13. The rest up to blockSize is padded with 0xAB,
// so only the length field, and not trailing zeros, bounds the payload.
Bytes Block(std::string_view tag, int32_t length, std::size_t blockSize = 32768) {
    ByteBuilder b;
    b.str(tag).u8(0).le32(static_cast<uint32_t>(length));
    Bytes out = b.bytes();
    out.resize(blockSize, 0xAB);
    return out;
}

}  // namespace

// With 32768-byte blocks and a 13-byte header the largest payload is 32755, and 32756 reaches one
// byte past the block. Tags are matched exactly, so a lower-case copy of a known tag counts as
// unknown.
TEST(UpdateFrame, ChecksTagAndLength) {
    struct Case {
        const char* tag;
        int32_t length;
        FrameCheck expected;
    } cases[] = {
        {"_PFLIST:", 100, FrameCheck::kOk},
        {"_PAREND:", 0, FrameCheck::kOk},
        {"_PFSAVE:", 32768 - 13, FrameCheck::kOk},
        {"_PFSAVE:", 32768 - 12, FrameCheck::kBadLength},  // below the largest size, past the block
        {"_PFSAVE:", 40000, FrameCheck::kBadLength},
        {"_PFSAVE:", -1, FrameCheck::kBadLength},
        {"_PPACKT:", 4, FrameCheck::kUnknownTag},
        {"_pflist:", 4, FrameCheck::kUnknownTag},
    };
    for (const Case& c : cases) {
        const Bytes block = Block(c.tag, c.length);
        UpdateFrame f;
        EXPECT_EQ(ReadUpdateFrame(block, 32768, &f), c.expected) << c.tag << " " << c.length;
        if (c.expected == FrameCheck::kOk) {
            EXPECT_EQ(f.tag, c.tag);
            EXPECT_EQ(f.payload.size(), static_cast<std::size_t>(c.length));
            // The payload must be a view into the block at offset 13, not a copy, so it is valid
            // only while the block lives.
            EXPECT_EQ(f.payload.data(), block.data() + 13);
        }
    }
}

// A 256-byte block less the 13-byte header leaves 243 payload bytes, so 244 is refused. The built
// frame is header plus payload, with no padding.
TEST(UpdateFrame, BuildsTagZeroLengthPayload) {
    std::vector<uint8_t> out;
    const Bytes payload = {'a', 'b'};
    ASSERT_TRUE(BuildUpdateFrame("_GSECTN:", payload, 256, &out));
    EXPECT_EQ(out, (ByteBuilder().str("_GSECTN:").u8(0).le32(2).str("ab").bytes()));
    EXPECT_FALSE(BuildUpdateFrame("_GSECTN:", Bytes(244, 'x'), 256, &out));
    EXPECT_TRUE(BuildUpdateFrame("_GSECTN:", Bytes(243, 'x'), 256, &out));
}

// A list message starts with a byte that is 1 while more messages follow (so bLast is false here),
// then the total entry count and this message's count. Each entry holds action, folder key, 16-bit
// lengths of subfolder and name, both texts, then 32-bit size and time.
TEST(FileList, ReadsEntries) {
    const Bytes payload = ByteBuilder()
                              .u8(1).le32(3).le32(2)
                              .u8('U').u8('M').le16(3).le16(5).str("bin").str("a.dll").le32(1000).le32(1700000000)
                              .u8('C').u8('T').le16(0).le16(1).str("b").le32(0).le32(7);
    FileListMessage m;
    ASSERT_TRUE(ParseFileList(payload, &m));
    EXPECT_FALSE(m.bLast);
    EXPECT_EQ(m.iTotal, 3u);
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].cAction, 'U');
    EXPECT_EQ(m.entries[0].cFolderKey, 'M');
    EXPECT_EQ(m.entries[0].sSubFolder, "bin");
    EXPECT_EQ(m.entries[0].sName, "a.dll");
    EXPECT_EQ(m.entries[0].iSize, 1000u);
    EXPECT_EQ(m.entries[0].tModified, 1700000000u);
    EXPECT_EQ(m.entries[1].sSubFolder, "");
    EXPECT_EQ(m.entries[1].sName, "b");
    EXPECT_EQ(m.entries[1].tModified, 7u);
}

// Every count and length is checked against what is left of the payload. A total of 65537 fails
// because files are later asked for by 16-bit index. A 260-character name fails as too long for a
// path.
TEST(FileList, RefusesCountsAndLengthsBeyondThePayload) {
    const Bytes entry = ByteBuilder().u8('U').u8('M').le16(0).le16(1).str("a").le32(1).le32(1);
    struct Case {
        const char* what;
        Bytes payload;
    } cases[] = {
        {"header cut", ByteBuilder().u8(0).le32(1).bytes()},
        {"count beyond the payload", ByteBuilder().u8(0).le32(2).le32(2).raw(entry).bytes()},
        {"huge count", ByteBuilder().u8(0).le32(1).le32(0xFFFFFFFF).raw(entry).bytes()},
        {"total beyond 16-bit indexes", ByteBuilder().u8(0).le32(65537).le32(1).raw(entry).bytes()},
        {"name longer than the payload", ByteBuilder().u8(0).le32(1).le32(1).u8('U').u8('M').le16(0).le16(60000).str("a").le32(1).le32(1).bytes()},
        {"name longer than a path", ByteBuilder().u8(0).le32(1).le32(1).u8('U').u8('M').le16(0).le16(260).str(std::string(260, 'a')).le32(1).le32(1).bytes()},
        {"size cut", ByteBuilder().u8(0).le32(1).le32(1).u8('U').u8('M').le16(0).le16(1).str("a").le32(1).le16(0).bytes()},
    };
    for (const Case& c : cases) {
        FileListMessage m;
        EXPECT_FALSE(ParseFileList(c.payload, &m)) << c.what;
    }
}

// The listed file always has size 10 and time t. 'U' fetches when the local copy is missing,
// differs in size, or differs in time by 60 seconds or more. For 'G', a larger or one-second-newer
// copy is kept, while one a second older is fetched. 'C' and 'X' fetch only a missing file, and
// 'D' never fetches.
TEST(FileList, DecidesWhichFilesAreNeeded) {
    const uint32_t t = 1700000000;
    const LocalFile missing{};
    const auto local = [](int64_t size, int64_t time) { return LocalFile{true, size, time}; };
    struct Case {
        char action;
        LocalFile file;
        bool needed;
    } cases[] = {
        {'U', missing, true},
        {'U', local(10, t), false},
        {'U', local(10, t + 59), false},
        {'U', local(10, t - 59), false},
        {'U', local(10, t + 60), true},
        {'U', local(10, t - 60), true},
        {'U', local(11, t), true},
        {'G', missing, true},
        {'G', local(99, t), false},
        {'G', local(99, t + 1), false},
        {'G', local(10, t - 1), true},
        {'C', missing, true},
        {'C', local(1, 0), false},
        {'X', missing, true},
        {'X', local(1, 0), false},
        {'D', missing, false},
        {'D', local(10, t), false},
    };
    for (const Case& c : cases) {
        UpdateFileEntry e;
        e.cAction = c.action;
        e.iSize = 10;
        e.tModified = t;
        EXPECT_EQ(IsFileNeeded(e, c.file), c.needed)
            << c.action << " exists=" << c.file.bExists << " size=" << c.file.llSize << " time=" << c.file.tModified - t;
    }
}

// A zero-length file still exists. Its time, set to now, comes back as epoch seconds above
// 1600000000.
TEST(FileList, ExaminesAnEmptyFileByItsStatus) {
    TempDir dir;
    WriteFile(dir.file("empty"), Bytes{});
    std::filesystem::last_write_time(dir.file("empty"), std::filesystem::file_time_type::clock::now());
    const LocalFile f = ExamineLocalFile(dir.file("empty"));
    EXPECT_TRUE(f.bExists);
    EXPECT_EQ(f.llSize, 0);
    EXPECT_GT(f.tModified, 1600000000);
    EXPECT_FALSE(ExamineLocalFile(dir.file("none")).bExists);
}

// Each request is a continuation byte followed by 16-bit little-endian indexes. That makes 243
// bytes = 1 + 2 × 121, so a 122nd index spills into a second request. Earlier requests carry byte
// 1 and the last one 0, and an empty list still yields one empty request.
TEST(IndexRequests, SplitAt121IndexesWithTheContinuationByte) {
    const auto indexes = [](int n) {
        std::vector<uint16_t> v;
        for (int i = 0; i < n; ++i) v.push_back(static_cast<uint16_t>(i * 3 + 0x100));
        return v;
    };
    EXPECT_EQ(BuildIndexRequests({}, 256), (std::vector<std::vector<uint8_t>>{{}}));

    const auto two = BuildIndexRequests(indexes(2), 256);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0], (std::vector<uint8_t>{0, 0x00, 0x01, 0x03, 0x01}));

    const auto full = BuildIndexRequests(indexes(121), 256);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].size(), 243u);  // fills the 256-byte block with the frame
    EXPECT_EQ(full[0][0], 0);

    const auto over = BuildIndexRequests(indexes(122), 256);
    ASSERT_EQ(over.size(), 2u);
    EXPECT_EQ(over[0].size(), 243u);
    EXPECT_EQ(over[0][0], 1);
    // The 122nd index is 121 × 3 + 0x100 = 619 = 0x26B, sent as 0x6B then 0x02.
    EXPECT_EQ(over[1], (std::vector<uint8_t>{0, static_cast<uint8_t>((121 * 3 + 0x100) & 0xFF), static_cast<uint8_t>((121 * 3 + 0x100) >> 8)}));
}

// Backslashes become slashes, repeated separators collapse and "." parts drop out. Any "..", a
// leading separator, a drive letter, a colon or a control character refuses the text and leaves
// out empty. An empty text is an empty path.
TEST(UpdatePaths, KeepsServerPathsInsideTheirFolder) {
    struct Case {
        const char* text;
        bool ok;
        const char* path;
    } cases[] = {
        {"", true, ""},
        {"bin", true, "bin"},
        {"a\\b", true, "a/b"},
        {"a\\\\b//c", true, "a/b/c"},
        {".\\a", true, "a"},
        {"a\\..\\b", false, ""},
        {"..", false, ""},
        {"../x", false, ""},
        {"\\Windows", false, ""},
        {"/etc", false, ""},
        {"\\\\server\\share", false, ""},
        {"C:\\Windows", false, ""},
        {"C:evil", false, ""},
        {"file.txt:stream", false, ""},
        {"a\nb", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        const char* why = nullptr;
        EXPECT_EQ(MakeContainedPath(c.text, &out, &why), c.ok) << c.text;
        EXPECT_EQ(out, c.path) << c.text;
        if (!c.ok) {
            EXPECT_NE(why, nullptr) << c.text;
        }
    }
}

// Base, converted subfolder and name are joined with slashes. An empty name, ".." as name or
// subfolder, or an empty base is refused.
TEST(UpdatePaths, BuildsFullPathsFromFolderSubfolderAndName) {
    std::string out;
    const char* why = nullptr;
    ASSERT_TRUE(BuildContainedPath("/opt/t", "lib\\x", "a.so", &out, &why));
    EXPECT_EQ(out, "/opt/t/lib/x/a.so");
    ASSERT_TRUE(BuildContainedPath("/opt/t", "", "a.so", &out, &why));
    EXPECT_EQ(out, "/opt/t/a.so");
    EXPECT_FALSE(BuildContainedPath("/opt/t", "", "", &out, &why));
    EXPECT_FALSE(BuildContainedPath("/opt/t", "", "..", &out, &why));
    EXPECT_FALSE(BuildContainedPath("/opt/t", "..", "a", &out, &why));
    EXPECT_FALSE(BuildContainedPath("", "", "a", &out, &why));

    TempDir dir;
    std::filesystem::create_directories(dir.path() / "real/deeper");
    std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    // Only links among the folders between base and target count; the target itself is not
    // followed.
    EXPECT_FALSE(CrossesLink(dir.str(), dir.file("real/deeper/a.txt")));
    EXPECT_TRUE(CrossesLink(dir.str(), dir.file("link/deeper/a.txt")));
    EXPECT_TRUE(CrossesLink(dir.str(), dir.file("link/a.txt")));
    EXPECT_FALSE(CrossesLink(dir.str(), dir.file("link")));  // the file itself is replaced, not followed
    EXPECT_FALSE(CrossesLink(dir.file("link"), dir.file("link/a.txt")));  // the base may be a link

    // A null result covers both an unset folder and an unknown key, so callers cannot tell the two
    // apart.
    UpdateFolderTable table;
    table.main = "/m";
    table.temp = "/t";
    ASSERT_NE(table.Find('M'), nullptr);
    EXPECT_EQ(*table.Find('T'), "/t");
    EXPECT_EQ(table.Find('S'), nullptr);  // empty folder
    EXPECT_EQ(table.Find('Z'), nullptr);  // unknown key
}
