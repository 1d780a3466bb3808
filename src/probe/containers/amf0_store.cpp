/*
 * Decodes AMF0 bytes with a cursor over a borrowed span. It reads big-endian numbers and stores
 * every named number or text in flat lists, which lookups search by name. Value dispatches on the
 * type byte and recurses through Properties for objects and arrays, so the members of nested
 * objects land in the same flat store. Reads past the usable input give zeros rather than failing,
 * and that ends any open object loop. Begin must come before reading; End clears everything.
 */
#include "probe/containers/amf0_store.h"

#include <bit>

#include "platform/paths.h"

namespace {

enum AmfType : uint8_t {
    kAmfNumber = 0,
    kAmfBoolean = 1,
    kAmfString = 2,
    kAmfObject = 3,
    kAmfEcmaArray = 8,
    kAmfObjectEnd = 9,
    kAmfStrictArray = 10,
    kAmfDate = 11,
    kAmfLongString13 = 13,
    kAmfLongString15 = 15,
    kAmfTypedObject = 16,
};

}  // namespace

void AmfStore::Begin(std::span<const uint8_t> input) {
    // Clears the slots left from an earlier input, so lookups see only this one.
    End();
    input_ = input;
}

void AmfStore::End() {
    input_ = {};
    pos_ = 0;
    numbers_.clear();
    texts_.clear();
}

void AmfStore::ReadValue() { Value({}, 0); }

void AmfStore::ReadNamedValue() {
    const auto name = String(U16());
    if (name) Value(*name, 0);
}

double AmfStore::Number(std::string_view name) const {
    // The first match wins, so a later value under the same name never replaces an earlier one.
    for (const NumberSlot& s : numbers_)
        if (EqualsNoCase(s.name, name)) return s.value;
    return 0.0;
}

std::optional<std::string_view> AmfStore::Text(std::string_view name) const {
    for (const TextSlot& s : texts_)
        if (EqualsNoCase(s.name, name)) return std::string_view(s.value);
    return std::nullopt;
}

uint8_t AmfStore::Byte() { return CanRead() ? input_[pos_++] : 0; }

uint16_t AmfStore::U16() {
    const uint16_t high = Byte();
    // Big-endian: bytes 01 02 give 0x0102, which is 258.
    return static_cast<uint16_t>((high << 8) | Byte());
}

uint32_t AmfStore::U32() {
    const uint32_t high = U16();
    return (high << 16) | U16();
}

double AmfStore::Double() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
    // The eight bytes form the double's bit pattern, most significant byte first.
    return std::bit_cast<double>(bits);
}

std::optional<std::string> AmfStore::String(uint32_t n) {
    if (n == 0) return std::string();
    if (n > kMaxStringBytes) {
        // Too long to keep, but what follows it is still read: GStreamer pads its metadata with a
        // filler text of a few KB, with the frame rate and the stream rates after it.
        if (n < input_.size() - pos_) pos_ += n;
        return std::string();
    }
    if (pos_ + n >= input_.size()) return std::nullopt;
    std::string s(reinterpret_cast<const char*>(input_.data() + pos_), n);
    pos_ += n;
    return s;
}

void AmfStore::Value(std::string_view name, int depth) {
    const uint8_t type = Byte();
    const bool container = type == kAmfObject || type == kAmfEcmaArray || type == kAmfStrictArray ||
                           type == kAmfTypedObject;
    if (container && depth >= kMaxNesting) {
        // Metadata is never nested this deep; read no further rather than recurse without end.
        pos_ = input_.size();
        return;
    }
    switch (type) {
        case kAmfNumber:
            StoreNumber(name, type, Double());
            break;
        case kAmfBoolean:
            StoreNumber(name, type, Byte() != 0 ? 1.0 : 0.0);
            break;
        case kAmfString:
            if (const auto text = String(U16())) StoreText(name, *text);
            break;
        case kAmfObject:
            Properties(depth + 1);
            break;
        case kAmfEcmaArray:
            U32();  // the count is only a hint; the list ends with an empty name
            Properties(depth + 1);
            break;
        case kAmfStrictArray: {
            const uint32_t count = U32();
            // CanRead stops a huge stated count once the input runs out.
            for (uint32_t i = 0; i < count && CanRead(); ++i) Value({}, depth + 1);
            break;
        }
        case kAmfDate: {
            const double ms = Double();
            U16();  // time zone, unused
            StoreNumber(name, type, ms);
            break;
        }
        case kAmfLongString13:
        case kAmfLongString15:
            if (const auto text = String(U32())) StoreText(name, *text);
            break;
        case kAmfTypedObject:
            String(U16());  // class name
            Properties(depth + 1);
            break;
        // Types with no payload, such as null, consume only their type byte.
        default:
            break;  // no payload
    }
}

void AmfStore::Properties(int depth) {
    for (int i = 0; i < kMaxProperties; ++i) {
        const auto name = String(U16());
        if (!name) return;
        // Once the input runs out, U16 gives 0, which is an empty name, so the object ends here
        // too.
        if (name->empty()) {
            if (CanRead() && input_[pos_] == kAmfObjectEnd) ++pos_;
            return;
        }
        Value(*name, depth);
    }
}

void AmfStore::StoreNumber(std::string_view name, uint8_t type, double value) {
    // Unnamed values, such as array elements, are dropped; past kMaxSlots, values are still read
    // but no longer kept.
    if (name.empty() || numbers_.size() >= kMaxSlots) return;
    numbers_.push_back({std::string(name.substr(0, kMaxNameChars)), type, value});
}

void AmfStore::StoreText(std::string_view name, std::string_view value) {
    if (name.empty() || texts_.size() >= kMaxSlots) return;
    texts_.push_back({std::string(name.substr(0, kMaxNameChars)), std::string(value.substr(0, kMaxTextChars))});
}
