// DTS Coherent Acoustics core frame header (big-endian, 16-bit words).
#pragma once

#include <cstdint>
#include <span>

struct DtsFrameInfo {
    int sampleRate = 0;   // Hz
    int bitRateKbps = 0;  // the transmission rate; 0 for the open, variable and lossless codes
    int channels = 0;     // main channels plus the LFE channel
};

// Decodes the core frame header at the start of `bytes` (sync word 7F FE 80 01). False when the
// bytes are not one or its rate codes are invalid.
bool DecodeDtsHeader(std::span<const uint8_t> bytes, DtsFrameInfo* out);
