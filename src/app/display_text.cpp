#include "app/display_text.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at `i`, or 0 when the byte there starts none.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // at most U+10FFFF
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}


// Copies the text with bytes outside UTF-8 (when `utf8` asks for it) and control characters
// (when `controls` does) written as "\xNN"; a backslash is escaped too whenever anything is, so a
// typed "\xFF" stays apart.
std::string Escaped(std::string_view text, bool utf8, bool controls) {
    auto isControl = [&](std::size_t i) { return controls && static_cast<uint8_t>(text[i]) < 0x20; };
    auto sequenceAt = [&](std::size_t i) { return utf8 ? Utf8SequenceAt(text, i) : std::size_t{1}; };
    bool any = false;
    for (std::size_t i = 0; i < text.size() && !any;) {
        const std::size_t length = sequenceAt(i);
        any = length == 0 || isControl(i);
        i += length == 0 ? 1 : length;
    }
    if (!any) return std::string(text);
    static const char* kDigits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceAt(i);
        if (length > 0 && text[i] != '\\' && !isControl(i)) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        const auto b = static_cast<uint8_t>(text[i]);
        out += "\\x";
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
        ++i;
    }
    return out;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string VisibleNarrowText(std::string_view text) {
#if defined(_WIN32)
    return std::string(text);
#else
    return Escaped(text, true, false);
#endif
}

std::string VisibleName(std::string_view text) {
#if defined(_WIN32)
    // The ANSI code page decodes every byte; only the control characters need showing.
    return Escaped(text, false, true);
#else
    return Escaped(text, true, true);
#endif
}

std::string NarrowFromVisible(std::string_view shown) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x' && hex(shown[i + 2]) >= 0 &&
            hex(shown[i + 3]) >= 0) {
            out += static_cast<char>(hex(shown[i + 2]) * 16 + hex(shown[i + 3]));
            i += 3;
            continue;
        }
        out += shown[i];
    }
    return out;
}
