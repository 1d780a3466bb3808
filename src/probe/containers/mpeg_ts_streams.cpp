#include "probe/containers/mpeg_ts_streams.h"

#include <array>
#include <cstdio>

#include "probe/streams/aac_transport.h"
#include "probe/streams/ac3_header.h"
#include "probe/streams/avc_sps.h"
#include "probe/streams/dts_header.h"
#include "probe/streams/dts_substream.h"
#include "probe/streams/eac3_header.h"
#include "probe/streams/hevc_sps.h"
#include "probe/streams/mpeg_audio_header.h"
#include "probe/containers/mpeg_ps_packets.h"
#include "probe/streams/mpeg4_visual.h"
#include "probe/streams/mpeg_video_sequence.h"
#include "probe/streams/mpegh_config.h"
#include "probe/streams/nal_unit.h"

namespace {

// Descriptor tags of DVB streams of private data (stream type 6).
constexpr uint8_t kAc3DescriptorTag = 0x6A;
constexpr uint8_t kEac3DescriptorTag = 0x7A;
constexpr uint8_t kDtsDescriptorTag = 0x7B;

constexpr int kAvcSpsType = 7;
constexpr int kHevcSpsType = 33;

// A frame rate outside this range comes from a broken or hostile parameter set.
constexpr double kMaxFrameRate = 1000;

// Blu-ray LPCM: a 4-byte header before the samples of each packet.
constexpr std::array<int, 16> kLpcmChannels = {0, 1, 0, 2, 3, 3, 4, 4, 5, 6, 7, 8, 0, 0, 0, 0};
constexpr std::array<int, 16> kLpcmRates = {0, 48000, 0, 0, 96000, 192000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<int, 4> kLpcmBits = {0, 16, 20, 24};

// The extension descriptor of DVB, and the extension tag under which it carries Opus's channel
// configuration.
constexpr uint8_t kExtensionDescriptorTag = 0x7F;
constexpr uint8_t kOpusExtensionTag = 0x80;
constexpr int kOpusRate = 48000;

TsCodec ClassifyPrivateData(std::span<const uint8_t> descriptors) {
    if (FindDescriptor(descriptors, kAc3DescriptorTag) || HasRegistration(descriptors, "AC-3")) return TsCodec::kAc3;
    if (FindDescriptor(descriptors, kEac3DescriptorTag) || HasRegistration(descriptors, "EAC3")) return TsCodec::kEac3;
    if (FindDescriptor(descriptors, kDtsDescriptorTag) || HasRegistration(descriptors, "DTS1") ||
        HasRegistration(descriptors, "DTS2") || HasRegistration(descriptors, "DTS3"))
        return TsCodec::kDts;
    if (HasRegistration(descriptors, "HEVC")) return TsCodec::kHevc;
    if (HasRegistration(descriptors, "Opus")) return TsCodec::kOpus;
    // Any other descriptor names something this reader does not know (subtitles, teletext).
    return descriptors.empty() ? TsCodec::kPrivateAudio : TsCodec::kUnknown;
}

double SaneFrameRate(double rate) { return rate > 0 && rate <= kMaxFrameRate ? rate : 0; }

std::optional<TsStreamFacts> DescribeMpegVideo(std::span<const uint8_t> data) {
    const auto at = FindStartCode(data, 0, kSequenceHeaderCode, 8);
    if (!at) return std::nullopt;
    const SequenceHeader header = DecodeSequenceHeader(data, *at);
    TsStreamFacts facts;
    facts.codec = header.mpeg2 ? "MPEG-2" : "MPEG-1";
    facts.width = header.width;
    facts.height = header.height;
    facts.frameRate = MpegVideoFrameRate(header.frameRateCode);
    return facts;
}

// The picture size and frame rate of the first parameter set of `type` that reads.
std::optional<TsStreamFacts> DescribeParameterSet(std::span<const uint8_t> data, NalSyntax syntax, int type,
                                                  const char* codec,
                                                  std::optional<SequenceFacts> (*read)(std::span<const uint8_t>)) {
    for (auto at = FindNalUnit(data, 0, syntax, type); at; at = FindNalUnit(data, *at, syntax, type)) {
        if (const auto sps = read(NalUnitAt(data, *at))) {
            TsStreamFacts facts;
            facts.codec = codec;
            facts.width = sps->width;
            facts.height = sps->height;
            facts.frameRate = SaneFrameRate(sps->frameRate);
            return facts;
        }
    }
    return std::nullopt;
}

TsStreamFacts AudioFacts(const char* codec, int sampleRate, int kbps, int channels) {
    TsStreamFacts facts;
    facts.codec = codec;
    facts.sampleRate = sampleRate;
    facts.kbps = kbps;
    facts.channels = channels;
    return facts;
}

// The first MPEG audio frame header that a header of the same stream follows at the frame's end
// (or that the data ends with); named as the program stream reader names it, V1.0L2 and the like.
// The stream type declared MPEG audio, so Layer II rates go unchecked against the mode.
std::optional<TsStreamFacts> DescribeMpegAudio(std::span<const uint8_t> data) {
    constexpr MpegLayer2Rule kRule = MpegLayer2Rule::kDeclaredByContainer;
    for (std::size_t i = 0; i + 4 <= data.size(); ++i) {
        if (data[i] != 0xFF) continue;
        MpegFrameShape shape;
        if (!DecodeMpegFrameShape(data.subspan(i).first<4>(), shape, kRule) || shape.frameLength <= 0) continue;
        const std::size_t next = i + static_cast<std::size_t>(shape.frameLength);
        MpegFrameShape following;
        if (next + 4 <= data.size() &&
            (!DecodeMpegFrameShape(data.subspan(next).first<4>(), following, kRule) || !shape.SameStream(following)))
            continue;
        if (next + 4 > data.size() && next != data.size()) continue;
        char name[40];
        std::snprintf(name, sizeof name, "V%d.%dL%d", shape.versionTenths / 10, shape.versionTenths % 10, shape.layer);
        const int channels = shape.channelMode == 3 ? 1 : 2;
        return AudioFacts(name, shape.sampleRate, shape.bitRate / 1000, channels);
    }
    return std::nullopt;
}

std::optional<TsStreamFacts> DescribeAac(std::span<const uint8_t> data, bool latm) {
    AacAudioConfig config;
    if (latm ? !FindLatmConfig(data, &config) : FindAdtsFrame(data, &config) < 0) return std::nullopt;
    return AudioFacts("AAC", config.sampleRate, 0, config.channels);
}

std::optional<TsStreamFacts> DescribeAc3(std::span<const uint8_t> data) {
    Ac3FrameInfo info;
    if (FindAc3Frame(data, &info) < 0) return std::nullopt;
    return AudioFacts("AC3", info.sampleRate, info.bitRateKbps, info.channels);
}

std::optional<TsStreamFacts> DescribeEac3(std::span<const uint8_t> data) {
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        Eac3FrameInfo info;
        if (data[i] == 0x0B && DecodeEac3Header(data.subspan(i), &info))
            return AudioFacts("EAC3", info.sampleRate, info.bitRateKbps, info.channels);
    }
    return std::nullopt;
}

// The first core frame header, or the first extension substream header of a stream without a
// core (DTS Express). A DTS-HD frame opens with its core, which the substream follows.
std::optional<TsStreamFacts> DescribeDts(std::span<const uint8_t> data) {
    for (std::size_t i = 0; i + 4 <= data.size(); ++i) {
        DtsFrameInfo info;
        if ((data[i] == 0x7F && DecodeDtsHeader(data.subspan(i), &info)) ||
            (data[i] == 0x64 && DecodeDtsSubstream(data.subspan(i), &info)))
            return AudioFacts("DTS", info.sampleRate, info.bitRateKbps, info.channels);
    }
    return std::nullopt;
}

std::optional<TsStreamFacts> DescribeMpeg4Video(std::span<const uint8_t> data) {
    const auto layer = FindMpeg4VideoObjectLayer(data);
    if (!layer) return std::nullopt;
    TsStreamFacts facts;
    facts.codec = "MPEG-4";
    facts.width = layer->width;
    facts.height = layer->height;
    facts.frameRate = SaneFrameRate(layer->frameRate);
    return facts;
}

// Opus is always decoded at 48 kHz; the channel configuration code of the descriptor gives the
// channels (0 and 0x80: two, as dual mono).
std::optional<TsStreamFacts> DescribeOpus(std::span<const uint8_t> descriptors) {
    for (std::size_t at = 0; at + 2 <= descriptors.size();) {
        const std::size_t length = descriptors[at + 1];
        if (at + 2 + length > descriptors.size()) break;
        if (descriptors[at] == kExtensionDescriptorTag && length >= 2 && descriptors[at + 2] == kOpusExtensionTag) {
            const uint8_t code = descriptors[at + 3];
            const int channels = (code & 0x7F) == 0 ? 2 : (code & 0x7F) <= 8 ? (code & 0x7F) : 0;
            if (code != 0xFF && channels > 0 && (code & 0x70) == 0) return AudioFacts("Opus", kOpusRate, 0, channels);
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<TsStreamFacts> DescribeMpegH(std::span<const uint8_t> data) {
    const auto config = FindMpeghConfig(data);
    if (!config) return std::nullopt;
    return AudioFacts("MPEG-H", config->sampleRate, 0, config->channels);
}

// The header at the start of each packet's data: data size (16 bits), channel assignment (4),
// sampling frequency (4), bits per sample (2), start flag and reserved bits (6).
std::optional<TsStreamFacts> DescribeLpcm(std::span<const uint8_t> data) {
    if (data.size() < 4) return std::nullopt;
    const int channels = kLpcmChannels[data[2] >> 4];
    const int rate = kLpcmRates[data[2] & 0x0F];
    const int bits = kLpcmBits[data[3] >> 6];
    if (channels == 0 || rate == 0 || bits == 0) return std::nullopt;
    // The samples are stored in pairs of channels, and 20-bit ones in 24 bits: that is the rate
    // the stream carries.
    const int storedChannels = (channels + 1) / 2 * 2;
    const int storedBits = bits == 16 ? 16 : 24;
    return AudioFacts("PCM", rate, rate / 1000 * storedChannels * storedBits, channels);
}

// Private data with no descriptor: ffmpeg's M2TS writer leaves AAC so. Only a frame header right
// at the start of the first packet's data counts.
std::optional<TsStreamFacts> DescribePrivateAudio(std::span<const uint8_t> data) {
    Ac3FrameInfo ac3;
    if (DecodeAc3Header(data, &ac3)) return AudioFacts("AC3", ac3.sampleRate, ac3.bitRateKbps, ac3.channels);
    Eac3FrameInfo eac3;
    if (DecodeEac3Header(data, &eac3)) return AudioFacts("EAC3", eac3.sampleRate, eac3.bitRateKbps, eac3.channels);
    DtsFrameInfo dts;
    if (DecodeDtsHeader(data, &dts)) return AudioFacts("DTS", dts.sampleRate, dts.bitRateKbps, dts.channels);
    AacAudioConfig aac;
    if (FindAdtsFrame(data, &aac) == 0) return AudioFacts("AAC", aac.sampleRate, 0, aac.channels);
    return std::nullopt;
}

}  // namespace

bool IsVideoCodec(TsCodec codec) {
    return codec == TsCodec::kMpegVideo || codec == TsCodec::kH264 || codec == TsCodec::kHevc ||
           codec == TsCodec::kMpeg4Video;
}

bool IsAudioCodec(TsCodec codec) { return codec != TsCodec::kUnknown && !IsVideoCodec(codec); }

TsCodec ClassifyStream(const TsElementaryStream& stream, bool bluray, std::span<const uint8_t> programDescriptors) {
    switch (stream.streamType) {
        case 0x01: case 0x02: return TsCodec::kMpegVideo;
        case 0x10: return TsCodec::kMpeg4Video;
        case 0x2D: return TsCodec::kMpegH;
        case 0x1B: return TsCodec::kH264;
        case 0x24: return TsCodec::kHevc;
        case 0x03: case 0x04: return TsCodec::kMpegAudio;
        case 0x0F: return TsCodec::kAacAdts;
        case 0x11: return TsCodec::kAacLatm;
        case 0x81: return TsCodec::kAc3;
        case 0x87: return TsCodec::kEac3;
        case 0x82: case 0x8A: return TsCodec::kDts;
        case 0x06: return ClassifyPrivateData(stream.descriptors);
        default: break;
    }
    // DTS-HD (0x86) turns up outside Blu-ray streams too; there the type may also mean SCTE-35
    // cues, which register "CUEI".
    if (!bluray && stream.streamType == 0x86 && !HasRegistration(stream.descriptors, "CUEI") &&
        !HasRegistration(programDescriptors, "CUEI"))
        return TsCodec::kDts;
    if (!bluray) return TsCodec::kUnknown;
    switch (stream.streamType) {
        case 0x80: return TsCodec::kLpcm;
        case 0x84: case 0xA1: return TsCodec::kEac3;
        case 0x85: case 0x86: case 0xA2: return TsCodec::kDts;  // DTS-HD streams open with a DTS core
        default: return TsCodec::kUnknown;
    }
}

namespace {

// Where the first 00 00 01 begins.
std::optional<std::size_t> FindStartCodePrefix(std::span<const uint8_t> data) {
    for (std::size_t i = 0; i + 3 <= data.size(); ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
    return std::nullopt;
}

}  // namespace

bool IsMediaStreamId(uint8_t streamId) { return streamId == 0xBD || (streamId >= 0xC0 && streamId <= 0xEF); }

TsCodec RecognizeStream(uint8_t streamId, std::span<const uint8_t> data) {
    // Video ids carry MPEG-1/2, H.264, HEVC or MPEG-4 Part 2; audio ids MPEG audio or AAC (ADTS or
    // LATM); private stream 1 the Dolby and DTS formats, or AAC where a muxer left it so.
    constexpr TsCodec kVideo[] = {TsCodec::kMpegVideo, TsCodec::kH264, TsCodec::kHevc, TsCodec::kMpeg4Video};
    // MPEG-4 Part 2 uses the code of an MPEG-2 sequence header for its groups of pictures; its
    // streams open with a visual object sequence (B0) or a video object (00 to 1F).
    constexpr TsCodec kMpeg4First[] = {TsCodec::kMpeg4Video, TsCodec::kMpegVideo, TsCodec::kH264, TsCodec::kHevc};
    constexpr TsCodec kAudio[] = {TsCodec::kMpegAudio, TsCodec::kAacAdts, TsCodec::kAacLatm};
    constexpr TsCodec kPrivate[] = {TsCodec::kPrivateAudio, TsCodec::kDts};
    std::span<const TsCodec> candidates;
    if (streamId >= 0xE0 && streamId <= 0xEF) {
        const auto first = FindStartCodePrefix(data);
        const bool mpeg4 = first && *first + 3 < data.size() && (data[*first + 3] == 0xB0 || data[*first + 3] <= 0x1F);
        candidates = mpeg4 ? std::span<const TsCodec>(kMpeg4First) : std::span<const TsCodec>(kVideo);
    }
    else if (streamId >= 0xC0 && streamId <= 0xDF)
        candidates = kAudio;
    else if (streamId == 0xBD)
        candidates = kPrivate;
    for (const TsCodec codec : candidates)
        if (DescribeStream(codec, data)) return codec;
    return TsCodec::kUnknown;
}

std::optional<TsStreamFacts> DescribeStream(TsCodec codec, std::span<const uint8_t> data,
                                            std::span<const uint8_t> descriptors) {
    switch (codec) {
        case TsCodec::kMpegVideo: return DescribeMpegVideo(data);
        case TsCodec::kH264: return DescribeParameterSet(data, NalSyntax::kAvc, kAvcSpsType, "H.264", ReadAvcSps);
        case TsCodec::kHevc: return DescribeParameterSet(data, NalSyntax::kHevc, kHevcSpsType, "H.265", ReadHevcSps);
        case TsCodec::kMpegAudio: return DescribeMpegAudio(data);
        case TsCodec::kAacAdts: return DescribeAac(data, false);
        case TsCodec::kAacLatm: return DescribeAac(data, true);
        case TsCodec::kAc3: return DescribeAc3(data);
        case TsCodec::kEac3: return DescribeEac3(data);
        case TsCodec::kDts: return DescribeDts(data);
        case TsCodec::kLpcm: return DescribeLpcm(data);
        case TsCodec::kPrivateAudio: return DescribePrivateAudio(data);
        case TsCodec::kMpeg4Video: return DescribeMpeg4Video(data);
        case TsCodec::kOpus: return DescribeOpus(descriptors);
        case TsCodec::kMpegH: return DescribeMpegH(data);
        case TsCodec::kUnknown: break;
    }
    return std::nullopt;
}

std::string CodecNameWithoutHeader(TsCodec codec, uint8_t streamType) {
    switch (codec) {
        case TsCodec::kMpegVideo: return streamType == 0x01 ? "MPEG-1" : "MPEG-2";
        case TsCodec::kH264: return "H.264";
        case TsCodec::kHevc: return "H.265";
        case TsCodec::kAacAdts: case TsCodec::kAacLatm: return "AAC";
        case TsCodec::kAc3: return "AC3";
        case TsCodec::kEac3: return "EAC3";
        case TsCodec::kDts: return "DTS";
        case TsCodec::kLpcm: return "PCM";
        case TsCodec::kMpeg4Video: return "MPEG-4";
        case TsCodec::kOpus: return "Opus";
        case TsCodec::kMpegH: return "MPEG-H";
        case TsCodec::kMpegAudio: case TsCodec::kPrivateAudio: case TsCodec::kUnknown: break;
    }
    return {};
}
