// Finding the first MPEG audio frame and decoding its header.
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "probe/io/file_io.h"
#include "probe/streams/mpeg_audio_header.h"
#include "probe/containers/mpeg_audio_info.h"
#include "probe/containers/mpeg_audio_vbr.h"

namespace {

// Enough for a first frame, its Xing or VBRI tag and the next header in nearly every stream.
constexpr std::size_t kFirstRead = 2048;
constexpr int kId3v1Size = 128;

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

bool HeaderAt(FrameWindow& window, int64_t offset, MpegFrameShape& shape) {
    const std::span<const uint8_t> bytes = window.at(offset, 4);
    return bytes.size() == 4 && DecodeMpegFrameShape(bytes.first<4>(), shape);
}

// A free-format header states no frame length, and the bytes FF Fx 0y are common in other data
// (padding runs before a start code, AAC or DTS payloads). So the spacing to the next header of
// the same free-format stream is taken as the frame length, and two more headers must follow at
// that spacing, give or take the padding slot, before the candidate counts.
bool SameFreeFormatStream(std::span<const uint8_t> bytes, const MpegFrameShape& first) {
    if (bytes.size() < 4 || bytes[0] != 0xFF) return false;
    MpegFrameShape next;
    return DecodeMpegFrameShape(bytes.first<4>(), next) && next.bitRate < 0 && first.SameStream(next) &&
           next.channelMode == first.channelMode;
}

// The longest free-format frame of a stream: encoders go up to twice the top rate of the layer's
// table (LAME's 640 kbit/s for MPEG-1 Layer III). A longer spacing is a repeating pattern in some
// other data, such as identical DTS frames of a steady tone.
int64_t LongestFreeFormatFrame(const MpegFrameShape& first) {
    const int topRate = MpegBitRate(first.versionTenths, first.layer, 14);
    const int longest = MpegFrameLength(first.versionTenths, first.layer, 2 * topRate, first.sampleRate, 1);
    return std::min<int64_t>(longest, kMaxFreeFrame);
}

bool FreeFormatFollowed(FrameWindow& window, int64_t offset, const MpegFrameShape& first) {
    const int64_t slot = first.layer == 1 ? 4 : 1;
    const std::size_t reach = static_cast<std::size_t>(LongestFreeFormatFrame(first) + 4);
    for (std::size_t spacing = 4;; ++spacing) {
        // Taken anew each time: looking for the third header may grow the window, which moves its bytes.
        const std::span<const uint8_t> bytes = window.at(offset, reach);
        if (spacing + 4 > bytes.size()) break;
        const void* ff = std::memchr(bytes.data() + spacing, 0xFF, bytes.size() - spacing - 3);
        if (!ff) break;
        spacing = static_cast<std::size_t>(static_cast<const uint8_t*>(ff) - bytes.data());
        if (!SameFreeFormatStream(bytes.subspan(spacing), first)) continue;
        const int64_t second = offset + static_cast<int64_t>(spacing);
        for (const int64_t delta : {int64_t{0}, -slot, slot})
            if (SameFreeFormatStream(window.at(second + static_cast<int64_t>(spacing) + delta, 4), first)) return true;
    }
    return false;
}

// A frame counts only when the frame after it is of the same stream, or when it is the last one:
// it ends exactly at the end of the file or where an ID3v1 tag begins. A frame cut short by the
// end of the file counts only where the search began (a file truncated inside its first frame);
// elsewhere it is far more likely a chance pair of bytes near the end of some other data.
bool FollowedBySameStream(FrameWindow& window, int64_t offset, int64_t fileLength) {
    MpegFrameShape first;
    if (!HeaderAt(window, offset, first)) return false;
    if (first.frameLength < 0) return FreeFormatFollowed(window, offset, first);
    const int64_t next = offset + first.frameLength;
    if (next == fileLength) return true;
    if (next > fileLength) return offset == window.start();
    if (next + kId3v1Size == fileLength) {
        const std::span<const uint8_t> tag = window.at(next, 3);
        if (tag.size() == 3 && std::memcmp(tag.data(), "TAG", 3) == 0) return true;
    }
    MpegFrameShape following;
    return HeaderAt(window, next, following) && first.SameStream(following);
}

}  // namespace

FrameWindow::FrameWindow(std::FILE* file, int64_t start, int64_t limit)
    : file_(file), start_(start), limit_(std::max<int64_t>(limit, 0)) {}

std::size_t FrameWindow::ensure(std::size_t n) {
    n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(n), limit_));
    while (data_.size() < n && !exhausted_) {
        // Grow by doubling, so a far first frame costs a few reads, not one per candidate.
        const std::size_t have = data_.size();
        std::size_t want = std::max({kFirstRead, have, n - have});
        want = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(want), limit_ - static_cast<int64_t>(have)));
        data_.resize(have + want);
        ++reads_;
        const std::size_t got = ReadAt(file_, start_ + static_cast<int64_t>(have), std::span(data_).subspan(have));
        data_.resize(have + got);
        if (got < want) exhausted_ = true;
    }
    return data_.size();
}

std::span<const uint8_t> FrameWindow::at(int64_t offset, std::size_t n) {
    if (offset < start_) return {};
    const int64_t rel = offset - start_;
    if (rel >= limit_) return {};
    const std::size_t from = static_cast<std::size_t>(rel);
    const std::size_t have = ensure(from + n);
    if (from >= have) return {};
    return std::span<const uint8_t>(data_).subspan(from, std::min(n, have - from));
}

int DecodeMPEGaudioHeaderEx(MpegAudioInfo& info, int64_t offset) {
    if (!info.window) return 0;
    std::array<uint8_t, kMpegHeaderBuffer> buffer{};
    const std::span<const uint8_t> got = info.window->at(offset, buffer.size());
    if (got.empty()) {
        info.error = Format("DecodeMPEGaudioHeaderEx() failed to seek to next offset at %" PRId64 " #2", offset);
        return 0;
    }
    // A header cut by the end of the file is no header.
    if (got.size() < 4) {
        info.error = Format("Invalid Header Buffer Size : %d", static_cast<int>(got.size()));
        return 0;
    }
    std::copy(got.begin(), got.end(), buffer.begin());

    const MpegHeaderFields f = SplitMpegHeader(std::span<const uint8_t, 4>(buffer.data(), 4));
    const int versionTenths = MpegVersionTenths(f.versionIndex);
    const int layer = MpegLayer(f.layerIndex);
    const int bitRate = MpegBitRate(versionTenths, layer, f.bitRateIndex);
    const int sampleRate = MpegSampleRate(versionTenths, f.sampleRateIndex);
    if (!f.sync || bitRate == 0 || sampleRate == 0) {
        info.error = Format("Invalid MPEG audio header (%02X%02X%02X%02X)", buffer[0], buffer[1], buffer[2], buffer[3]);
        return 0;
    }

    info.versionTenths = versionTenths;
    info.version = versionTenths / 10.0;
    info.layer = layer;
    info.channelMode = f.channelMode;
    info.channels = f.channelMode == 3 ? 1 : 2;
    info.sampleRate = sampleRate;
    info.hasCrc = f.protection == 0;
    info.isPrivate = f.privateBit != 0;
    info.copyright = f.copyright != 0;
    info.originalCopy = f.originalCopy != 0;
    info.crc = info.hasCrc ? static_cast<uint16_t>((buffer[4] << 8) | buffer[5]) : 0;
    info.padding = f.padding != 0;
    info.headerBitRate = bitRate;
    info.decoded = true;

    if (layer == 2) {
        std::memcpy(info.dataFormat, "mp2", 4);
        if (!MpegLayer2RateAllowed(versionTenths, bitRate, f.channelMode)) {
            if (f.channelMode == 3)
                info.error = Format("%dkbps not allowed in Layer 2 and `mono` mode.", bitRate / 1000);
            else
                info.error = Format("%dkbps not allowed in Layer 2 and `%s` mode.", bitRate / 1000,
                                    MpegChannelModeName(f.channelMode));
            return 0;
        }
    }

    info.frameLength = MpegFrameLength(versionTenths, layer, bitRate, sampleRate, f.padding);
    if (bitRate > 0) {
        info.audioBitRate = bitRate;
        if (info.frameLength < 1) {
            info.error = Format("Frame at offset(%" PRId64 ") is has an invalid frame length.", offset);
            return 0;
        }
    }

    ReadVbrTags(buffer, info);
    return 1;
}

int FindMPEGaudioSync(MpegAudioInfo& info, int64_t offset) {
    if (!info.window) return 0;
    FrameWindow& window = *info.window;
    const int64_t span = std::min<int64_t>(info.fileLength - offset, kMpegSyncWindow);
    if (span < 1) {
        info.error = Format("Invalid %d at offset %" PRId64, static_cast<int>(std::max<int64_t>(span, INT32_MIN)), offset);
        return 0;
    }
    const std::size_t windowSize = static_cast<std::size_t>(span);
    std::size_t i = 0;
    for (;;) {
        const std::size_t available = std::min(window.ensure(std::min(i + 2, windowSize)), windowSize);
        if (i + 1 >= available) {
            info.error = "Could not find valid MPEG synch before end of file";
            return 0;
        }
        // Jump to the next 0xFF whose second byte is loaded; without one, load more.
        const std::span<const uint8_t> loaded = window.at(offset + static_cast<int64_t>(i), available - i);
        const auto* ff = static_cast<const uint8_t*>(std::memchr(loaded.data(), 0xFF, loaded.size() - 1));
        if (!ff) {
            i = available - 1;
            continue;
        }
        i += static_cast<std::size_t>(ff - loaded.data());
        const int64_t at = offset + static_cast<int64_t>(i);
        ++i;  // where the search goes on when this candidate is not taken
        if (ff[1] <= 0xE0) continue;
        // Most candidates fail on their four bytes alone; only a plausible one is decoded in full.
        MpegFrameShape shape;
        if (!HeaderAt(window, at, shape)) continue;
        if (!FollowedBySameStream(window, at, info.fileLength)) {
            info.error = "No frame of the same stream follows";
            continue;
        }
        MpegAudioInfo candidate = info;
        if (DecodeMPEGaudioHeaderEx(candidate, at) != 1) {
            info.error = candidate.error;
            continue;
        }
        info = std::move(candidate);
        info.frameOffset = at;
        std::memcpy(info.dataFormat, "mp3", 4);
        break;
    }
    info.reportedChannels = info.channels;
    info.reportedSampleRate = info.sampleRate;
    return 1;
}
