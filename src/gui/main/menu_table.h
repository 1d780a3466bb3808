// The commands of the four menus with their ids and texts (the text after a tab is the shortcut
// shown beside the item).
#pragma once

#include <span>

namespace cmd {
inline constexpr int kRefresh = 32651;
inline constexpr int kAddFiles = 32652;
inline constexpr int kRenameBox = 32653;
inline constexpr int kDeleteBox = 32654;
inline constexpr int kRenameFile = 32771;
inline constexpr int kDetails = 32772;
inline constexpr int kDeleteLines = 32773;
inline constexpr int kDeleteFiles = 32774;
inline constexpr int kColumnWidths = 32775;
inline constexpr int kSearch = 32776;
inline constexpr int kMoveFiles = 32777;
inline constexpr int kCopyFiles = 32778;
inline constexpr int kSimpleColumns = 32779;
inline constexpr int kSelectAll = 32780;
inline constexpr int kSave = 32791;
inline constexpr int kExport = 32792;
inline constexpr int kSettings = 32793;
inline constexpr int kExtraColumnWidths = 32794;
inline constexpr int kExtraSearch = 32795;
inline constexpr int kExtraSimpleColumns = 32796;
inline constexpr int kAbout = 32797;
inline constexpr int kOpenFolder = 32804;
inline constexpr int kExit = 32805;
inline constexpr int kSortFolderName = 32811;
inline constexpr int kSortCreated = 32812;
inline constexpr int kSortModified = 32813;
inline constexpr int kSortAdded = 32814;
inline constexpr int kSortSelectedTop = 32815;
}  // namespace cmd

enum class MenuPopup { kBox, kSort, kFile, kExtra };

struct MenuItem {
    int id;
    const char* text;
};

// The items of one popup, in order.
std::span<const MenuItem> MenuItems(MenuPopup popup);
