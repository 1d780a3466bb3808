#include "platform/paths.h"

#include <algorithm>

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

int ComparePaths(std::string_view a, std::string_view b) {
#if defined(_WIN32)
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
#else
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
#endif
}

bool SamePath(std::string_view a, std::string_view b) { return a.size() == b.size() && ComparePaths(a, b) == 0; }

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != kPathSeparator) out += kPathSeparator;
    out += name;
    return out;
}

std::string OpenableFolder(std::string_view folder) {
#if defined(_WIN32)
    if (folder.size() == 2 && folder[1] == ':') return std::string(folder) + kPathSeparator;
#endif
    return folder.empty() ? std::string(1, kPathSeparator) : std::string(folder);
}
