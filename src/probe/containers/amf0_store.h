// AMF0 values of an FLV script tag (onMetaData), collected into a flat name/value store. Each
// probe owns its store, so probes may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class AmfStore {
public:
    static constexpr std::size_t kMaxSlots = 1024;       // per kind (numbers, texts)
    static constexpr std::size_t kMaxNameChars = 127;
    static constexpr std::size_t kMaxTextChars = 255;
    static constexpr uint32_t kMaxStringBytes = 2047;
    static constexpr int kMaxProperties = 20480;         // per object
    static constexpr int kMaxNesting = 64;               // objects and arrays inside each other

    // Takes the bytes to read (they must outlive the reading), position 0, all slots empty.
    void Begin(std::span<const uint8_t> input);
    // Reads one value at the read position; an unnamed value itself is not stored, but the
    // members of an object or array are, under their own names.
    void ReadValue();
    // Reads a 16-bit-length name and the value that follows, storing the value under it.
    void ReadNamedValue();
    // The first number stored under the name, ignoring case; 0 when there is none.
    double Number(std::string_view name) const;
    // The first text stored under the name, ignoring case.
    std::optional<std::string_view> Text(std::string_view name) const;
    // Empties all slots and forgets the input.
    void End();

    std::size_t position() const { return pos_; }

private:
    struct NumberSlot {
        std::string name;
        uint8_t type;
        double value;
    };
    struct TextSlot {
        std::string name;
        std::string value;
    };

    // The last byte of the input is never read; a read there gives 0 and does not move.
    bool CanRead() const { return pos_ + 1 < input_.size(); }
    uint8_t Byte();
    uint16_t U16();
    uint32_t U32();
    double Double();
    // n bytes of text: empty for n = 0 or n above kMaxStringBytes (a longer text is stepped over
    // when it lies within the input, else nothing is consumed); nothing when the text would reach
    // the end of the input.
    std::optional<std::string> String(uint32_t n);
    void Value(std::string_view name, int depth);
    void Properties(int depth);
    void StoreNumber(std::string_view name, uint8_t type, double value);
    void StoreText(std::string_view name, std::string_view value);

    std::span<const uint8_t> input_;
    std::size_t pos_ = 0;
    std::vector<NumberSlot> numbers_;
    std::vector<TextSlot> texts_;
};
