// The MPEG-1/MPEG-2 video sequence header: picture size, frame rate and bit rate, shared by the
// program stream and transport stream readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct SequenceHeader {
    int width = 0;
    int height = 0;
    int frameRateCode = 0;
    uint32_t bitRateField = 0;  // in units of 400 bit/s; all ones for a variable rate
    bool mpeg2 = false;         // an extension start code follows the header
};

// The sequence header whose start code 00 00 01 B3 begins at `s`. Bytes past the end read as
// zero.
SequenceHeader DecodeSequenceHeader(std::span<const uint8_t> bytes, std::size_t s);

// Frames per second for a 4-bit frame rate code; 0 for the codes without a rate.
double MpegVideoFrameRate(int frameRateCode);
