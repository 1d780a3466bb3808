/*
 * Reads the encoder tags in the first frame of an MPEG audio stream to correct the bit-rate mode,
 * the average bit rate and the frame length in `info`. ReadVbrTags looks for a VBRI tag at a fixed
 * offset first. Failing that, it looks for a Xing/Info tag just after the side information, whose
 * place comes from XingTagOffset. A frame with neither is marked constant rate. Counts read from
 * the Xing flags give the average rate through AverageBitRate, and a LAME tag of version 3.9 or
 * later then sets the mode from its method nibble. Be32At yields 0 for reads past the buffer, and
 * a zero count makes the caller skip its update.
 */
#include "probe/containers/mpeg_audio_vbr.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "probe/io/byte_order.h"
#include "probe/streams/mpeg_audio_header.h"

namespace {

constexpr std::size_t kVbriOffset = 36;

// The encoder's method names; a tag gives an index 0-9, any other index reads as the first.
constexpr const char* kLameMethods[10] = {"   ",
                                          "cbr",
                                          "abr",
                                          "vbr-old / vbr-rh",
                                          "vbr-new / vbr-mtrh",
                                          "vbr-mt",
                                          "vbr (full vbr method 4)",
                                          "cbr (constant bitrate 2 pass)",
                                          "abr (2 pass)",
                                          "rserved"};

// A read that does not fit in the frame gives 0, which callers treat as an absent count.
uint32_t Be32At(std::span<const uint8_t> frame, std::size_t offset) {
    return offset + 4 <= frame.size() ? ReadBigEndian(frame.data() + offset, 4) : 0;
}

void SetMode(MpegAudioInfo& info, const char* mode) {
    // The mode is zeroed and then given at most three characters, so "vbr-old / vbr-rh" is stored
    // as "vbr".
    std::memset(info.bitRateMode, 0, sizeof info.bitRateMode);
    std::memcpy(info.bitRateMode, mode, std::min<std::size_t>(std::strlen(mode), 3));
}

std::string Format(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The VBRI byte count against what the file holds; only warnings and a 1-byte trim come of it.
void CompareVbriBytes(uint32_t expected, MpegAudioInfo& info) {
    // Measured from the record's previous frame offset, 0 on a fresh search.
    const int64_t found = info.fileLength - info.frameOffset;
    // Example: with fileLength 10001, frameOffset 0 and expected 10000, diff is 1 and the length
    // is trimmed by one byte.
    const int64_t diff = found - static_cast<int64_t>(expected);
    if (diff == 1) {
        info.fileLength -= 1;
    } else if (diff > 1) {
        info.warning = Format("Too much data in file: expecting %" PRIu32 " bytes of audio data, found %" PRId64
                              " (%" PRId64 " bytes too many)",
                              expected, found, diff);
    } else if (diff == -1) {
        info.warning = "Last byte of data truncated (this is a known bug in Meracl ID3 Tag Writer before v1.3.5)";
    } else if (diff < -1) {
        info.warning = Format("Probable truncated file: expecting %" PRIu32 " bytes of audio data, only found %" PRId64
                              " (short by %" PRId64 " bytes)",
                              expected, found, -diff);
    }
}

}  // namespace

int XingTagOffset(int versionTenths, int channelMode) {
    const bool mono = channelMode == 3;
    // Header plus side information, e.g. MPEG-1 stereo is 4 + 32 = 36 and MPEG-1 mono is 4 + 17 =
    // 21.
    if (versionTenths == 10) return mono ? 21 : 36;
    return mono ? 13 : 21;  // MPEG-2 and MPEG-2.5 share the side information sizes
}

int AverageBitRate(uint32_t bytes, uint32_t frames, int samplesPerFrame, int sampleRate) {
    if (bytes == 0 || frames == 0 || samplesPerFrame <= 0 || sampleRate <= 0) return 0;
    // Example: 1000 frames of 1152 samples at 44100 Hz last 26.12 s, so 417959 bytes give 128000
    // bit/s.
    const double seconds = static_cast<double>(frames) * samplesPerFrame / sampleRate;
    const double rate = static_cast<double>(bytes) * 8.0 / seconds;
    return rate >= 2147483647.0 ? 2147483647 : static_cast<int>(rate);
}

double LameVersion(std::span<const uint8_t> fiveChars) {
    const char* first = reinterpret_cast<const char*>(fiveChars.data());
    double value = 0;
    // Fixed format stops at the first character that cannot continue the number, so "3.90." parses
    // as 3.90; nothing parsed gives 0.
    const auto [end, ec] = std::from_chars(first, first + fiveChars.size(), value, std::chars_format::fixed);
    return (ec == std::errc() && end != first) ? value : 0.0;
}

void ReadVbrTags(std::span<const uint8_t, kMpegHeaderBuffer> frame, MpegAudioInfo& info) {
    const int samplesPerFrame = MpegSamplesPerFrame(info.versionTenths, info.layer);

    // A VBRI tag takes precedence, and the Xing offsets are then never checked.
    if (BytesAre(frame, kVbriOffset, "VBRI")) {
        SetMode(info, "vbr");
        info.vbrMethod = "Fraunhofer";
        info.codec = "Fraunhofer";
        const uint32_t bytes = Be32At(frame, kVbriOffset + 10);
        const uint32_t frames = Be32At(frame, kVbriOffset + 14);
        if (bytes > 0) CompareVbriBytes(bytes, info);
        if (const int average = AverageBitRate(bytes, frames, samplesPerFrame, info.sampleRate); average > 0)
            info.audioBitRate = average;
        return;
    }

    const std::size_t tag = static_cast<std::size_t>(XingTagOffset(info.versionTenths, info.channelMode));
    if (!BytesAre(frame, tag, "Xing") && !BytesAre(frame, tag, "Info")) {
        SetMode(info, "cbr");
        return;
    }
    SetMode(info, "vbr");
    info.vbrMethod = "Xing";
    // Flag bit 0 says a frame count follows at +8, and bit 1 says a byte count follows at +12.
    const uint32_t flags = Be32At(frame, tag + 4);
    const uint32_t frames = (flags & 1) ? Be32At(frame, tag + 8) : 0;
    const uint32_t bytes = (flags & 2) ? Be32At(frame, tag + 12) : 0;
    // The byte count includes the frame that carries the tag, the frame count does not: the
    // average is over the frames that follow it.
    const uint32_t tagFrame = info.frameLength > 0 ? static_cast<uint32_t>(info.frameLength) : 0;
    // Without a frame count, or with bytes not exceeding the tag frame, the header-derived rate
    // and length stay as they were.
    if (frames > 0 && bytes > tagFrame) {
        const uint32_t audioBytes = bytes - tagFrame;
        info.audioBitRate = AverageBitRate(audioBytes, frames, samplesPerFrame, info.sampleRate);
        // The mean frame size: 417542 bytes over 1000 frames gives 417.
        info.frameLength = static_cast<int>(std::min<uint32_t>(audioBytes / frames, 2147483647u));
    }

    if (!BytesAre(frame, tag + 120, "LAME")) return;
    // The LAME tag sits 120 bytes into the Xing tag, with its version at +124 and its method at
    // +129.
    if (LameVersion(frame.subspan(tag + 124, 5)) < 3.9) return;
    const int method = frame[tag + 129] & 0x0F;
    // Indexes 10 to 15 of the nibble fall back to entry 0.
    SetMode(info, kLameMethods[method < 10 ? method : 0]);
    if (method == 1) {
        // A constant-rate stream: its own header rate, put on the standard scale.
        SetMode(info, "cbr");
        info.headerBitRate = NearestStandardBitRate(info.headerBitRate);
        info.audioBitRate = info.headerBitRate;
    }
}
