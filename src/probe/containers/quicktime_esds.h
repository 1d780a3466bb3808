// The AAC configuration carried in an MPEG-4 elementary stream descriptor ("esds"): the channel
// count and sample rate that MP4 and 3GP audio sample entries do not state reliably.
#pragma once

#include <cstdint>
#include <span>

struct AacAudioConfig {
    int channels = 0;    // 0 when the configuration does not say
    int sampleRate = 0;  // output rate (the SBR rate for HE-AAC); 0 when not given
};

// From an AudioSpecificConfig. False when the bytes end before the channel configuration.
bool ReadAudioSpecificConfig(std::span<const uint8_t> config, AacAudioConfig* out);

// From the payload of an "esds" atom (after its 8-byte header). False when the descriptor holds
// no AudioSpecificConfig of an AAC stream.
bool ReadEsdsAudioConfig(std::span<const uint8_t> esds, AacAudioConfig* out);
