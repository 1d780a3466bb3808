/*
 * Turns a stored media row into the list's cell texts, and gives each column its title, width,
 * alignment, resize lock and header sort rule, keyed by the listcol numbers. RowCellText reads the
 * row's fixed-size text fields through Field and formats its numbers through the format_text
 * helpers. PathCellText and the exact-value columns give the hidden keys that the sorts read back.
 * The simple flag changes the titles, widths, locks and column 0's text.
 */
#include "app/list_columns.h"

#include <algorithm>
#include <cstring>

#include "app/format_text.h"
#include "diag/debug_log.h"
#include "platform/paths.h"

namespace {

// Only the first 13 entries, the visible columns of normal mode, have titles; the hidden key
// columns 13 to 21 are empty.
constexpr std::array<std::string_view, listcol::kCount> kNormalTitles = {
    "F.NAME", "F.TYPE", "A.CDC", "V.CDC", "A.SAMPRATE", "A.BITSRATE", "A.CH", "WIDTH", "HEIGHT", "DURATION",
    "F.SIZE", "F.BITSRATE", "F-RATE", "", "", "", "", "", "", "", "", ""};

// A field read from disk may lack its terminator; never read past the array.
template <std::size_t N>
std::string_view Field(const char (&text)[N]) {
    // strnlen stops at N, so a full array without a zero byte gives all N bytes.
    return std::string_view(text, strnlen(text, N));
}

}  // namespace

ColumnSortType GetColumnSortType(int column) {
    switch (column) {
        case listcol::kSampleRate:
        case listcol::kAudioBitrate:
        case listcol::kChannels:
        case listcol::kWidth:
        case listcol::kHeight:
        case listcol::kFrameRate:
        case listcol::kAddedOrder:
        case listcol::kModified:
        // These columns are compared by parsing their own text as a floating value; the order,
        // modified and unused columns hold plain decimals.
        case listcol::kUnused: return {1};
        // Size and file bitrate show rounded texts such as "1.5GB", so their clicks compare the
        // exact values instead: code 1014 reads column 14 and 1015 reads column 15.
        case listcol::kSize: return {1000 + listcol::kExactSize};
        case listcol::kFileBitrate: return {1000 + listcol::kExactBitrate};
        default: return {0};
    }
}

ColumnAlign GetColumnAlign(int column) {
    switch (column) {
        case listcol::kName:
        case listcol::kPath: return ColumnAlign::kLeft;
        case listcol::kType:
        case listcol::kAudioCodec:
        case listcol::kVideoCodec:
        case listcol::kDuration:
        case listcol::kCreated: return ColumnAlign::kCentre;
        // Everything else, the number columns and the hidden keys, is right-aligned.
        default: return ColumnAlign::kRight;
    }
}

std::string_view GetColumnTitle(int column, bool simple) {
    if (column < 0 || column >= listcol::kCount) return {};
    // kNormalTitles has kCount entries, so the range check above keeps the index in bounds.
    if (!simple) return kNormalTitles[static_cast<std::size_t>(column)];
    switch (column) {
        case listcol::kName: return "F.NAME";
        case listcol::kType: return "F.TYPE";
        case listcol::kSize: return "F.SIZE";
        case listcol::kCreated: return "F.TIME";
        default: return {};
    }
}

std::array<int, listcol::kCount> GetColumnWidths(bool simple, int listWidth) {
    std::array<int, listcol::kCount> widths{};
    // The size column holds "1023 Bytes" and the time column a time with its seconds, whole, in
    // the list's font; the name column takes the rest.
    if (simple) {
        // For an 800-pixel list, column 0 gets 800 - 253 = 547 pixels; a list narrower than 353
        // pixels gets the 100-pixel floor.
        widths[listcol::kName] = std::max(listWidth - 253, 100);
        widths[listcol::kType] = 42;
        widths[listcol::kSize] = 72;
        widths[listcol::kCreated] = 140;
        return widths;
    }
    // Indexed by column. Entry 0 is a placeholder because column 0's width is computed below;
    // columns 13 to 21 stay 0 from the initialiser.
    constexpr int kFixed[] = {0, 42, 68, 60, 60, 68, 26, 38, 38, 60, 72, 68, 52};
    for (int c = 1; c <= listcol::kFrameRate; ++c) widths[static_cast<std::size_t>(c)] = kFixed[c];
    // For a 1000-pixel list, column 0 gets 349 pixels; below 751 pixels it stays at 100.
    widths[listcol::kName] = std::max(listWidth - 651, 100);
    return widths;
}

bool IsColumnLocked(int column, bool simple) {
    // The selected-to-top key is locked in both modes and is checked before the mode split.
    if (column == listcol::kSelectedKey) return true;
    // Normal mode locks only the hidden columns 13 to 21, so all 13 visible ones stay resizable.
    if (!simple) return column >= listcol::kPath && column < listcol::kCount;
    // Simple mode leaves columns 0, 1, 10 and 20, the four it shows, resizable; column 21 was
    // caught above.
    return (column >= listcol::kAudioCodec && column <= listcol::kDuration) ||
           (column >= listcol::kFileBitrate && column <= listcol::kUnused);
}

std::string PathCellText(const MediaRow& row) {
    std::string text(Field(row.sDirectory));
    // Because the separator is appended after the folder, the root (stored as "") reads as the
    // separator alone.
    text += kPathSeparator;
    text += '\t';
    text += Field(row.sFileName);
    return text;
}

std::string RowCellText(const MediaRow& row, int slot, int column, bool simple) {
    switch (column) {
        case listcol::kName:
            // Simple mode has no folder column, so column 0 carries the shortened path instead of
            // the bare name.
            return simple ? ShortenPath(Field(row.sDirectory), Field(row.sFileName)) : std::string(Field(row.sFileName));
        case listcol::kType: return std::string(Field(row.sFileType));
        case listcol::kAudioCodec: return std::string(Field(row.sAudioCodec));
        case listcol::kVideoCodec: return std::string(Field(row.sVideoCodec));
        case listcol::kSampleRate: return FormatSampleRate(row.iSampleRate);
        case listcol::kAudioBitrate: return FormatAudioBitrate(row.iAudioBitrate);
        case listcol::kChannels: return FormatPositive(row.iChannels);
        case listcol::kWidth: return FormatPositive(row.iWidth);
        case listcol::kHeight: return FormatPositive(row.iHeight);
        case listcol::kDuration: return FormatDurationCell(row.iDuration);
        case listcol::kSize: return FormatSize(row.llFileSize);
        case listcol::kFileBitrate: return FormatFileBitrate(row.iFileBitrate);
        case listcol::kFrameRate: return FormatFrameRate(row.iFrameRate100);
        case listcol::kPath: return PathCellText(row);
        case listcol::kExactSize: return std::to_string(row.llFileSize);
        case listcol::kExactBitrate: return std::to_string(row.iFileBitrate);
        // Column 16 prints the slot the caller passed in.
        case listcol::kSlot: return std::to_string(slot);
        case listcol::kAddedOrder: return std::to_string(row.iAddedOrder);
        case listcol::kModified: return std::to_string(row.tModified);
        // The fixed-width pattern lets CListDocument order this column by the packed number of its
        // fields rather than by comparing text.
        case listcol::kCreated: return FormatTime("y.m.d h:M:s", static_cast<std::time_t>(row.tCreated));
        // Column 21 and any number outside 0 to 22 give "".
        default: return {};
    }
}
