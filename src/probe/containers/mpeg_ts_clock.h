// The length of a transport stream from the clock references of its clock PID, taken in file
// order from the head and from a window at the end. Spliced captures and clock discontinuities
// make the clock jump; the length sums the spans where it runs steadily.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct ClockReference {
    uint64_t value = 0;  // 27 MHz
    int64_t offset = 0;  // of its packet, in the file
};

// Clock references in file order. A step back, or a step forward far beyond what the bytes
// between the two references hold at the stream's rate, is a discontinuity: the span across it
// is taken from the bytes and the rate (or left out when the rate is unknown). Steps across the
// 33-bit wrap are ordinary steps. `contiguous` is false between the head and the tail window,
// where bytes were not read: that one step is judged the same way. Nothing when no span
// remains.
class ClockTrack {
public:
    void add(const ClockReference& reference, bool contiguous = true);
    bool empty() const { return references_.empty(); }
    std::optional<double> Seconds() const;

private:
    std::vector<ClockReference> references_;
    std::vector<bool> contiguous_;  // per reference after the first: read with the one before it
};
