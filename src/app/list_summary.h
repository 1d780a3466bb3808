// Sums over the selected lines and the texts of the file information and file summary dialogs.
// All values come from the list's column texts, as the window shows them.
#pragma once

#include <cstdint>
#include <string>

class CListDocument;

// The sum of column 14 (exact byte count) over the selected lines, and their count in *count.
// -1 while another sum of the same list is running.
int64_t SumSelectedSizes(const CListDocument& doc, int* count);

// The sum of column 9 read back into seconds ("h:m:s"; anything else counts 0) over the selected
// lines. -1 while another sum of the same list is running.
int64_t SumSelectedDurations(const CListDocument& doc);

// What the information command shows: one selected line gives "FILE INFORMATION" (400 by 280)
// with the file's details, several give "FILE SUMMARY" (380 by 78) with two lines of totals.
struct InfoDialogText {
    std::string title;
    int width = 0;
    int height = 0;
    std::string text;  // lines separated by "\r\n"
};

// false when the dialog does not open: no selection, a total size of 0 or less, or a sum that is
// already running.
bool BuildInfoDialog(const CListDocument& doc, InfoDialogText* out);

// The details of one line, each line ending in "\r\n" but the last; `size` is the line's exact
// size. A line whose slot names no row gives empty name and times.
std::string FileInfoText(const CListDocument& doc, int line, int64_t size);

// "N 파일, SIZE (BYTES 바이트)." and "합산된 재생시간 hh:mm:ss.", joined by "\r\n".
std::string FileSummaryText(int count, int64_t totalSize, int64_t totalSeconds);
