// A bit cursor over a byte buffer, most significant bit first, with the Exp-Golomb codes of H.264
// parameter sets. Reads past the end give 0 and clear good(), so a parser checks good() once after
// a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

    bool good() const { return good_; }
    std::size_t bitsLeft() const { return data_.size() * 8 - bit_; }

    // n bits (0..32) as an unsigned value.
    uint32_t bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | bit();
        return v;
    }
    bool flag() { return bit() != 0; }
    void skip(std::size_t n) {
        if (n > bitsLeft()) {
            bit_ = data_.size() * 8;
            good_ = false;
            return;
        }
        bit_ += n;
    }

    // ue(v): up to 31 leading zero bits; more is not a valid code and clears good().
    uint32_t ue() {
        int zeros = 0;
        while (good_ && bit() == 0) {
            if (++zeros > 31) {
                good_ = false;
                return 0;
            }
        }
        if (!good_) return 0;
        return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + bits(zeros));
    }
    // se(v): 1, -1, 2, -2 ... for the codes 1, 2, 3, 4 ...
    int64_t se() {
        const uint32_t k = ue();
        return (k & 1u) ? static_cast<int64_t>(k / 2 + 1) : -static_cast<int64_t>(k / 2);
    }

private:
    uint32_t bit() {
        if (bit_ >= data_.size() * 8) {
            good_ = false;
            return 0;
        }
        const uint32_t v = (data_[bit_ >> 3] >> (7 - (bit_ & 7))) & 1u;
        ++bit_;
        return v;
    }

    std::span<const uint8_t> data_;
    std::size_t bit_ = 0;
    bool good_ = true;
};
