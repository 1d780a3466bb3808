// The paths of a row, built from its folder and name fields with every byte kept. Every command
// that acts on a row's file (open, rename, delete, copy, move, drag-out, refresh, export) takes
// its path from here, never from a list cell: a cell's text is for showing and may be cut apart
// wrongly by a name that holds a tab. Also whether a row names a given full path, decided without
// building the row's path text: the duplicate check runs over every slot of a box for every file
// added, so it must stay cheap.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "store/media_row.h"

// The name and folder fields as stored (up to their terminator, never past their arrays).
inline std::string_view RowFileName(const MediaRow& row) {
    return {row.sFileName, strnlen(row.sFileName, sizeof row.sFileName)};
}
inline std::string_view RowFolder(const MediaRow& row) {
    return {row.sDirectory, strnlen(row.sDirectory, sizeof row.sDirectory)};
}

// The row's full path: folder, separator, name.
std::string RowFullPath(const MediaRow& row);

// A file beside the row's file: folder, separator, `name` (a rename's target).
std::string RowSiblingPath(const MediaRow& row, std::string_view name);

// The row's folder as the file system opens it: the root stored as "" is "/" (or "C:\").
std::string RowFolderPath(const MediaRow& row);

class RowPathMatcher {
public:
    // Splits at the last separator, as the row's path is folder + separator + name.
    explicit RowPathMatcher(std::string_view path) {
        const std::size_t cut = path.rfind(kPathSeparator);
        if (cut == std::string_view::npos) return;
        folder_ = path.substr(0, cut);
        name_ = path.substr(cut + 1);
        valid_ = !name_.empty();
    }
    bool valid() const { return valid_; }
    // True for a live row whose folder and name are this path's by the platform's rule.
    bool Matches(const MediaRow& row) const {
        if (!valid_ || !SameFirst(row.sFileName[0], name_[0])) return false;
        return SamePath(RowFileName(row), name_) && SamePath(RowFolder(row), folder_);
    }

private:
    static bool SameFirst(char a, char b) {
#if defined(_WIN32)
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
#else
        return a == b;
#endif
    }
    std::string_view folder_;
    std::string_view name_;
    bool valid_ = false;
};
