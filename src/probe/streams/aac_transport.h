// AAC in its two MPEG transport syntaxes: ADTS frame headers and LATM/LOAS frames, whose stream
// configuration holds an AudioSpecificConfig.
#pragma once

#include <cstdint>
#include <span>

#include "probe/containers/quicktime_esds.h"

// Decodes the ADTS header at the start of `bytes` (sync 0xFFF, layer 0, a valid rate index and a
// frame length that covers the header). `frameLength` may be null.
bool DecodeAdtsHeader(std::span<const uint8_t> bytes, AacAudioConfig* out, int* frameLength);

// Offset of the first ADTS header that the next frame's header follows (or that ends the bytes
// exactly), or -1.
int FindAdtsFrame(std::span<const uint8_t> bytes, AacAudioConfig* out);

// The configuration of the first LOAS frame (sync 0x2B7) that carries a stream mux configuration.
// False when there is none or its configuration is of a kind not read here.
bool FindLatmConfig(std::span<const uint8_t> bytes, AacAudioConfig* out);
