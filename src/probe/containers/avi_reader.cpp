/*
 * Finds the header data of a RIFF/AVI file without reading any frames. OpenAviFile opens the file
 * through AviFile, which borrows the probe's open reader or opens its own descriptor. WalkHeaders
 * then reads the top-level chunk headers one at a time, noting the hdrl list, the movi bounds and
 * idx1. The hdrl list is read whole and handed to ReadStreamHeaders, which pairs each strf with
 * the strh before it. Failures are recorded in two process-wide atomics that OpenAviFile clears
 * and AviLastError reports.
 */
#include "probe/containers/avi_reader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "diag/debug_log.h"
#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "probe/io/probe_reader.h"
#include "platform/file_status.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#include <sys/stat.h>

namespace {

constexpr const char* kProbeLog = nullptr;
// hdrl lists of real files are a few KiB (ffmpeg reserves about 4 KiB a stream); anything past
// this is not read.
constexpr uint64_t kMaxHeaderList = 1u << 20;
// Real files have a handful of top-level chunks before idx1; a file of countless tiny chunks is
// not walked to its end.
constexpr int kMaxTopLevelChunks = 4096;

// Code and subcode of the last failure; every walk in the process writes the same pair, so it
// describes only the most recent one.
std::atomic<int> g_errorCode{0};
std::atomic<int> g_errorSubCode{0};

// Records the pair, logs it and returns -1, so a caller can return the call's value directly.
int Fail(int code, int subCode) {
    g_errorCode = code;
    g_errorSubCode = subCode;
    DebugLog(kProbeLog, "AVI_ERR:%d,%d", code, subCode);
    return -1;
}

// Four-character codes compare without case.
bool CodeIs(std::span<const uint8_t> bytes, std::size_t offset, std::string_view code) {
    if (offset + 4 > bytes.size() || code.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::toupper(bytes[offset + i]) != std::toupper(static_cast<unsigned char>(code[i]))) return false;
    return true;
}

// RIFF chunks are padded to an even length: 7 gives 8 and 8 stays 8, and the 64-bit sum keeps
// 0xFFFFFFFF from wrapping to 0.
uint64_t RoundEven(uint32_t size) { return (uint64_t{size} + 1) & ~uint64_t{1}; }

// The file read through the probe's reading layer (the head and, for the index at the end, the
// tail in one call each): the one the probe already holds open, else a read-only descriptor
// opened by path.
class AviFile {
public:
    // The probe's shared reader is used when OpenProbeReader gives one, and its call count is
    // noted so reads() counts only this walk. Otherwise a descriptor is opened, and a negative
    // size is replaced by fstat's, or by 0 when fstat fails.
    AviFile(const char* path, int64_t size) : reader_(OpenProbeReader(path)) {
        if (reader_) {
            callsBefore_ = reader_->Calls();
            return;
        }
#if defined(_WIN32)
        const int fd = _open(path, _O_RDONLY | _O_BINARY);
#else
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
#endif
        if (fd < 0) return;
        if (size < 0) {
            struct stat st {};
            size = ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
        }
        owned_ = std::make_unique<ProbeReader>(fd, size);
        reader_ = owned_.get();
    }
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;
    bool ok() const { return reader_ != nullptr; }
    int reads() const { return reader_ ? reader_->Calls() - callsBefore_ : 0; }

    // Up to out.size() bytes at offset; the count read.
    std::size_t readAt(int64_t offset, std::span<uint8_t> out) { return reader_ ? reader_->ReadAt(offset, out) : 0; }

private:
    ProbeReader* reader_ = nullptr;
    std::unique_ptr<ProbeReader> owned_;
    int callsBefore_ = 0;  // calls the probe made on a shared reader before
};

// Writes the number's last two decimal digits and then the two letters, without a terminator: 0
// with 'd','b' gives "00db", and both 12 and 112 give "12".
void TwoDigitTag(char out[4], int number, char a, char b) {
    const unsigned n = static_cast<unsigned>(number);
    out[0] = static_cast<char>('0' + (n / 10) % 10);
    out[1] = static_cast<char>('0' + n % 10);
    out[2] = a;
    out[3] = b;
}

// Copies at most four bytes, fewer when the span is shorter, and leaves bytes 4 to 7 as they were;
// the AviReader fields start zeroed.
void CopyCode(char out[8], std::span<const uint8_t> code) {
    for (std::size_t i = 0; i < 4 && i < code.size(); ++i) out[i] = static_cast<char>(code[i]);
}

// Walks the stream headers kept from the hdrl list. headerOffset is the list data's file offset.
int ReadStreamHeaders(std::span<const uint8_t> hdrl, int64_t headerOffset, AviReader& r) {
    // Remembers which kind of strh came last, so the strf that follows is read as its format; any
    // other chunk clears it.
    enum class Marker { None, Video, Audio } marker = Marker::None;
    int streamCounter = 0;
    std::size_t pos = 0;
    while (pos + 8 <= hdrl.size()) {
        // Skips only the list's id, size and type, so the walk goes on inside strl instead of past
        // it.
        if (CodeIs(hdrl, pos, "LIST")) {  // a nested list such as strl: look inside it
            pos += 12;
            continue;
        }
        const uint32_t size = ReadLittleEndian(hdrl.data() + pos + 4, 4);
        const std::size_t dataStart = pos + 8;
        const std::size_t dataSize = static_cast<std::size_t>(std::min<uint64_t>(size, hdrl.size() - dataStart));
        ByteReader data(hdrl.subspan(dataStart, dataSize));
        const int64_t chunkOffset = headerOffset + static_cast<int64_t>(pos);

        if (CodeIs(hdrl, pos, "strh")) {
            // ByteReader positions are offsets into the chunk data: type at 0, handler at 4, scale
            // at 20, rate at 24 and length at 32.
            const std::span<const uint8_t> type = data.bytes(4);
            const std::span<const uint8_t> handler = data.bytes(4);
            data.seek(20);
            const uint32_t scale = data.le32();
            const uint32_t rate = data.le32();
            data.seek(32);
            const uint32_t length = data.le32();
            // Only the first video header is taken; a later one falls to the last branch, and its
            // strf is then ignored.
            if (CodeIs(type, 0, "vids") && !r.haveVideoHeader) {
                r.haveVideoHeader = true;
                CopyCode(r.compressor, handler);
                // Eight header bytes plus the four type bytes past the chunk id give the offset of
                // the handler code.
                r.videoHeaderOffset = static_cast<int32_t>(chunkOffset + 12);
                // Frames per second as rate over scale: 30000 / 1001 gives about 29.97, and a zero
                // scale gives 0.
                r.frameRate = scale != 0 ? static_cast<double>(rate) / scale : 0.0;
                r.videoFrames = length;
                r.videoStream = streamCounter;
                marker = Marker::Video;
            } else if (CodeIs(type, 0, "auds")) {
                // currentTrack takes the index before the count grows, so the first audio stream
                // is track 0; a ninth stream stops the walk with -1 before any track slot is
                // touched.
                r.currentTrack = r.audioTracks;
                r.audioTracks += 1;
                if (r.audioTracks > kAviMaxAudioTracks) {
                    std::fprintf(stderr, "error - only %d audio tracks supported\n", kAviMaxAudioTracks);
                    return -1;
                }
                AviTrack& track = r.tracks[static_cast<std::size_t>(r.currentTrack)];
                const AviTrack& first = r.tracks[0];
                // The sample size comes from track 0's format. For the first track its strf is not
                // read yet, so both values are 0 and the floor of 4 applies. With track 0 at 16
                // bits stereo: (16 + 7) / 8 x 2 = 4.
                const uint32_t sampleSize =
                    std::max<uint32_t>(4, static_cast<uint32_t>((first.bitsPerSample + 7) / 8) *
                                              static_cast<uint32_t>(first.channels));
                track.audioBytes = static_cast<int32_t>(length * sampleSize);  // wraps as the field does
                track.streamNumber = streamCounter;
                track.headerOffset = static_cast<int32_t>(chunkOffset + 8);
                track.scale = scale;
                track.rate = rate;
                track.length = length;
                marker = Marker::Audio;
            } else {
                marker = Marker::None;
            }
            ++streamCounter;
        } else if (CodeIs(hdrl, pos, "strf")) {
            if (marker == Marker::Video) {
                data.seek(4);
                r.width = static_cast<int32_t>(data.le32());
                r.height = static_cast<int32_t>(data.le32());
                data.seek(16);
                CopyCode(r.compressor2, data.bytes(4));
                r.videoFormatOffset = static_cast<int32_t>(chunkOffset + 24);
                r.haveVideoFormat = true;
            } else if (marker == Marker::Audio) {
                AviTrack& track = r.tracks[static_cast<std::size_t>(r.currentTrack)];
                track.formatTag = data.le16();
                track.channels = data.le16();
                track.sampleRate = static_cast<int32_t>(data.le32());
                const uint32_t averageBytes = data.le32();
                // 16000 average bytes per second give 128 kbps; the product wraps in 32 bits above
                // about 536 million bytes per second.
                track.bitRateKbps = static_cast<int32_t>(8u * averageBytes / 1000u);
                data.seek(14);
                track.bitsPerSample = data.le16();
                track.formatOffset = static_cast<int32_t>(chunkOffset + 8);
            }
            marker = Marker::None;
        } else {
            marker = Marker::None;
        }
        // Moves past the padded data, capping the step at the buffer size so the sum cannot wrap;
        // a chunk of size 7 at 0 puts the next one at 16.
        pos = dataStart + static_cast<std::size_t>(std::min<uint64_t>(RoundEven(size), hdrl.size()));
    }
    return 0;
}

// Checks the RIFF head, then reads eight-byte chunk headers until idx1, a short read or 4096
// chunks. Stream headers are parsed only after both hdrl and movi were seen. Returns 0, or -1 with
// the error set; r keeps what was found in either case.
int WalkHeaders(AviFile& file, AviReader& r) {
    std::array<uint8_t, 12> head{};
    if (file.readAt(0, head) < head.size()) return Fail(kAviErrRead, 0);
    if (!CodeIs(head, 0, "RIFF") || !CodeIs(head, 8, "AVI ")) return Fail(kAviErrNotAvi, 0);

    int64_t pos = 12;
    std::array<uint8_t, 8> chunk{};
    if (file.readAt(pos, chunk) < chunk.size()) return Fail(kAviErrNoHeaderList, 5);

    std::vector<uint8_t> hdrl;
    int64_t hdrlOffset = 0;
    bool haveHdrl = false;
    bool idx1Short = false;
    for (int count = 0; count < kMaxTopLevelChunks; ++count) {
        const uint32_t size = ReadLittleEndian(chunk.data() + 4, 4);
        uint64_t n = RoundEven(size);
        pos += 8;
        if (CodeIs(chunk, 0, "LIST")) {
            std::array<uint8_t, 4> type{};
            if (file.readAt(pos, type) < type.size()) return Fail(kAviErrRead, 0);
            pos += 4;
            n = n >= 4 ? n - 4 : 0;
            if (CodeIs(type, 0, "hdrl")) {
                hdrlOffset = pos;
                // At most 1 MiB is kept, but pos still moves past the whole list.
                hdrl.assign(static_cast<std::size_t>(std::min(n, kMaxHeaderList)), 0);
                if (file.readAt(pos, hdrl) < hdrl.size()) return Fail(kAviErrRead, 2);
                haveHdrl = true;
                pos += static_cast<int64_t>(n);
            } else if (CodeIs(type, 0, "movi")) {
                // The list's own size, counted from its type and not rounded up.
                r.moviStart = pos;
                // Take a list whose header starts at 100 with size 1000: moviStart is 112 and the
                // end is 100 + 8 + 1000 = 1108. The floor of 4 keeps the end from falling before
                // moviStart.
                pos = r.moviStart - 4 + std::max<int64_t>(size, 4);
                r.moviEnd = pos;
            } else {
                pos += static_cast<int64_t>(n);
            }
        } else if (CodeIs(chunk, 0, "idx1")) {
            r.idx1Offset = pos - 4;
            DebugLog(kProbeLog, "idx1:%" PRId64, r.idx1Offset);
            // Each idx1 entry is 16 bytes, so 160 bytes give 10 entries.
            r.indexEntries = static_cast<int32_t>(n / 16);
            // The entries are not needed to describe the file; only note when they are cut short.
            idx1Short = r.fileSize >= 0 && pos + static_cast<int64_t>(n) > r.fileSize;
            break;  // nothing after a complete index is read
        } else {
            pos += static_cast<int64_t>(n);
        }
        if (file.readAt(pos, chunk) < chunk.size()) break;
    }
    r.readCalls = file.reads();

    // A short index sets the error, but the headers are still parsed and the walk ends with -1; a
    // later failure overwrites this code.
    if (idx1Short) Fail(kAviErrRead, 4);
    if (!haveHdrl) return Fail(kAviErrNoHeaderList, 5);
    // moviStart is 0 only when no movi list was found, since a list's data begins at offset 24 or
    // later.
    if (r.moviStart == 0) return Fail(kAviErrNoMovi, 6);

    if (ReadStreamHeaders(hdrl, hdrlOffset, r) != 0) return -1;
    if (!r.haveVideoHeader || !r.haveVideoFormat) return Fail(kAviErrNoVideo, 0);

    TwoDigitTag(r.videoTag, r.videoStream, 'd', 'b');
    // Track 0 without channels, including the case of no audio stream at all, is marked 99.
    if (r.tracks[0].channels == 0) r.tracks[0].streamNumber = 99;
    // Audio tags number the tracks from 1 ("01wb", "02wb"), not by stream number as the video tag
    // does.
    for (int j = 0; j < r.audioTracks; ++j) TwoDigitTag(r.tracks[static_cast<std::size_t>(j)].audioTag, j + 1, 'w', 'b');
    return idx1Short ? -1 : 0;
}

}  // namespace

AviError AviLastError() { return AviError{g_errorCode.load(), g_errorSubCode.load()}; }

// Clears the error first. The size found by path goes to AviFile, so fstat is used only when it is
// -1. The walk's result is not checked: the reader is returned, and its error is in AviLastError.
std::unique_ptr<AviReader> OpenAviFile(const char* path) {
    g_errorCode = kAviErrNone;
    g_errorSubCode = 0;
    if (!path || !*path) {
        g_errorCode = kAviErrOpen;
        return nullptr;
    }
    auto reader = std::make_unique<AviReader>();
    reader->fileSize = FileSize64(path);
    AviFile file(path, reader->fileSize);
    if (!file.ok()) {
        g_errorCode = kAviErrOpen;
        return nullptr;
    }
    WalkHeaders(file, *reader);  // a file that is not a valid AVI keeps what was found
    reader->readCalls = file.reads();
    reader->currentTrack = 0;
    return reader;
}
