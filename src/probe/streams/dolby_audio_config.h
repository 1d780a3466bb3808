// The decoder configuration boxes of Dolby audio in ISO media files: "dac3" (AC-3), "dec3"
// (E-AC-3) and "dmlp" (TrueHD). Their sample entries state a fixed 2 channels; these boxes hold
// the real layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct DolbyAudioConfig {
    int channels = 0;    // full-bandwidth channels plus LFE channels
    int sampleRate = 0;  // Hz; 0 when the box does not say
};

// From the payload of each box (after its 8-byte header). Nothing when the payload is too short
// or states a reserved rate.
std::optional<DolbyAudioConfig> ReadDac3(std::span<const uint8_t> payload);
// The first independent substream's channels, plus those its dependent substreams add.
std::optional<DolbyAudioConfig> ReadDec3(std::span<const uint8_t> payload);
// The 8-channel presentation when the stream has one, else the 6-channel presentation.
std::optional<DolbyAudioConfig> ReadDmlp(std::span<const uint8_t> payload);
