// E-AC-3 (Enhanced AC-3, ATSC A/52 annex E) sync frame header.
#pragma once

#include <cstdint>
#include <span>

struct Eac3FrameInfo {
    int sampleRate = 0;  // Hz
    int bitRateKbps = 0;  // of this frame's size and duration
    int channels = 0;     // full-bandwidth channels plus the LFE channel
};

// Decodes the frame header at the start of `bytes` (sync word 0x0B77, bsid 11 to 16). False for
// anything else, AC-3 frames included.
bool DecodeEac3Header(std::span<const uint8_t> bytes, Eac3FrameInfo* out);
