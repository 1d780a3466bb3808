// AC-3 (ATSC A/52) sync frame header: sample rate, bit rate and channel count of one frame.
#pragma once

#include <cstdint>
#include <span>

struct Ac3FrameInfo {
    int sampleRate = 0;  // Hz
    int bitRateKbps = 0;
    int channels = 0;    // full-bandwidth channels plus the LFE channel
};

// Decodes the sync frame header at the start of `bytes` (sync word 0x0B77, syncinfo, the start of
// the bit stream information). False when the bytes are not a valid AC-3 frame header.
bool DecodeAc3Header(std::span<const uint8_t> bytes, Ac3FrameInfo* out);

// Full-bandwidth channels of an audio coding mode (acmod 0..7; 1+1 dual mono counts as two), as
// AC-3 and E-AC-3 define it; 0 outside the range.
int Ac3ModeChannels(int acmod);

// Offset of the first valid AC-3 frame header within `bytes`, or -1.
int FindAc3Frame(std::span<const uint8_t> bytes, Ac3FrameInfo* out);
