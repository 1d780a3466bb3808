/*
 * Implements the platform's path rules: case-folded ASCII comparison on Windows and exact bytes
 * elsewhere, with SamePath and PathIsWithin built on ComparePaths.
 */
#include "platform/paths.h"

#include <algorithm>

namespace {

// Only A to Z fold; every other byte, UTF-8 letters included, compares as it is.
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
    // When one path is a prefix of the other, the shorter sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
#else
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
#endif
}

bool SamePath(std::string_view a, std::string_view b) { return a.size() == b.size() && ComparePaths(a, b) == 0; }

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // A folder that already ends in the separator gets none added: "/media/" and "usb" give
    // "/media/usb".
    if (out.empty() || out.back() != kPathSeparator) out += kPathSeparator;
    out += name;
    return out;
}

bool PathIsWithin(std::string_view path, std::string_view folder) {
    // Trailing separators are trimmed, but a lone "/" is kept, so "/media/" holds what "/media"
    // holds and "/" holds every absolute path.
    while (folder.size() > 1 && std::string_view(kPathSeparators).find(folder.back()) != std::string_view::npos)
        folder.remove_suffix(1);
    if (folder.empty()) return false;
    if (path.size() < folder.size() || ComparePaths(path.substr(0, folder.size()), folder) != 0) return false;
    if (path.size() == folder.size()) return true;
    // The folder is a root ("/", "C:\") or the path goes on with a separator.
    const auto isSep = [](char c) { return std::string_view(kPathSeparators).find(c) != std::string_view::npos; };
    return isSep(folder.back()) || isSep(path[folder.size()]);
}

std::vector<std::string> PathComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find_first_of(kPathSeparators, start);
        if (end == std::string_view::npos) end = path.size();
        // Empty pieces between repeated separators are skipped: "//a///b/" gives "a" and "b".
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
