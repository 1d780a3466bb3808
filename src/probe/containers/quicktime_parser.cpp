#include "probe/containers/quicktime_parser.h"

#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "diag/debug_log.h"
#include "probe/io/file_io.h"
#include "probe/containers/mpeg_audio.h"
#include "probe/containers/quicktime_fragments.h"
#include "probe/containers/quicktime_walk.h"

namespace {

constexpr const char* kLog = nullptr;  // silent diagnostics
constexpr int kOutOfMemory = -8000;
// Where the media data is assumed to begin, and the margin taken from the file's end, when the
// file has no usable "mdat".
constexpr int64_t kDefaultDataBegin = 0x50000;

// An "mdat" that starts with an MPEG audio frame header describes the audio by itself.
bool DescribeMdatAudio(std::FILE* file, int64_t payloadOffset, MediaProbeResult& r) {
    std::array<uint8_t, 4> header{};
    if (ReadAt(file, payloadOffset, header) == 0) return false;
    MpegHeaderDescription out;
    if (DescribeMPEGaudioHeader(header.data(), &out, false, r.llFileLength, false) == 1) {
        MediaStreamInfo& audio = r.Audio();
        audio.SetCodec(out.name);
        audio.i_val0 = out.sampleRate;
        audio.i_val1 = out.bitRateKbps;
        audio.i_val2 = out.channels;
        r.iBitrate = out.bitRateKbps;
        r.iDuration = out.durationSeconds;
    }
    return true;
}

// Reads one top-level atom's contents and hands them to the atom reader.
int ReadTopLevelAtom(std::FILE* file, QuicktimeWalk& walk, std::string_view type, int64_t offset,
                     int64_t headerSize, uint64_t size) {
    std::vector<uint8_t> payload;
    try {
        payload.resize(static_cast<std::size_t>(size - static_cast<uint64_t>(headerSize)));
        payload.resize(ReadAt(file, offset + headerSize, payload));
        return QuicktimeParseAtom(walk, type, payload, offset);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

void FinishResult(const QuicktimeWalk& walk, MediaProbeResult& r) {
    if (r.iDuration != 0) {
        const double kbps = std::trunc(static_cast<double>(r.llFileLength - r.iTagLength) * 8 / r.iDuration / 1024);
        const bool fits = kbps >= std::numeric_limits<int32_t>::min() && kbps <= std::numeric_limits<int32_t>::max();
        r.iBitrate = fits ? static_cast<int32_t>(kbps) : std::numeric_limits<int32_t>::min();
    }
    r.iDataBegin = walk.mdatOffset != 0 ? static_cast<int32_t>(static_cast<uint32_t>(walk.mdatOffset))
                                        : static_cast<int32_t>(kDefaultDataBegin);
    int64_t end = walk.mdatOffset + walk.mdatSize;
    if (end <= 0) end = r.llFileLength - kDefaultDataBegin;
    if (end <= 0) end = r.llFileLength;
    if (end > r.llFileLength) end = r.llFileLength;
    r.llDataEnd = end;
}

}  // namespace

int QuicktimeParseFile(std::FILE* file, MediaProbeResult* result) {
    if (!file || !result) return 0;
    PositionGuard guard(file);
    if (!guard.ok()) return 0;
    MediaProbeResult& r = *result;
    FileSeek64(file, r.iTagLength);
    QuicktimeWalk walk(result);
    int status = 1;
    int64_t offset = r.iTagLength;
    // Each atom moves the offset on by at least its header, so the file's length bounds the walk.
    while (offset < r.llFileLength) {
        std::array<uint8_t, 8> header{};
        if (ReadAt(file, offset, header) < header.size()) break;
        uint64_t size = ReadBigEndian(header.data(), 4);
        int64_t headerSize = 8;
        if (size == 1) {
            std::array<uint8_t, 8> large{};
            if (ReadAt(file, offset + 8, large) < large.size()) break;
            size = ReadBigEndian64(large.data(), 8);
            headerSize = 16;
        }
        // Size 0 (an atom running to the end of the file) is not supported; a size smaller than
        // the header cannot be walked past.
        if (size < static_cast<uint64_t>(headerSize)) {
            DebugLog(kLog, "break 2");
            break;
        }
        if (size > static_cast<uint64_t>(r.llFileLength - offset)) {
            DebugLog(kLog, "break 3");
            break;
        }
        const int64_t next = offset + static_cast<int64_t>(size);
        const std::string_view type(reinterpret_cast<const char*>(header.data() + 4), 4);
        if (type == "mdat") {
            if (size > 8) {
                walk.mdatOffset = offset;
                walk.mdatSize = static_cast<int64_t>(size);
                if (!DescribeMdatAudio(file, offset + headerSize, r)) break;
            }
        } else if (type != "free" && type != "skip" && type != "wide") {
            if (size > kQuicktimeMaxAtom) {
                DebugLog(kLog, "break 4");
                break;
            }
            const int atomResult = ReadTopLevelAtom(file, walk, type, offset, headerSize, size);
            if (atomResult < 1) {
                DebugLog(kLog, "sAtomName:%.4s,break 5", type.data());
                status = atomResult;
                break;
            }
            status = atomResult;
        }
        offset = next;
    }
    DebugLog(kLog, "mp4 eNDwHILE iRtn:%d", status);
    if (status == kOutOfMemory) return status;
    QuicktimeFinishFragments(walk);
    FinishResult(walk, r);
    return status;
}
