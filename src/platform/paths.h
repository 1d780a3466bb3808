// Path rules of the platform, decided in one place: the separator, and whether two paths name
// the same file (without case on Windows, exactly elsewhere).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
inline constexpr const char* kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
#endif

// True when the two paths name the same file by the platform's file-name rule.
bool SamePath(std::string_view a, std::string_view b);

// Three-way compare by the same rule (for sorting and lookups).
int ComparePaths(std::string_view a, std::string_view b);

// ASCII case-insensitive equality, used for extensions and kind texts on every platform.
bool EqualsNoCase(std::string_view a, std::string_view b);

// "folder" + separator + "name"; a folder of "" gives the root on Linux ("/name").
std::string JoinPath(std::string_view folder, std::string_view name);

// True when `path` is `folder` itself or lies below it, compared component-wise by the platform's
// file-name rule ("/media" holds "/media/a" but not "/mediax"). An empty folder holds nothing.
bool PathIsWithin(std::string_view path, std::string_view folder);

// The non-empty components of a path, split at the platform's separators.
std::vector<std::string> PathComponents(std::string_view path);
