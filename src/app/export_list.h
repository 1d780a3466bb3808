// Export of the media list to a tab-separated ".xls" text file: a header line, then one line per
// list line in list order, every line ended by "\r\n", no quoting.
#pragma once

#include <string>
#include <string_view>

#include "store/media_row.h"

class CListDocument;
class IUserPrompt;

inline constexpr std::string_view kExportHeader =
    "F.NAME\tF.TYPE\tA.CDC\tV.CDC\tA.SAMPRATE\tA.BITSRATE\tA.CH\tWIDTH\tHEIGHT\t"
    "DURATION\tF.SIZE\tF.BITSRATE\tFRAMERATE\tF.CTIME\tF.MTIME\tDIRECTORY\r\n";

// Used in place of a box name that cannot be part of a file name.
inline constexpr std::string_view kExportFallbackName = "_토발룩스_";

// One exported line: the name, list columns 1 to 12 as displayed, the creation and last-write
// times as "y-m-d h:M:s" and the row's folder with its trailing separator, ended by "\r\n".
// Tabs, carriage returns and line feeds inside a field are written as spaces, so every record is
// one line of 16 fields.
std::string ExportLine(const MediaRow& row, int slot);

// Appends `field` to `line` with each tab, CR and LF replaced by a space.
void AppendExportField(std::string& line, std::string_view field);

// <folder><separator><name><position as three digits>.xls
std::string ExportFilePath(std::string_view folder, std::string_view boxName, int position);

// True when the box name can stand in a file name on every platform the lists travel to (none
// of \ / : * ? " < > | or control characters).
bool IsExportableName(std::string_view boxName);
// The box name as a file name: each of those characters replaced by '_', so "영화/2024" gives
// "영화_2024". The fallback name is used only when a file of that name cannot be opened.
std::string ExportableName(std::string_view boxName);

// Writes the list of the current box into `folder`. 1 when written (*pathOut gets the file's
// path; the window then opens the folder); 0 when there is nothing to do (empty list, no folder,
// no current box); -1 when the folder takes no new file, or when a write or the close failed, after
// the message "다음 파일을 쓰기위해 열지 못하였습니다." with the path was shown. The list is written
// to a temporary file in the folder that replaces the file of that name only once complete, so a
// failed export leaves no cut file and an older export as it was. Lines whose slot names no live row are left out.
int ExportList(const CListDocument& doc, std::string_view folder, IUserPrompt* prompt, std::string* pathOut);
