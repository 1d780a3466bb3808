// The elementary streams of a transport stream: which codec a PMT entry carries, and what the
// first bytes of its PES payloads say about it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "probe/containers/mpeg_ts_packets.h"

enum class TsCodec {
    kUnknown,
    kMpegVideo,  // MPEG-1 or MPEG-2: the sequence header tells
    kH264,
    kHevc,
    kMpegAudio,
    kAacAdts,
    kAacLatm,
    kAc3,
    kEac3,
    kDts,
    kLpcm,
    kPrivateAudio,  // private data without a descriptor: the payload's first frame tells
    kMpeg4Video,    // MPEG-4 Part 2 visual
    kOpus,
    kMpegH,         // MPEG-H 3D audio
};

bool IsVideoCodec(TsCodec codec);
bool IsAudioCodec(TsCodec codec);

// The codec of a PMT entry by its stream type and descriptors. `bluray` enables the stream types
// that only Blu-ray (BDAV) streams define, LPCM among them. The program's descriptors tell SCTE-35
// cue streams (registration "CUEI"), whose type 0x86 Blu-ray gives to DTS-HD.
TsCodec ClassifyStream(const TsElementaryStream& stream, bool bluray, std::span<const uint8_t> programDescriptors = {});

// True for the PES stream ids of audio, video and private stream 1, which a stream without
// program tables is looked at for.
bool IsMediaStreamId(uint8_t streamId);

// What a stream without program tables carries, from its PES stream id and the data of its first
// PES packets: the codec whose header is found there, or kUnknown.
TsCodec RecognizeStream(uint8_t streamId, std::span<const uint8_t> data);

// What a stream's first payload bytes tell. Audio: codec, sample rate, kbit/s, channels. Video:
// codec, picture size, frame rate.
struct TsStreamFacts {
    std::string codec;  // the name the row shows
    int sampleRate = 0;
    int kbps = 0;
    int channels = 0;
    int width = 0;
    int height = 0;
    double frameRate = 0;
};

// Describes the stream from the joined data of its first PES packets, which begins with the first
// packet's data. Nothing when its header is not found there.
std::optional<TsStreamFacts> DescribeStream(TsCodec codec, std::span<const uint8_t> data,
                                            std::span<const uint8_t> descriptors = {});

// The name a stream of a known codec gets when its first header was not found; empty for MPEG
// audio, whose name comes from its frame header.
std::string CodecNameWithoutHeader(TsCodec codec, uint8_t streamType);
