// The tags a VBR encoder leaves in an MPEG audio stream's first frame: Fraunhofer's VBRI, the
// Xing/Info header and the LAME tag inside it.
#pragma once

#include <cstdint>
#include <span>

#include "probe/containers/mpeg_audio_info.h"

// Offset of a Xing/Info tag within the frame (from its header): after the side information.
int XingTagOffset(int versionTenths, int channelMode);

// The true average bit rate of a stream of `frames` frames in `bytes` bytes, in bit/s; 0 when a
// count is 0; large values are held at INT32_MAX.
int AverageBitRate(uint32_t bytes, uint32_t frames, int samplesPerFrame, int sampleRate);

// The LAME encoder version as a number read from its five characters ("3.90." is 3.9, "3.98r"
// 3.98, "3.100" 3.1); 0 when they do not begin with a number.
double LameVersion(std::span<const uint8_t> fiveChars);

// Reads a VBRI or Xing/Info (+LAME) tag from the frame's first bytes into `info`, whose header
// fields are already decoded. No tag: the stream is taken as constant bit rate.
void ReadVbrTags(std::span<const uint8_t, kMpegHeaderBuffer> frame, MpegAudioInfo& info);
