// MPEG audio frame headers (MPEG-1, 2, 2.5; Layers I-III): the 32-bit header split into its
// fields, the ISO tables behind them, frame lengths and the standard bit rates.
#pragma once

#include <cstdint>
#include <span>

// The header's fields as they lie in the four bytes, before any table is applied.
struct MpegHeaderFields {
    bool sync = false;      // all 11 sync bits set
    int versionIndex = 0;   // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    int layerIndex = 0;     // 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I
    int protection = 0;     // 1: no CRC follows
    int bitRateIndex = 0;   // 0 free format, 15 invalid
    int sampleRateIndex = 0;  // 3 invalid
    int padding = 0;
    int privateBit = 0;
    int channelMode = 0;    // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int modeExtension = 0;
    int copyright = 0;
    int originalCopy = 0;
    int emphasis = 0;
};

MpegHeaderFields SplitMpegHeader(std::span<const uint8_t, 4> header);

// Version in tenths (10, 20, 25), or 0 for the reserved index.
int MpegVersionTenths(int versionIndex);
// Layer 1..3, or 0 for the reserved index.
int MpegLayer(int layerIndex);
// Bit rate in bit/s; -1 for free format (index 0); 0 when invalid (index 15, reserved version or
// layer).
int MpegBitRate(int versionTenths, int layer, int bitRateIndex);
// Sample rate in Hz; 0 when invalid.
int MpegSampleRate(int versionTenths, int sampleRateIndex);
// Samples that one frame carries: 384 for Layer I, 1152 for Layer II and MPEG-1 Layer III, 576
// for MPEG-2/2.5 Layer III; 0 when version or layer is invalid.
int MpegSamplesPerFrame(int versionTenths, int layer);
// Frame length in bytes including the header; -1 for free format (bitRate < 0); 0 when it
// cannot be computed.
int MpegFrameLength(int versionTenths, int layer, int bitRate, int sampleRate, int padding);
// MPEG-1 Layer II forbids some bit rate / channel mode pairs; true when this pair is allowed.
// The low sample rate extension (MPEG-2/2.5) allows every rate in every mode.
bool MpegLayer2RateAllowed(int versionTenths, int bitRate, int channelMode);

// "stereo", "joint stereo", "dual channel", "mono".
const char* MpegChannelModeName(int channelMode);

// The standard rate nearest to a bit rate in bit/s (a value exactly between two goes up); values
// above 320000 come back rounded to whole thousands; 0 or less gives 0.
int NearestStandardBitRate(double bitRate);

// A frame header that decodes by itself: version, layer and sample rate of the stream it opens.
struct MpegFrameShape {
    int versionTenths = 0;
    int layer = 0;
    int sampleRate = 0;
    int bitRate = 0;      // bit/s, -1 free format
    int frameLength = 0;  // bytes, -1 free format
    int channelMode = 0;
    bool SameStream(const MpegFrameShape& other) const {
        return versionTenths == other.versionTenths && layer == other.layer && sampleRate == other.sampleRate;
    }
};

// Whether a Layer II rate must be allowed in its channel mode. A bare file is checked, as the
// rule keeps chance byte pairs in other data from passing as audio; a container that declares
// the stream MPEG audio leaves no such doubt, and muxers do write mono Layer II above 192 kbit/s.
enum class MpegLayer2Rule { kChecked, kDeclaredByContainer };

// True when the four bytes are a valid header (sync, known version and layer, a usable bit rate
// or free format, a valid sample rate, a Layer II rate allowed in its mode unless the container
// declared the stream, a positive frame length); fills `shape`.
bool DecodeMpegFrameShape(std::span<const uint8_t, 4> header, MpegFrameShape& shape,
                          MpegLayer2Rule rule = MpegLayer2Rule::kChecked);
