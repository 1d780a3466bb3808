#include "store/fixed_field.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

std::size_t WholeCharLength(std::string_view text, std::size_t room) {
    if (text.size() <= room) return text.size();
#if defined(_WIN32)
    // Double-byte code pages: walk from the start, as a trail byte can look like a lead byte.
    std::size_t at = 0;
    while (at < room) {
        const std::size_t width = IsDBCSLeadByte(static_cast<BYTE>(text[at])) ? 2 : 1;
        if (at + width > room) break;
        at += width;
    }
    return at;
#else
    // The first byte left out must start a character; step back over at most three UTF-8
    // continuation bytes (a longer run is not UTF-8, and is cut where it stands).
    std::size_t cut = room;
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) return room;
    return cut;
#endif
}

void CopyIntoField(char* field, std::size_t fieldSize, std::string_view text) {
    if (fieldSize == 0) return;
    std::memset(field, 0, fieldSize);
    const std::size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    std::memcpy(field, text.data(), WholeCharLength(text, fieldSize - 1));
}

void CopyIntoField(char* field, std::size_t fieldSize, const char* text) {
    if (!text) {
        if (fieldSize) std::memset(field, 0, fieldSize);
        return;
    }
    CopyIntoField(field, fieldSize, std::string_view(text));
}
