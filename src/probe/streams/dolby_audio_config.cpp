#include "probe/streams/dolby_audio_config.h"

#include <algorithm>
#include <array>
#include <bit>

#include "probe/io/bit_reader.h"
#include "probe/streams/ac3_header.h"

namespace {

constexpr std::array<int, 3> kAc3Rates = {48000, 44100, 32000};  // by fscod; 3 is reserved

// Dependent substreams' channel locations (chan_loc, bit 0 first): Lc/Rc, Lrs/Rrs, Cs, Ts,
// Lsd/Rsd, Lw/Rw, Lvh/Rvh, Cvh, LFE2. The pairs add two channels, the rest one.
constexpr uint32_t kChanLocPairs = 0b001110011;

// TrueHD presentation channel assignments, bit 0 first: L/R, C, LFE, Ls/Rs, Lvh/Rvh, Lc/Rc,
// Lrs/Rrs, Cs, Ts, Lsd/Rsd, Lw/Rw, Cvh, LFE2. The 6-channel assignment uses the first five.
constexpr uint32_t kTrueHdPairs = 0b0011001111001;

int Channels(uint32_t assignment, uint32_t pairs) {
    return std::popcount(assignment) + std::popcount(assignment & pairs);
}

// 48 or 44.1 kHz times a power of two; 0xF says none.
int TrueHdRate(uint32_t code) {
    if (code == 0xF || (code & 7) > 2) return 0;
    return ((code & 8) ? 44100 : 48000) << (code & 7);
}

}  // namespace

std::optional<DolbyAudioConfig> ReadDac3(std::span<const uint8_t> payload) {
    // fscod(2) bsid(5) bsmod(3) acmod(3) lfeon(1) bit_rate_code(5) reserved(5)
    BitReader r(payload.first(std::min<std::size_t>(payload.size(), 3)));
    const uint32_t fscod = r.bits(2);
    r.skip(8);
    const uint32_t acmod = r.bits(3);
    const uint32_t lfeon = r.bits(1);
    if (!r.good() || fscod == 3) return std::nullopt;
    return DolbyAudioConfig{Ac3ModeChannels(static_cast<int>(acmod)) + static_cast<int>(lfeon), kAc3Rates[fscod]};
}

std::optional<DolbyAudioConfig> ReadDec3(std::span<const uint8_t> payload) {
    // data_rate(13) num_ind_sub(3); per independent substream: fscod(2) bsid(5) reserved(1)
    // asvc(1) bsmod(3) acmod(3) lfeon(1) reserved(3) num_dep_sub(4), then chan_loc(9) when it has
    // dependent substreams, else a reserved bit. Only the first substream counts.
    BitReader r(payload);
    r.skip(16);
    const uint32_t fscod = r.bits(2);
    r.skip(10);
    const uint32_t acmod = r.bits(3);
    const uint32_t lfeon = r.bits(1);
    r.skip(3);
    const uint32_t dependents = r.bits(4);
    const uint32_t chanLoc = dependents > 0 ? r.bits(9) : 0;
    if (!r.good() || fscod == 3) return std::nullopt;
    const int channels = Ac3ModeChannels(static_cast<int>(acmod)) + static_cast<int>(lfeon) + Channels(chanLoc, kChanLocPairs);
    return DolbyAudioConfig{channels, kAc3Rates[fscod]};
}

std::optional<DolbyAudioConfig> ReadDmlp(std::span<const uint8_t> payload) {
    // format_info: sampling frequency(4), multichannel types and reserved(4), presentation
    // modifiers(4), 6-channel assignment(5), 8-channel modifier(2), 8-channel assignment(13).
    BitReader r(payload);
    const int rate = TrueHdRate(r.bits(4));
    r.skip(8);
    const uint32_t six = r.bits(5);
    r.skip(2);
    const uint32_t eight = r.bits(13);
    if (!r.good() || rate == 0) return std::nullopt;
    const int channels = Channels(eight != 0 ? eight : six, kTrueHdPairs);
    if (channels == 0) return std::nullopt;
    return DolbyAudioConfig{channels, rate};
}
