// The 22 columns of the media list: what each shows of a row, its titles in the two column
// modes, its width, whether the user may resize it and how a header click compares it. Columns 13
// to 21 are hidden keys (full path, exact size, slot, order, times) that sorts, export and the
// file commands read back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/media_row.h"
#include "store/row_path.h"  // RowFullPath

namespace listcol {
inline constexpr int kName = 0;
inline constexpr int kType = 1;
inline constexpr int kAudioCodec = 2;
inline constexpr int kVideoCodec = 3;
inline constexpr int kSampleRate = 4;
inline constexpr int kAudioBitrate = 5;
inline constexpr int kChannels = 6;
inline constexpr int kWidth = 7;
inline constexpr int kHeight = 8;
inline constexpr int kDuration = 9;
inline constexpr int kSize = 10;
inline constexpr int kFileBitrate = 11;
inline constexpr int kFrameRate = 12;
inline constexpr int kPath = 13;         // folder, separator, tab, name
inline constexpr int kExactSize = 14;
inline constexpr int kExactBitrate = 15;
inline constexpr int kSlot = 16;
inline constexpr int kAddedOrder = 17;
inline constexpr int kModified = 18;
inline constexpr int kUnused = 19;       // never filled
inline constexpr int kCreated = 20;
inline constexpr int kSelectedKey = 21;  // "0" selected / "1" not, for the selected-to-top sort
inline constexpr int kCount = 22;
}  // namespace listcol

enum class ColumnAlign { kLeft, kCentre, kRight };

// How a header click compares a column: its texts as bytes, its texts as floating values, or the
// texts of another column as floating values (the list control's type 1000 + that column).
struct ColumnSortType {
    int code;  // 0 text, 1 number, 1000 + c number taken from column c
    bool IsText() const { return code == 0; }
    int SourceColumn(int column) const { return code >= 1000 ? code - 1000 : column; }
};

ColumnSortType GetColumnSortType(int column);
ColumnAlign GetColumnAlign(int column);

// Titles: normal mode has the 13 visible titles, simple mode "F.NAME", "F.TYPE", "F.SIZE" at 10
// and "F.TIME" at 20; all others are empty.
std::string_view GetColumnTitle(int column, bool simple);

// Widths for a list window `listWidth` pixels wide: column 0 takes what the fixed columns leave
// (at least 100); hidden columns are 0 wide.
std::array<int, listcol::kCount> GetColumnWidths(bool simple, int listWidth);

// Columns the user cannot resize in the mode.
bool IsColumnLocked(int column, bool simple);

// In-place renaming of column 0 is offered in normal mode only.
inline bool IsRenameAllowed(bool simple) { return !simple; }

// The text of one cell of columns 0 to 20 for a row standing in `slot`. Column 0 is the bare name,
// or in simple mode the shortened path; column 21 belongs to the line, not the row ("").
std::string RowCellText(const MediaRow& row, int slot, int column, bool simple);

// Column 13's text: the folder with its trailing separator, a tab, the name. The tab sorts a
// folder's own files before those of its subfolders. It is a sort key only: a name or folder may
// hold a tab itself, so paths are never taken back out of it (store/row_path.h builds them).
std::string PathCellText(const MediaRow& row);
