#include "probe/containers/mpeg_ts_clock.h"

#include "probe/containers/mpeg_ts_packets.h"

namespace {

// Clock references come at least every 100 ms; steps up to this long measure the stream's rate.
constexpr double kRateStepSeconds = 1.0;
// A step this many times longer than the bytes between its ends last at the stream's rate (and
// over a second) is a jump of the clock, not time passing.
constexpr double kJumpFactor = 10.0;

// Seconds of a forward step; nothing for a step back (more than half the range forward).
std::optional<double> StepSeconds(const ClockReference& from, const ClockReference& to) {
    const uint64_t ticks = (to.value % kPcrModulus + kPcrModulus - from.value % kPcrModulus) % kPcrModulus;
    if (ticks >= kPcrModulus / 2) return std::nullopt;
    return static_cast<double>(ticks) / kPcrHz;
}

}  // namespace

void ClockTrack::add(const ClockReference& reference, bool contiguous) {
    if (!references_.empty()) contiguous_.push_back(contiguous);
    references_.push_back(reference);
}

std::optional<double> ClockTrack::Seconds() const {
    // The rate over the short forward steps between references read one after the other.
    double rateBytes = 0, rateSeconds = 0;
    for (std::size_t i = 1; i < references_.size(); ++i) {
        const auto step = StepSeconds(references_[i - 1], references_[i]);
        const int64_t bytes = references_[i].offset - references_[i - 1].offset;
        if (contiguous_[i - 1] && step && *step > 0 && *step <= kRateStepSeconds && bytes > 0) {
            rateBytes += static_cast<double>(bytes);
            rateSeconds += *step;
        }
    }
    const double rate = rateSeconds > 0 ? rateBytes / rateSeconds : 0;  // bytes per second
    double total = 0;
    for (std::size_t i = 1; i < references_.size(); ++i) {
        const int64_t bytes = references_[i].offset - references_[i - 1].offset;
        if (bytes <= 0) continue;
        const double byRate = rate > 0 ? static_cast<double>(bytes) / rate : 0;
        const auto step = StepSeconds(references_[i - 1], references_[i]);
        if (!step) {
            total += byRate;
        } else if (rate > 0 && *step > kRateStepSeconds && *step > kJumpFactor * byRate) {
            total += byRate;
        } else {
            total += *step;
        }
    }
    if (!(total > 0)) return std::nullopt;
    return total;
}
