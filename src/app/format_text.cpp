/*
 * Turns the stored media numbers into the list's cell text and reads cell text back into numbers.
 * Most cell formatters return an empty string for zero or negative input, so an unknown value
 * shows as a blank cell. Fractional values go through Fixed, which formats with to_chars and pads
 * on the left to a width. The parsers read only a leading number, and ParseLeadingInteger
 * saturates at the int64 limits.
 */
#include "app/format_text.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/paths.h"

namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = kKiB * 1024;
constexpr int64_t kGiB = kMiB * 1024;
constexpr int64_t kTiB = kGiB * 1024;

// "%<width>.<precision>f" without the C locale: the program's locale may use a decimal comma.
std::string Fixed(double value, int precision, int width) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    // When to_chars fails the text is empty, because the buffer's start is then taken as its end.
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    // Example: Fixed(1.5, 1, 3) gives "1.5" and Fixed(2.0, 2, 5) gives " 2.00".
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string Int(int64_t value) { return std::to_string(value); }

// Rounds up for the positive values it is given here: CeilDiv(1536, 1024) is 2.
int64_t CeilDiv(int64_t value, int64_t divisor) { return value / divisor + (value % divisor != 0 ? 1 : 0); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string FormatSize(int64_t bytes) {
    if (bytes == 0) return {};
    // Terabytes are whole numbers on purpose: the division is done in integers first.
    if (bytes >= kTiB) return Fixed(static_cast<double>(bytes / kTiB), 1, 3) + "TB";
    if (bytes < 0) return Int(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(bytes)))) + " Bytes";
    if (bytes >= kGiB) return Fixed(static_cast<double>(bytes) / static_cast<double>(kGiB), 1, 3) + "GB";
    // Megabytes and kilobytes round up: 1536 bytes shows as "2KB" and 1,048,577 as "2MB".
    if (bytes >= kMiB) return Int(CeilDiv(bytes, kMiB)) + "MB";
    if (bytes >= kKiB) return Int(CeilDiv(bytes, kKiB)) + "KB";
    return Int(bytes) + " Bytes";
}

std::string FormatDuration(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buffer[48];
    // Hours are not wrapped at 24: 90061 seconds gives "25:01:01".
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

std::string FormatSampleRate(int32_t hz) {
    if (hz <= 0) return {};
    if (hz < 1000) return Int(hz) + "hz";
    // Rounds up: 44100 gives "45khz", while 999 gives "999hz".
    return Int(CeilDiv(hz, 1000)) + "khz";
}

std::string FormatAudioBitrate(int32_t kbps) { return kbps > 0 ? Int(kbps) + "kbps" : std::string(); }

std::string FormatPositive(int32_t value) { return value > 0 ? Int(value) : std::string(); }

std::string FormatDurationCell(int32_t seconds) { return seconds > 0 ? FormatDuration(seconds) : std::string(); }

std::string FormatFileBitrate(int32_t kbps) {
    if (kbps <= 0) return {};
    if (kbps < 1000) return Int(kbps) + "kbps";
    // Example: 1500 gives "1.5mbps" and 850 gives "850kbps".
    return Fixed(kbps / 1000.0, 1, 3) + "mbps";
}

// The value is taken as hundredths: 2997 gives "29.97".
std::string FormatFrameRate(int32_t rate100) { return rate100 > 0 ? Fixed(rate100 / 100.0, 2, 5) : std::string(); }

std::string FormatThousands(int64_t value) {
    const bool negative = value < 0;
    // Through unsigned so the most negative value has a magnitude too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative) out += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that starts a group of three counted from the right:
        // -1234567 gives "-1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

int64_t ParseDurationText(std::string_view text) {
    const std::size_t first = text.find(':');
    // Text without two colons reads as 0; each part is read by ParseLeadingInteger, so "01:02:03"
    // gives 3723.
    if (first == std::string_view::npos) return 0;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) return 0;
    const int64_t hours = ParseLeadingInteger(text.substr(0, first));
    const int64_t minutes = ParseLeadingInteger(text.substr(first + 1, second - first - 1));
    const int64_t seconds = ParseLeadingInteger(text.substr(second + 1));
    // Bounded so that a hand-made text cannot overflow the sum.
    constexpr int64_t kLimit = int64_t{1} << 40;
    if (hours > kLimit || hours < -kLimit || minutes > kLimit || minutes < -kLimit) return 0;
    return hours * 3600 + minutes * 60 + seconds;
}

std::string ShortenPath(std::string_view directory, std::string_view fileName) {
    std::string path(directory);
    path += kPathSeparator;
    path += fileName;
#if defined(_WIN32)
    std::size_t separators = 0;
    for (char c : path) separators += c == '\\';
    // Example: "C:\a\b\c\f.mkv" has four backslashes and becomes "C:/../c/f.mkv"; a path with two
    // or fewer keeps all its parts, with slashes.
    if (separators > 2) {
        // The folder the file is in: the text between the last two backslashes.
        const std::size_t last = path.rfind('\\');
        const std::size_t before = path.rfind('\\', last - 1);
        std::string out(1, path[0]);
        out += ":/../";
        out += path.substr(before + 1);
        for (char& c : out)
            if (c == '\\') c = '/';
        return out;
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
#else
    // Separators after the root one, the count that a drive path's backslashes correspond to.
    const std::size_t start = (!path.empty() && path[0] == '/') ? 1 : 0;
    std::size_t separators = 0;
    for (std::size_t i = start; i < path.size(); ++i) separators += path[i] == '/';
    // Example: "/home/u/v/f.mkv" has three separators after the root and becomes
    // "/home/../v/f.mkv".
    if (separators <= 2) return path;
    const std::size_t firstEnd = path.find('/', start);
    const std::size_t last = path.rfind('/');
    const std::size_t before = path.rfind('/', last - 1);
    std::string out = path.substr(0, firstEnd);
    out += "/..";
    out += path.substr(before);
    return out;
#endif
}

int64_t ParseLeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t magnitude = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Stops before magnitude * 10 + digit would pass the uint64 maximum; the result then
        // saturates.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            saturated = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        // Negative results floor at the int64 minimum, whose magnitude is one above the largest
        // positive value.
        if (saturated || magnitude > kMaxPositive + 1) return std::numeric_limits<int64_t>::min();
        return magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    }
    // A positive overflow saturates at the int64 maximum.
    if (saturated || magnitude > kMaxPositive) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

double ParseLeadingDouble(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // The sign is taken here so from_chars sees only digits and points, since it rejects a leading
    // plus.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Only plain decimal numbers: the cells never hold exponents, hex or "inf".
    std::size_t end = i;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    double value = 0.0;
    const char* begin = text.data() + i;
    const auto result = std::from_chars(begin, text.data() + end, value, std::chars_format::fixed);
    // No digits at all, as in "" or "-x", make from_chars fail and give 0.0; "12.5s" gives 12.5.
    if (result.ec != std::errc()) return 0.0;
    return negative ? -value : value;
}
