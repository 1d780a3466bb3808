/*
 * Probes an FLV file through a stdio FILE, starting at result->iTagLength. RunFlv checks the
 * signature, skips the file header and lets WalkTags read each tag's 16-byte header. WalkTags
 * hands the first audio, first video and first script tag to the three Read helpers, which fill
 * one shared FlvScan. RunFlv then turns the scan into stream records, duration and overall bit
 * rate. Sizes and codecs come from the tags first and from metadata only when missing, while a
 * metadata duration wins over the last timestamp.
 */
#include "probe/containers/flv_parser.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "diag/debug_log.h"
#include "probe/containers/amf0_store.h"
#include "probe/streams/avc_sps.h"
#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "probe/containers/quicktime_esds.h"

namespace {

constexpr const char* kProbeLog = nullptr;  // the reader's diagnostic lines are silent

constexpr uint8_t kTagAudio = 8;
constexpr uint8_t kTagVideo = 9;
constexpr uint8_t kTagScript = 18;
constexpr int kSoundFormatAac = 10;
constexpr int kCodecSorenson = 2;
constexpr int kCodecAvc = 7;
// Tag count after which the walk may stop, and then only once a metadata duration is known.
constexpr int kTagLimit = 100000;
// Largest parameter set taken from an H.264 configuration; it is checked before the vector is
// sized.
constexpr uint32_t kMaxParameterSetBytes = 2048;
// Indexed by the two-bit rate field of the audio flags: 0 gives 5500 and 3 gives 44100.
constexpr int kSoundRates[4] = {5500, 11025, 22050, 44100};

// Truncates toward zero, saturating at the int32 range (NaN gives 0).
int32_t TruncSaturated(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// What the walk over the tags found.
struct FlvScan {
    bool audioSeen = false, videoSeen = false, metaSeen = false, durationFound = false;
    int soundFormat = -1, soundRate = -1, soundType = -1;
    int videoCodec = -1;
    int width = 0, height = 0;
    uint32_t largestTimestamp = 0;
    // Starts where the FLV data begins and moves to just past the metadata tag when one is read.
    int64_t mediaDataBegin = 0;
    std::optional<AacAudioConfig> aacConfig;
    // Metadata numbers.
    double frameRate = 0, metaWidth = 0, metaHeight = 0, duration = 0, audioDataRate = 0, videoDataRate = 0,
           audioCodecId = 0, videoCodecId = 0;
};

// The sound format byte of the first audio tag, and for AAC the configuration that its sequence
// header carries (the flags of AAC tags always say 44 kHz stereo).
void ReadAudioTag(std::FILE* file, uint8_t flags, uint32_t dataSize, FlvScan& scan) {
    // Flags 0xAF give format 10 (AAC), rate 3, 16-bit samples and type 1 (stereo).
    scan.soundFormat = flags >> 4;
    scan.soundRate = (flags >> 2) & 3;
    const int sampleSize = (flags >> 1) & 1;
    scan.soundType = flags & 1;
    DebugLog(kProbeLog, "fmt.%d,rate.%d,smpsz.%d,typ.%d", scan.soundFormat, scan.soundRate, sampleSize,
             scan.soundType);
    scan.audioSeen = true;
    // The flags byte was already read, so at most dataSize - 1 bytes remain; the read starts right
    // after it.
    if (scan.soundFormat != kSoundFormatAac || dataSize < 3) return;
    std::array<uint8_t, 16> head{};
    const std::size_t want = std::min<std::size_t>(head.size(), dataSize - 1);
    const std::size_t got = ReadHere(file, std::span<uint8_t>(head.data(), want));
    constexpr uint8_t kAacSequenceHeader = 0;
    // head[0] is the AAC packet type, and the configuration follows it.
    if (got < 3 || head[0] != kAacSequenceHeader) return;
    AacAudioConfig config;
    if (ReadAudioSpecificConfig(std::span<const uint8_t>(head.data() + 1, got - 1), &config)) scan.aacConfig = config;
}

// Codec and picture size from the first video tag: the Sorenson H.263 picture header, or the
// sequence parameter set of an H.264 configuration record.
void ReadVideoTag(std::FILE* file, uint8_t flags, FlvScan& scan) {
    scan.videoCodec = flags & 7;
    scan.videoSeen = true;
    std::array<uint8_t, 11> d{};
    // The 11 bytes after the flags byte; a tag too short to give them leaves only the codec set.
    if (ReadHere(file, d) < d.size()) return;
    if (scan.videoCodec == kCodecAvc) {
        if (d[0] != 0 || (d[8] & 0x1F) == 0) return;  // not the configuration record
        const uint32_t n = d[9] + 256u * d[10];
        if (n > kMaxParameterSetBytes) return;
        std::vector<uint8_t> bytes(n);
        if (ReadHere(file, bytes) < n) return;
        // The bytes right after the 11 go to the parameter set parser; width and height stay 0
        // when it gives nothing.
        if (const auto size = ReadAvcPictureSize(bytes)) {
            scan.width = size->width;
            scan.height = size->height;
        }
    } else if (scan.videoCodec == kCodecSorenson) {
        const auto at16 = [&d](int i) { return ReadBigEndian(&d[static_cast<std::size_t>(i)], 2); };
        const auto at24 = [&d](int i) { return ReadBigEndian(&d[static_cast<std::size_t>(i)], 3); };
        constexpr int kFixedSizes[5][2] = {{352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}};
        // A three-bit size code: 0 gives a one-byte width and height, 1 gives two-byte ones, 2 to
        // 6 give a fixed size (3 gives 176 x 144) and 7 gives none.
        const uint32_t code = (at16(3) >> 7) & 7;
        if (code == 0) {
            scan.width = static_cast<int>((at16(4) >> 7) & 0xFF);
            scan.height = static_cast<int>((at16(5) >> 7) & 0xFF);
        } else if (code == 1) {
            scan.width = static_cast<int>((at24(4) >> 7) & 0xFFFF);
            scan.height = static_cast<int>((at24(6) >> 7) & 0xFFFF);
        } else if (code <= 6) {
            scan.width = kFixedSizes[code - 2][0];
            scan.height = kFixedSizes[code - 2][1];
        } else {
            scan.width = scan.height = 0;
        }
    }
}

// The onMetaData tag, read whole from its first data byte; the store lives only for this tag.
void ReadScriptTag(std::FILE* file, int64_t dataStart, uint32_t dataSize, FlvScan& scan) {
    scan.metaSeen = true;
    // Reads dataSize bytes from the tag's first data byte; the store's values are read between
    // Begin and End.
    const BlockBytes data = ReadBlockBytes(file, dataStart, dataSize);
    AmfStore store;
    store.Begin(data);
    store.ReadValue();  // the script data name (onMetaData), not compared
    store.ReadValue();  // its array, whose members are stored
    scan.frameRate = store.Number("framerate");
    scan.metaWidth = store.Number("width");
    scan.metaHeight = store.Number("height");
    scan.duration = store.Number("duration");
    scan.audioDataRate = store.Number("audiodatarate");
    if (scan.audioDataRate > 1000) scan.audioDataRate /= 1000;  // some writers give bit/s
    scan.videoDataRate = store.Number("videodatarate");
    scan.audioCodecId = store.Number("audiocodecid");
    scan.videoCodecId = store.Number("videocodecid");
    // Measured by the bytes returned, not by dataSize.
    scan.mediaDataBegin = dataStart + static_cast<int64_t>(data.size());
    store.End();
    // Only a positive duration counts, and only that lets WalkTags stop early.
    if (scan.duration > 0) {
        DebugLog(kProbeLog, "rDurationOnMeta:%d", TruncSaturated(scan.duration));
        scan.durationFound = true;
    }
}

// Walks the tags from the current position. Only 16 bytes are read per tag unless it is the
// first of its type; without a metadata duration the walk goes to the end for the last timestamp.
void WalkTags(std::FILE* file, int64_t fileLength, FlvScan& scan) {
    for (int count = 0;; ++count) {
        // Without a metadata duration the walk goes on past the limit to find the last timestamp.
        if (count > kTagLimit && scan.durationFound) {
            DebugLog(kProbeLog, "Break #1: %d <= %d || %d", count, kTagLimit, scan.durationFound ? 1 : 0);
            break;
        }
        if (scan.videoSeen && scan.audioSeen && scan.durationFound) {
            DebugLog(kProbeLog, "Break #2: %d,%d,%d,%u", scan.videoSeen ? 1 : 0, scan.audioSeen ? 1 : 0,
                     scan.metaSeen ? 1 : 0, scan.largestTimestamp);
            break;
        }
        // Previous tag size, tag header and the first data byte.
        std::array<uint8_t, 16> h{};
        // Byte 4 is the type, bytes 5 to 7 the data size and 8 to 10 the timestamp in
        // milliseconds; byte 15 is the first data byte, which holds the flags of audio and video
        // tags.
        if (ReadHere(file, h) < h.size()) break;
        const int64_t afterHeader = FileTell64(file);
        if (afterHeader < 0) break;
        const uint8_t type = h[4];
        const uint32_t dataSize = ReadBigEndian(&h[5], 3);
        const uint32_t timestamp = ReadBigEndian(&h[8], 3);  // the extension byte is not used
        // afterHeader is one past the first data byte, so tagEnd is where the data ends and the
        // next previous tag size begins: data at 28 with size 100 gives 29 + 100 - 1 = 128.
        const int64_t tagEnd = afterHeader + static_cast<int64_t>(dataSize) - 1;
        if (timestamp > scan.largestTimestamp) scan.largestTimestamp = timestamp;

        if (type == kTagAudio && !scan.audioSeen) {
            ReadAudioTag(file, h[15], dataSize, scan);
        } else if (type == kTagVideo && !scan.videoSeen) {
            ReadVideoTag(file, h[15], scan);
        } else if (type == kTagScript && !scan.metaSeen) {
            ReadScriptTag(file, afterHeader - 1, dataSize, scan);
        }
        // The helpers leave the position anywhere, and the seek puts it at the next tag. Reaching
        // the file length or a failed seek ends the walk.
        if (tagEnd >= fileLength || !FileSeek64(file, tagEnd)) break;
    }
}

}  // namespace

// Empty for formats not listed, including -1 when no audio tag was seen.
std::string_view FlvSoundFormatName(int format) {
    switch (format) {
        case 0: return "uncompressed";
        case 1: return "ADPCM";
        case 2: return "mp3";
        case 5: return "Nellymoser 8kHz mono";
        case 6: return "Nellymoser";
        case 7: return "G.711A-law logarithmic PCM";
        case 8: return "G.711 mu-law logarithmic PCM";
        case 10: return "AAC";
        case 14: return "mp3 8kHz";
        case 15: return "Device-specific sound";
        default: return "";
    }
}

// Empty for ids not listed, including -1 when no video tag was seen.
std::string_view FlvVideoCodecName(int codecId) {
    switch (codecId) {
        case 2: return "Sorenson H.263";
        case 3: return "Screen video";
        case 4: return "On2 VP6";
        case 5: return "On2 VP6 with alpha channel";
        case 6: return "Screen video version 2";
        case 7: return "Sorenson H.264";
        default: return "";
    }
}

int RunFlv(std::FILE* file, MediaProbeResult* result) {
    if (!file || !result) return -1;
    PositionGuard guard(file);
    std::array<uint8_t, 9> header{};
    // The first 5 bytes are the signature, version and flags.
    if (ReadAt(file, result->iTagLength, std::span<uint8_t>(header.data(), 5)) < 5) return -2;
    if (std::memcmp(header.data(), "FLV", 3) != 0) return 0;

    FlvScan scan;
    scan.mediaDataBegin = result->iTagLength;
    // A file cut inside the header, or one whose header size cannot be skipped, still returns 1
    // but fills nothing.
    if (ReadHere(file, std::span<uint8_t>(header.data() + 5, 4)) < 4) return 1;
    const uint32_t headerSize = ReadBigEndian(&header[5], 4);
    // The header size says where the first previous tag size begins; at 9 or less, the position
    // right after the header is used as it is.
    if (headerSize > 9 && !FileSeek64(file, static_cast<int64_t>(result->iTagLength) + headerSize)) return 1;

    int64_t fileLength = FileLength64(file);
    if (fileLength < 0) fileLength = std::numeric_limits<int64_t>::max();  // unknown: reads decide
    WalkTags(file, fileLength, scan);

    // The low 32 bits of the media begin, which stays at iTagLength when there is no metadata tag.
    result->iDataBegin = static_cast<int32_t>(static_cast<uint32_t>(scan.mediaDataBegin));
    DebugLog(kProbeLog, "dur:%u,x:%d,y:%d", scan.largestTimestamp, scan.width, scan.height);

    auto audio = std::make_unique<MediaStreamInfo>();
    auto video = std::make_unique<MediaStreamInfo>();
    if (scan.audioSeen) {
        // Sound type 0 gives 1 channel and 1 gives 2.
        audio->i_val2 = scan.soundType + 1;
        audio->i_val0 = kSoundRates[scan.soundRate];
        // The AAC configuration's rate and channels replace the flag values when they are
        // positive.
        if (scan.soundFormat == kSoundFormatAac && scan.aacConfig) {
            if (scan.aacConfig->sampleRate > 0) audio->i_val0 = scan.aacConfig->sampleRate;
            if (scan.aacConfig->channels > 0) audio->i_val2 = scan.aacConfig->channels;
        }
        audio->SetCodec(FlvSoundFormatName(scan.soundFormat));
        if (scan.audioDataRate > 0) audio->i_val1 = TruncSaturated(scan.audioDataRate);
    }
    // Sizes decoded from the video tag come first; metadata sizes fill only a value that is still
    // 0 or less.
    if (scan.width > 0) video->i_val0 = scan.width;
    if (scan.height > 0) video->i_val1 = scan.height;
    video->SetCodec(FlvVideoCodecName(scan.videoCodec));
    video->i_val2 = TruncSaturated(scan.videoDataRate);

    // The metadata duration in whole seconds, else the largest timestamp: 125400 ms gives 125.
    result->iDuration = scan.duration > 0 ? TruncSaturated(scan.duration)
                                          : static_cast<int32_t>(scan.largestTimestamp / 1000);
    if (result->iDuration != 0) {
        // Kilo is 1024 here: 1,310,720 bytes over 10 seconds give 10,485,760 bits, and / 10 / 1024
        // = 1024.
        const int64_t bits = (result->llFileLength - result->iTagLength) * 8;
        const int64_t kbps = bits / result->iDuration / 1024;
        result->iBitrate = TruncSaturated(static_cast<double>(kbps));
    }
    if (video->i_val0 <= 0 && scan.metaWidth > 0) video->i_val0 = TruncSaturated(scan.metaWidth);
    if (video->i_val1 <= 0 && scan.metaHeight > 0) video->i_val1 = TruncSaturated(scan.metaHeight);
    // A codec id of 0 in the metadata is never used.
    if (scan.audioCodecId > 0 && audio->s_cdc[0] == 0)
        audio->SetCodec(FlvSoundFormatName(TruncSaturated(scan.audioCodecId)));
    if (scan.videoCodecId > 0 && video->s_cdc[0] == 0)
        video->SetCodec(FlvVideoCodecName(TruncSaturated(scan.videoCodecId)));
    // Only the metadata gives a frame rate, so it is 0 without a script tag.
    result->dFrameRate = scan.frameRate;

    result->pAudio = std::move(audio);
    result->pVideo = std::move(video);
    return 1;
}
