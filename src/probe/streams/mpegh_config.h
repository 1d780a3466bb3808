// MPEG-H 3D audio in its MPEG-H audio stream packets (MHAS): the sample rate and the loudspeaker
// layout of the stream's configuration packet.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct MpeghConfig {
    int sampleRate = 0;
    int channels = 0;  // 0 when the layout is not given as a standard index
};

// The first configuration packet found in a run of MHAS packets that starts at the start of
// `data`. Nothing when the packets do not parse or hold no configuration.
std::optional<MpeghConfig> FindMpeghConfig(std::span<const uint8_t> data);
