// The probe's reading layer: the bytes it serves, the calls it makes on the file for them, and
// the C stream over it behaving as a plain stream over the same bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "probe/io/file_io.h"
#include "probe/io/probe_reader.h"
#include "support/test_support.h"

namespace {

using testing_support::Bytes;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr std::size_t kKiB = 1024;

// Bytes that tell their own offset apart.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    // Each byte is bits 16 to 23 of a 32-bit linear congruential state that wraps modulo 2^32, so
    // a read from the wrong offset shows up as a mismatch; the fixed seed gives every File of one
    // size the same bytes.
    uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Holds a temporary file of Pattern bytes and keeps those bytes as the expected contents; dir is
// declared before path because members are built in declaration order and path is made from dir.
struct File {
    TempDir dir;
    std::string path = dir.file("media.bin");
    Bytes bytes;
    explicit File(std::size_t size) : bytes(Pattern(size)) { WriteFile(path, bytes); }
    // Each call opens the file again and passes its size to the reader up front, so two readers
    // from one File never share a descriptor.
    ProbeReader Open() const { return ProbeReader(::open(path.c_str(), O_RDONLY | O_CLOEXEC), static_cast<int64_t>(bytes.size())); }
};

// Gives the bytes a read should return: empty at or past the end, otherwise clipped there, e.g. 10
// bytes at 4 bytes before the end give 4.
Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t size) {
    if (offset >= bytes.size()) return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), offset + size)));
}

Bytes ReadVia(ProbeReader& reader, std::size_t offset, std::size_t size) {
    Bytes out(size);
    // The buffer shrinks to the count ReadAt returns, so a short read at the end compares equal to
    // the clipped Slice.
    out.resize(reader.ReadAt(static_cast<int64_t>(offset), out));
    return out;
}

TEST(ProbeReader, EachPartOfTheFileIsReadOnceInOneCall) {
    // A 1 MiB file: head [0, 64 KiB), tail [960 KiB, 1 MiB), blocks of 64 KiB between.
    const File file(1024 * kKiB);
    ProbeReader reader = file.Open();
    struct Step {
        const char* what;
        std::size_t offset, size;
        int callsAfter;  // calls on the file so far
    };
    // callsAfter is cumulative: 300 KiB + 5 lies in the 64 KiB block [256 KiB, 320 KiB), one new
    // call making 3; the next step covers 300 KiB + 24 to 300 KiB + 3024, inside that block, so it
    // adds none.
    const Step steps[] = {
        {"the first bytes read the head", 0, 12, 1},
        {"anywhere in the head", 40 * kKiB, 8 * kKiB, 1},
        {"the last 128 bytes read the whole tail", 1024 * kKiB - 128, 128, 2},
        {"a tag before them comes with the tail", 1024 * kKiB - 32 * kKiB, 32, 2},
        {"past the head: one aligned block", 300 * kKiB + 5, 100, 3},
        {"the same block again", 300 * kKiB - 1000 + 1024, 3000, 3},
        {"across head and the next block", 60 * kKiB, 10 * kKiB, 4},
        {"across two new blocks", 512 * kKiB - 10, 20, 5},
        {"across a kept block into the tail", 540 * kKiB, 500 * kKiB, 6},
        {"everything: only the two gaps left are read", 0, 1024 * kKiB, 8},
        {"past the end", 1024 * kKiB, 10, 8},
    };
    // By the tenth step [576 KiB, 960 KiB) has been fetched in one call, so the whole-file read
    // needs only [128, 256) and [320, 448) KiB, taking the count from 6 to 8.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(ReadVia(reader, s.offset, s.size), Slice(file.bytes, s.offset, s.size));
        EXPECT_EQ(reader.Calls(), s.callsAfter);
    }
}

TEST(ProbeReader, SmallFilesAreReadWholeWithTheFirstRequest) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, 5 * kKiB, 64 * kKiB}) {
        SCOPED_TRACE(size);
        const File file(size);
        ProbeReader reader = file.Open();
        EXPECT_EQ(ReadVia(reader, 0, 4), Slice(file.bytes, 0, 4));
        // Starts 128 bytes before the end (or at 0) and asks for 200, so the read runs past the
        // end and must be clipped.
        EXPECT_EQ(ReadVia(reader, size > 128 ? size - 128 : 0, 200), Slice(file.bytes, size > 128 ? size - 128 : 0, 200));
        EXPECT_EQ(ReadVia(reader, size + 10, 10), Bytes{});
        // Up to 64 KiB, all three reads cost one call together; an empty file is not read at all.
        EXPECT_EQ(reader.Calls(), size == 0 ? 0 : 1);
    }
}

TEST(ProbeReader, LongRequestsGoStraightIntoTheCallersBuffer) {
    const File file(4096 * kKiB);
    ProbeReader reader = file.Open();
    EXPECT_EQ(ReadVia(reader, 100 * kKiB, 2048 * kKiB), Slice(file.bytes, 100 * kKiB, 2048 * kKiB));
    EXPECT_EQ(reader.Calls(), 2) << "the head, then the request in one call";
    EXPECT_EQ(ReadVia(reader, 0, 4096 * kKiB), file.bytes);
}

// The layered stream against a plain stream over the same bytes: any mix of the calls the
// parsers make gives the same bytes, positions and end-of-file states.
TEST(ProbeReader, LayeredStreamBehavesAsAPlainStream) {
    for (const std::size_t size : {std::size_t{0}, 3 * kKiB, 200 * kKiB, 1500 * kKiB}) {
        SCOPED_TRACE(size);
        const File file(size);
        // The layered stream sits over the reading layer, while plain is an ordinary fopen stream
        // over the same file.
        InputFile layered(file.path.c_str(), OpenKind::kRegularOnly);
        ASSERT_TRUE(layered);
        std::FILE* plain = std::fopen(file.path.c_str(), "rb");
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(FileLength64(layered.get()), static_cast<int64_t>(size));
        // A fixed seed replays the same 3000 operations on every run, so a failing op number can
        // be reproduced.
        std::mt19937 random(7);
        for (int op = 0; op < 3000; ++op) {
            // Kind 4 has no branch of its own and falls into the final else, the seek from the
            // end.
            const int kind = static_cast<int>(random() % 7);
            // Offsets reach 1999 bytes past the end, so seeks and block reads beyond end of file
            // are compared as well.
            const int64_t offset = static_cast<int64_t>(random() % (size + 2000));
            // One op in three asks for up to 300 KiB, well over a 64 KiB block; the others ask for
            // under 64 bytes.
            const std::size_t n = random() % 3 == 0 ? random() % (300 * kKiB) : random() % 64;
            if (kind == 0) {
                EXPECT_EQ(FileSeek64(layered.get(), offset), FileSeek64(plain, offset));
            } else if (kind == 1) {
                Bytes a(n), b(n);
                ASSERT_EQ(ReadHere(layered.get(), a), ReadHere(plain, b));
                EXPECT_EQ(a, b);
            } else if (kind == 2) {
                EXPECT_EQ(std::fgetc(layered.get()), std::fgetc(plain));
            } else if (kind == 3) {
                EXPECT_EQ(ReadBlock(layered.get(), offset, n), ReadBlock(plain, offset, n));
            } else if (kind == 5) {
                const BlockBytes held = ReadBlockBytes(layered.get(), offset, n);
                EXPECT_EQ(Bytes(held.begin(), held.end()), ReadBlock(plain, offset, n));
            } else if (kind == 6) {
                EXPECT_EQ(FileLength64(layered.get()), FileLength64(plain));
            } else {
                // Seeks back up to 99 bytes from the end; the return values are not compared, only
                // the position and end-of-file state checked below.
                std::fseek(layered.get(), -static_cast<long>(n % 100), SEEK_END);
                std::fseek(plain, -static_cast<long>(n % 100), SEEK_END);
            }
            // ASSERT ends the test at the first op where the streams part, since every later op
            // would differ too.
            ASSERT_EQ(FileTell64(layered.get()), FileTell64(plain)) << "op " << op;
            ASSERT_EQ(std::feof(layered.get()) != 0, std::feof(plain) != 0) << "op " << op;
        }
        std::fclose(plain);
    }
}

TEST(ProbeReader, ViewsPointIntoTheHeadAndTailAndCopyElsewhere) {
    // A 1 MiB file: head [0, 64 KiB), tail [960 KiB, 1 MiB).
    const File file(1024 * kKiB);
    ProbeReader reader = file.Open();
    struct Case {
        const char* what;
        std::size_t offset, size;
        bool view;  // pointed at, not copied
    };
    // Ten KiB from 1020 KiB yields only the 4 KiB the file holds, still pointing into the tail.
    const Case cases[] = {
        {"within the head", 100, 4000, true},
        {"the head again, same memory", 100, 4000, true},
        {"within the tail", 1000 * kKiB, 8 * kKiB, true},
        {"a block between: may be dropped later, so copied", 300 * kKiB, 100, false},
        {"across the head's end", 60 * kKiB, 10 * kKiB, false},
        {"past the end of the file: what is there", 1020 * kKiB, 10 * kKiB, true},
    };
    const uint8_t* headAt = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> own;
        // own goes in empty and is filled only when ViewAt copies, so an empty own afterwards
        // marks a view into the reader's memory.
        const std::span<const uint8_t> got = reader.ViewAt(static_cast<int64_t>(c.offset), c.size, own);
        EXPECT_EQ(Bytes(got.begin(), got.end()), Slice(file.bytes, c.offset, c.size));
        EXPECT_EQ(own.empty(), c.view);
        if (c.view && c.offset == 100) {
            // The second read at offset 100 must return the very pointer the first one did.
            if (headAt) EXPECT_EQ(got.data(), headAt);
            headAt = got.data();
        }
    }
}

TEST(ProbeReader, OnlyRegularFilesGetTheLayer) {
    TempDir dir;
    WriteFile(dir.file("a"), "abc");
    const InputFile file(dir.file("a").c_str());
    ASSERT_TRUE(file);
    // A regular file opened with the default kind also gets a ProbeReader.
    EXPECT_NE(file.reader(), nullptr);
    const InputFile folder(dir.str().c_str(), OpenKind::kRegularOnly);
    // kRegularOnly refuses a directory, and a missing path fails to open at all.
    EXPECT_FALSE(folder);
    const InputFile missing(dir.file("none").c_str());
    EXPECT_FALSE(missing);
}

TEST(ProbeReader, ReadersGivenAPathShareTheFileTheProbeHoldsOpen) {
    TempDir dir;
    const std::string path = dir.file("clip.avi");
    WriteFile(path, "RIFF....AVI ");
    // With no InputFile open on the path, the lookup finds no reader.
    EXPECT_EQ(OpenProbeReader(path.c_str()), nullptr);
    {
        const InputFile file(path.c_str(), OpenKind::kRegularOnly);
        ASSERT_NE(file.reader(), nullptr);
        // While file lives, the lookup returns its own reader rather than a new one, and a
        // different path gives nothing.
        EXPECT_EQ(OpenProbeReader(path.c_str()), file.reader());
        EXPECT_EQ(OpenProbeReader(dir.file("other.avi").c_str()), nullptr);
        // Another thread has its own files: a reader is never shared across threads.
        const ProbeReader* seen = file.reader();
        // The thread is joined before seen is read, so its write is visible here; seen starts
        // non-null so a null proves the other thread found no reader.
        std::thread([&] { seen = OpenProbeReader(path.c_str()); }).join();
        EXPECT_EQ(seen, nullptr);
    }
    EXPECT_EQ(OpenProbeReader(path.c_str()), nullptr) << "closed with its InputFile";
}

}  // namespace
