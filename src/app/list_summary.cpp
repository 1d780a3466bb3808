/*
 * Sums the exact sizes and durations of the selected lines from the column texts the list shows,
 * and builds the information dialog's texts from them. Each sum holds a SumGuard for its whole
 * loop, so a second sum on the same document returns -1 instead of running. BuildInfoDialog runs
 * the two sums one after the other, so the size sum's guard is released before the duration sum
 * asks for it. One selected line gets a detail text built from its row and cells; several get a
 * two-line summary of totals.
 */
#include "app/list_summary.h"

#include <cstring>
#include <string_view>

#include "app/format_text.h"
#include "app/list_document.h"
#include "diag/debug_log.h"
#include "platform/paths.h"
#include "store/row_path.h"

namespace {

// A time of 0 or less counts as unknown and prints as an empty field rather than as a date.
std::string DetailTime(int32_t time) {
    return time > 0 ? FormatTime("y.m.d D h:M:s", static_cast<std::time_t>(time)) : std::string();
}

}  // namespace

// Lines are walked with iGetNextSelected, so a selected line whose slot names no row is still
// counted, though it reads an empty cell.
int64_t SumSelectedSizes(const CListDocument& doc, int* count) {
    CListDocument::SumGuard guard(doc);
    // -1 tells the caller a sum is already running; *count is then left untouched.
    if (!guard.Acquired()) return -1;
    int64_t total = 0;
    int lines = 0;
    for (int line = doc.iGetNextSelected(-1); line >= 0; line = doc.iGetNextSelected(line)) {
        total += ParseLeadingInteger(doc.GetItemText(line, listcol::kExactSize));
        ++lines;
    }
    // count is optional; a null pointer skips it.
    if (count) *count = lines;
    return total;
}

int64_t SumSelectedDurations(const CListDocument& doc) {
    CListDocument::SumGuard guard(doc);
    if (!guard.Acquired()) return -1;
    int64_t total = 0;
    for (int line = doc.iGetNextSelected(-1); line >= 0; line = doc.iGetNextSelected(line))
        total += ParseDurationText(doc.GetItemText(line, listcol::kDuration));
    return total;
}

std::string FileInfoText(const CListDocument& doc, int line, int64_t size) {
    const MediaRow* row = doc.pGetLineRow(line);
    const std::string name = row ? std::string(RowFileName(*row)) : "";
    // The folder from the row; a root folder ("C:", or "" outside Windows) keeps one separator.
    const std::string folder = row ? std::string(RowFolder(*row)) : "";
    // A folder with no separator in it, such as a bare drive, gets one appended on the location
    // line; a folder with a separator in it prints as it is.
    const bool rootFolder = folder.find(kPathSeparator) == std::string::npos;

    const std::string frameRate = doc.GetItemText(line, listcol::kFrameRate);
    std::string text;
    text += "파일 이름\t\t: " + name + "\r\n";
    text += "저장 위치\t\t: " + folder + (rootFolder ? std::string(1, kPathSeparator) : std::string()) + "\r\n";
    text += "파일 크기\t\t: " + FormatSize(size) + " (" + FormatThousands(size) + " 바이트)\r\n";
    text += "미디어 종류\t: " + doc.GetItemText(line, listcol::kType) + "\r\n";
    text += "오디오 압축방식\t: " + doc.GetItemText(line, listcol::kAudioCodec) + "\r\n";
    text += "비디오 압축방식\t: " + doc.GetItemText(line, listcol::kVideoCodec) + "\r\n";
    text += "오디오 샘플속도\t: " + doc.GetItemText(line, listcol::kSampleRate) + "\r\n";
    text += "오디오 전송률\t: " + doc.GetItemText(line, listcol::kAudioBitrate) + "\r\n";
    text += "오디오 채널수\t: " + doc.GetItemText(line, listcol::kChannels) + "\r\n";
    text += "비디오 넓이\t: " + doc.GetItemText(line, listcol::kWidth) + "\r\n";
    text += "비디오 높이\t: " + doc.GetItemText(line, listcol::kHeight) + "\r\n";
    text += "재생 시간\t\t: " + doc.GetItemText(line, listcol::kDuration) + "\r\n";
    text += "파일 비트전송률\t: " + doc.GetItemText(line, listcol::kFileBitrate) + "\r\n";
    // The whole part of the frame rate; an empty cell stays empty.
    text += "패킷 인덱스\t: " + (frameRate.empty() ? std::string() : FormatThousands(ParseLeadingInteger(frameRate))) +
            "\r\n";
    // The times come from the row, not from the cells, so a line with no row leaves both time
    // lines empty.
    text += "파일 생성시각\t: " + (row ? DetailTime(row->tCreated) : std::string()) + "\r\n";
    // The last detail line ends without a line break.
    text += "파일 변경시각\t: " + (row ? DetailTime(row->tModified) : std::string());
    return text;
}

std::string FileSummaryText(int count, int64_t totalSize, int64_t totalSeconds) {
    return std::to_string(count) + " 파일, " + FormatSize(totalSize) + " (" + FormatThousands(totalSize) +
           " 바이트).\r\n합산된 재생시간 " + FormatDuration(totalSeconds) + ".";
}

bool BuildInfoDialog(const CListDocument& doc, InfoDialogText* out) {
    if (!out) return false;
    int count = 0;
    const int64_t total = SumSelectedSizes(doc, &count);
    // A -1 from a running sum, a selection whose sizes add up to 0 or less, and an empty selection
    // all land here and open no dialog.
    if (total <= 0 || count <= 0) return false;
    // With one selected line, the size total is that line's own size, which FileInfoText prints as
    // the file size.
    if (count == 1) {
        *out = InfoDialogText{"FILE INFORMATION", 400, 280, FileInfoText(doc, doc.iGetNextSelected(-1), total)};
        return true;
    }
    // Only the summary needs durations; its guard is taken afresh, because the guard of
    // SumSelectedSizes ended when it returned.
    const int64_t seconds = SumSelectedDurations(doc);
    if (seconds < 0) return false;
    *out = InfoDialogText{"FILE SUMMARY", 380, 78, FileSummaryText(count, total, seconds)};
    return true;
}
