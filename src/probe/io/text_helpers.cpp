/*
 * Parses and prints GUID text, searches for byte patterns in a stream and for substrings in text,
 * trims blanks, and narrows UTF-16 names. Each function stands alone. Only FindBytes touches a
 * file: it reads through ReadBlockBytes and leaves the stream either at the match or where it was.
 */
#include "probe/io/text_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "probe/io/file_io.h"

namespace {

// Gives -1 for any character that is not a hexadecimal digit, which GuidFromText treats as a
// rejection.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char LowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

// Dashes must sit at 8, 13, 18 and 23, and the 32 digits between them fill raw[0..15] pairwise.
// The last pair starts at 34, so text[i + 1] never passes index 35.
bool GuidFromText(std::string_view text, uint8_t out[16]) {
    if (!out || text.size() != 36) return false;
    uint8_t raw[16];
    int k = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            ++i;
            continue;
        }
        const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Two digits make one byte, e.g. "0A" gives 0 * 16 + 10 = 10; lower- and upper-case digits
        // are both accepted.
        raw[k++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    // Text order is big-endian per group; the first three groups are stored least significant first.
    const uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) out[i] = raw[order[i]];
    return true;
}

// 36 characters plus the terminator fit in 40. The bytes go out in the same order the table in
// GuidFromText reads them in, so a parse followed by a print gives the text back in upper case.
std::string GuidToText(const uint8_t b[16]) {
    char text[40];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[3], b[2],
                  b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// A match starting anywhere in [start, start + window] fits whole in the window + n bytes read:
// with window 100 and n 4, 104 bytes are read. With fromStart the search covers the file from 0,
// but a miss still returns the stream to its old position.
int64_t FindBytes(std::FILE* file, const uint8_t* pattern, int n, bool fromStart, int64_t window) {
    if (!file || !pattern || n <= 0 || window < 0) return -2;
    const int64_t here = FileTell64(file);
    if (here < 0) return -2;
    const int64_t start = fromStart ? 0 : here;
    const BlockBytes buffer = ReadBlockBytes(file, start, static_cast<std::size_t>(window + n));
    const auto it = std::search(buffer.begin(), buffer.end(), pattern, pattern + n);
    if (it == buffer.end()) {
        FileSeek64(file, here);
        return -1;
    }
    const int64_t found = start + (it - buffer.begin());
    FileSeek64(file, found);
    return found;
}

// With fromEnd the scan runs from the last possible start down to 0, so it gives the last
// occurrence: "ab" in "abcab" is 0 forward and 3 from the end.
int FindText(std::string_view text, std::string_view needle, bool caseSensitive, bool fromEnd, std::size_t n) {
    if (n > 0 && n < text.size()) text = text.substr(0, n);
    if (needle.empty() || needle.size() > text.size()) return -1;
    auto eq = [caseSensitive](char a, char b) { return caseSensitive ? a == b : LowerAscii(a) == LowerAscii(b); };
    const std::size_t last = text.size() - needle.size();
    for (std::size_t k = 0; k <= last; ++k) {
        const std::size_t i = fromEnd ? last - k : k;
        if (std::equal(needle.begin(), needle.end(), text.begin() + static_cast<std::ptrdiff_t>(i), eq))
            return static_cast<int>(i);
    }
    return -1;
}

// Only the first occurrence changes. An empty oldText returns the copy unchanged, since find would
// otherwise match at 0.
std::string ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText) {
    std::string out(text);
    if (oldText.empty()) return out;
    const std::size_t at = out.find(oldText);
    if (at != std::string::npos) out.replace(at, oldText.size(), newText);
    return out;
}

// Only the space character counts, not tabs or newlines. The tail is erased before the head so
// `first` still indexes the same character.
void TrimSpaces(std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}

// The trimmed text is never longer than the input, so copying it back with its terminator stays
// inside the caller's buffer.
void TrimSpaces(char* text) {
    if (!text) return;
    std::string s = text;
    TrimSpaces(s);
    std::memcpy(text, s.c_str(), s.size() + 1);
}

// Every zero byte is dropped, not only the high halves. k + 1 < outSize keeps the last byte zero,
// so 'A',0,'B',0 into 2 bytes gives "A".
void NarrowWide(const uint8_t* bytes, std::size_t n, char* out, std::size_t outSize) {
    if (!out || outSize == 0) return;
    std::memset(out, 0, outSize);
    if (!bytes) return;
    std::size_t k = 0;
    for (std::size_t i = 0; i < n && k + 1 < outSize; ++i)
        if (bytes[i] != 0) out[k++] = static_cast<char>(bytes[i]);
}

// A null buffer is ignored.
void ReverseBytes(uint8_t* bytes, std::size_t n) {
    if (bytes) std::reverse(bytes, bytes + n);
}
