// The command numbers of the program's four popup menus and of the keys that stand for them. The
// window code, the box pane and the main window's dispatch all speak in these numbers.
#pragma once

namespace cmd {

// Box menu (a right click in the box list).
inline constexpr int kBoxRefresh = 32651;
inline constexpr int kBoxAddFiles = 32652;
inline constexpr int kBoxRename = 32653;
inline constexpr int kBoxDelete = 32654;

// Sort menu (the box pane's sort button); the same numbers as MenuSort in list_document.h.
inline constexpr int kSortFolderName = 32811;
inline constexpr int kSortCreated = 32812;
inline constexpr int kSortModified = 32813;
inline constexpr int kSortAddedOrder = 32814;
inline constexpr int kSortSelectedTop = 32815;

// File menu (a right click in the media list).
inline constexpr int kFileRename = 32771;
inline constexpr int kFileDetails = 32772;
inline constexpr int kFileDelete = 32773;
inline constexpr int kFileDeleteWithFiles = 32774;
inline constexpr int kFileFitColumns = 32775;
inline constexpr int kFileSearch = 32776;
inline constexpr int kFileMove = 32777;
inline constexpr int kFileCopy = 32778;
inline constexpr int kFileSimpleColumns = 32779;
inline constexpr int kFileSelectAll = 32780;
inline constexpr int kFileOpenFolder = 32804;
// Not in the menu table: added to the file menu while found lines are shown.
inline constexpr int kFileShowInBox = 32830;

// Extra menu (the box pane's fifth button).
inline constexpr int kExtraSave = 32791;
inline constexpr int kExtraExport = 32792;
inline constexpr int kExtraSettings = 32793;
inline constexpr int kExtraFitColumns = 32794;
inline constexpr int kExtraSearch = 32795;
inline constexpr int kExtraSimpleColumns = 32796;
inline constexpr int kExtraAbout = 32797;
inline constexpr int kExtraQuit = 32805;

}  // namespace cmd
