/*
 * Holds the lines the media list shows, each pointing at a slot of a row in the store, together
 * with each line's selection, focus and sort key, and tells the observer of every insertion,
 * removal, reset and reorder. ShowBox fills the lines from one box of the store. ShowFound swaps
 * in search results from any box while stashing the box's lines, and EndFound brings them back.
 * Cell texts come from RowCellText on the row a line points at. Each sort builds one key per line,
 * orders the line indices stably, permutes m_lines and flips that column's entry in m_directions.
 */
#include "app/list_document.h"

#include <algorithm>
#include <ctime>
#include <numeric>
#include <utility>

#include "app/format_text.h"
#include "store/sect_info.h"

namespace {

// The sort menu's first four items: their pattern and the column whose flag names the direction.
struct MenuText {
    const char* pattern;
    int column;
};
// Each pattern holds one "%s", which SortMenuText replaces with a direction word.
constexpr MenuText kMenuTexts[] = {
    {"디렉토리,파일명 %s으로 정렬\t&1", listcol::kPath},
    {"생성된 파일시간 %s으로 정렬\t&2", listcol::kCreated},
    {"변경된 파일시간 %s으로 정렬\t&3", listcol::kModified},
    {"리스트에 추가된 %s으로 정렬\t&4", listcol::kAddedOrder},
};

template <typename Key>
std::vector<int> SortedOrder(const std::vector<Key>& keys, int direction) {
    // Returns line indices in sorted order, not the keys. Direction 0 sorts ascending and any
    // other value descending: keys {30, 10, 20} with direction 0 give {1, 2, 0}.
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so lines with equal keys keep their present order in either direction.
    if (direction == 0)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[b] < keys[a]; });
    return order;
}

// Columns whose text is the decimal form of one integer field of the row: a number sort can read
// the field itself, which orders exactly as the parsed text does.
bool IsPlainNumberColumn(int column) {
    return column == listcol::kExactSize || column == listcol::kExactBitrate || column == listcol::kAddedOrder ||
           column == listcol::kModified;
}

int64_t PlainNumber(const MediaRow* row, int column) {
    if (!row) return 0;  // the empty text of a line without a row reads as 0
    switch (column) {
        case listcol::kExactSize: return row->llFileSize;
        case listcol::kExactBitrate: return row->iFileBitrate;
        case listcol::kAddedOrder: return row->iAddedOrder;
        // Reached for kModified only, since the only caller here passes columns that
        // IsPlainNumberColumn accepts.
        default: return row->tModified;
    }
}

// The creation-time text "y.m.d h:M:s" has fixed-width fields (a 32-bit time's year always has
// four digits), so the texts order as the packed numbers of their fields. -1 stands for the empty
// text of a line without a row, which sorts first.
int64_t CreatedKey(const MediaRow* row) {
    if (!row) return -1;
    const std::time_t time = row->tCreated;
    std::tm tm{};
#if defined(_WIN32)
    // The reentrant forms fill the caller's tm instead of a shared buffer.
    localtime_s(&tm, &time);
#else
    localtime_r(&time, &tm);
#endif
    // Each later field adds two decimal digits, so month 5 and day 7 appear as ...0507... and the
    // key grows with the time exactly as the text does.
    int64_t key = tm.tm_year + 1900;
    for (int part : {tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec}) key = key * 100 + part;
    return key;
}

}  // namespace

// A reference is held, so the store must outlive the document.
CListDocument::CListDocument(CSectInfo& store) : m_store(store) {}

int CListDocument::iGetLineSlot(int line) const { return ValidLine(line) ? m_lines[line].slot : -1; }

int CListDocument::iGetLineBox(int line) const {
    if (!ValidLine(line)) return -1;
    // A line with a negative box belongs to the store's current box; found lines carry their own
    // box.
    return m_lines[line].box >= 0 ? m_lines[line].box : m_store.iGetCurSect();
}

const MediaRow* CListDocument::pGetLineRow(int line) const {
    if (!ValidLine(line)) return nullptr;
    return m_store.pGetRow(iGetLineBox(line), m_lines[line].slot);
}

// The writable overload, used where a line's row is changed, such as in RenumberAddedOrder.
MediaRow* CListDocument::pGetLineRow(int line) {
    if (!ValidLine(line)) return nullptr;
    return m_store.pGetRow(iGetLineBox(line), m_lines[line].slot);
}

std::string CListDocument::GetItemText(int line, int column) const {
    if (!ValidLine(line)) return {};
    // Column 21 lives in the line, not the row; -1, its value until a selected-to-top sort, shows
    // as "".
    if (column == listcol::kSelectedKey) {
        const int8_t key = m_lines[line].selectedKey;
        return key < 0 ? std::string() : std::string(1, static_cast<char>('0' + key));
    }
    // The slot comes from the line itself, so it shows even when the row is gone.
    if (column == listcol::kSlot) return std::to_string(m_lines[line].slot);
    const MediaRow* row = pGetLineRow(line);
    // A line whose row the store no longer gives has empty cells in every other column.
    if (!row) return {};
    return RowCellText(*row, m_lines[line].slot, column, m_bSimple);
}

int CListDocument::iGetItemIcon(int line) const {
    const MediaRow* row = pGetLineRow(line);
    // The row's media type is the icon index; a bad line or a missing row gives 0.
    return row ? row->iMediaType : 0;
}

int CListDocument::ShowBox(int box) {
    // Leaves any found view without restoring it, then appends a line for each live row in slot
    // order until the first slot with no row. It then sorts the lines by added order and switches
    // to the box's own column mode. m_quiet is raised meanwhile, so SortLines sends no
    // OnEndReorder inside the reset.
    Notify([](ListDocumentObserver& o) { o.OnBeginReset(); });
    ++m_quiet;
    EndFound(false);
    Clear();
    m_store.SetCurSect(box);
    for (int slot = 0; slot < CSectInfo::kMaxSlots; ++slot) {
        if (ShowRow(box, slot, -1) == -1) break;  // deleted rows (-2) are passed over
    }
    ResetSortDirections();
    SortList(listcol::kAddedOrder, false);
    // The sort flipped kAddedOrder's direction to 1; resetting again makes the next click on any
    // column sort ascending.
    ResetSortDirections();
    const bool boxSimple = m_store.iGetSimpleMode(box) != 0;
    const bool modeChanged = boxSimple != m_bSimple;
    if (modeChanged) ApplyColumnMode(boxSimple);
    --m_quiet;
    // Sent again once m_quiet is back down, besides ApplyColumnMode's own notice.
    if (modeChanged) Notify([&](ListDocumentObserver& o) { o.OnColumnModeChanged(m_bSimple); });
    Notify([](ListDocumentObserver& o) { o.OnEndReset(); });
    return iGetLineCount();
}

int CListDocument::ShowRow(int box, int slot, int line) {
    // Read through the const store: a row looked at is not a row handed out for writing.
    const MediaRow* row = std::as_const(m_store).pGetRow(box, slot);
    // Results: -1 when the store has no row at the slot (which ends ShowBox's loop), -2 for a row
    // that is not live, -3 for a bad line, otherwise the line index.
    if (!row) return -1;
    if (!IsLiveRow(*row)) return -2;
    // With line -1 a new line is appended; otherwise the existing line is pointed at the slot and
    // redrawn.
    if (line == -1) {
        const int at = iGetLineCount();
        Notify([at](ListDocumentObserver& o) { o.OnBeginInsertLines(at, at); });
        // A new line starts unselected, unfocused and without a selected-to-top key.
        m_lines.push_back(Line{slot, 0, -1});
        Notify([](ListDocumentObserver& o) { o.OnEndInsertLines(); });
        return at;
    }
    if (!ValidLine(line)) return -3;
    m_lines[line].slot = slot;
    Notify([line](ListDocumentObserver& o) { o.OnLinesChanged(line, line); });
    return line;
}

int CListDocument::AppendRows(int box, const std::vector<int>& rowSlots) {
    std::vector<int> live;
    live.reserve(rowSlots.size());
    for (int slot : rowSlots)
        if (const MediaRow* row = std::as_const(m_store).pGetRow(box, slot); row && IsLiveRow(*row)) live.push_back(slot);
    // Slots are filtered first, so one insertion notice covers exactly the added lines: slots {4,
    // 9, 12} with 9 not live add two lines at the end and return 2.
    if (live.empty()) return 0;
    const int first = iGetLineCount();
    const int last = first + static_cast<int>(live.size()) - 1;
    Notify([&](ListDocumentObserver& o) { o.OnBeginInsertLines(first, last); });
    for (int slot : live) m_lines.push_back(Line{slot, 0, -1});
    Notify([](ListDocumentObserver& o) { o.OnEndInsertLines(); });
    return static_cast<int>(live.size());
}

void CListDocument::DeleteLine(int line) {
    if (!ValidLine(line)) return;
    // The row's name is cleared in the store before the line goes, while iGetLineBox can still
    // read that line.
    m_store.ClearRowName(m_lines[line].slot, iGetLineBox(line));
    Notify([line](ListDocumentObserver& o) { o.OnBeginRemoveLines(line, line); });
    m_lines.erase(m_lines.begin() + line);
    // The focus follows its line: removing the focused line drops the focus, and removing an
    // earlier line shifts the index down by one.
    if (m_iFocus == line)
        m_iFocus = -1;
    else if (m_iFocus > line)
        --m_iFocus;
    Notify([](ListDocumentObserver& o) { o.OnEndRemoveLines(); });
}

void CListDocument::DeleteLines(const std::vector<int>& lines) {
    std::vector<bool> doomed(m_lines.size(), false);
    bool any = false;
    for (int line : lines) {
        // Duplicate and out-of-range entries are skipped, so each row's name is cleared at most
        // once.
        if (!ValidLine(line) || doomed[line]) continue;
        doomed[line] = true;
        any = true;
        m_store.ClearRowName(m_lines[line].slot, iGetLineBox(line));
    }
    if (!any) return;
    RemoveMarkedLines(doomed);
}

void CListDocument::RemoveMarkedLines(const std::vector<bool>& doomed) {
    // Runs of removed lines, told to the view from the last up so each run's numbers still hold.
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < iGetLineCount(); ++i) {
        if (!doomed[i]) continue;
        if (!runs.empty() && runs.back().second == i - 1)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    // Many scattered runs are cheaper for a view as one reset than as many removals.
    constexpr std::size_t kMaxRuns = 32;
    const bool asReset = runs.size() > kMaxRuns;
    if (asReset) Notify([](ListDocumentObserver& o) { o.OnBeginReset(); });
    // With no observer there is nobody to tell, so the kept lines are compacted in one pass in
    // their order.
    if (asReset || !m_observer) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            if (!doomed[i]) m_lines[out++] = m_lines[i];
        m_lines.resize(out);
        // The focus is found again from the flags, since the focused line may have moved or gone.
        FindFocus();
        if (asReset) Notify([](ListDocumentObserver& o) { o.OnEndReset(); });
        return;
    }
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        Notify([&](ListDocumentObserver& o) { o.OnBeginRemoveLines(run->first, run->second); });
        m_lines.erase(m_lines.begin() + run->first, m_lines.begin() + run->second + 1);
        FindFocus();
        Notify([](ListDocumentObserver& o) { o.OnEndRemoveLines(); });
    }
}

void CListDocument::Clear() {
    Notify([](ListDocumentObserver& o) { o.OnBeginReset(); });
    m_lines.clear();
    m_iFocus = -1;
    Notify([](ListDocumentObserver& o) { o.OnEndReset(); });
}

void CListDocument::NotifyLinesChanged(int first, int last) {
    // Callers may pass wide ranges; with no lines, last becomes -1 and nothing is sent.
    first = std::max(first, 0);
    last = std::min(last, iGetLineCount() - 1);
    if (first > last) return;
    Notify([&](ListDocumentObserver& o) { o.OnLinesChanged(first, last); });
}

void CListDocument::ShowFound(const std::vector<FoundRow>& rows) {
    Notify([](ListDocumentObserver& o) { o.OnBeginReset(); });
    // Only the first found view stashes the box's lines, focus and directions; later searches
    // replace the found lines but keep that stash.
    if (!m_found) {
        m_stash.lines.swap(m_lines);
        m_stash.focus = m_iFocus;
        m_stash.directions = m_directions;
        m_found = true;
    }
    m_lines.clear();
    m_lines.reserve(rows.size());
    // Each found line keeps the box its row came from, so pGetLineRow reads across boxes.
    for (const FoundRow& row : rows) m_lines.push_back(Line{row.slot, 0, -1, static_cast<int16_t>(row.box)});
    m_iFocus = -1;
    ResetSortDirections();
    Notify([](ListDocumentObserver& o) { o.OnEndReset(); });
}

void CListDocument::EndFound(bool restore) {
    if (!m_found) return;
    // The stash is emptied either way. With restore false the list is left empty, which is the
    // state ShowBox clears and reloads from.
    m_found = false;
    Stash stash;
    stash.lines.swap(m_stash.lines);
    if (!restore) {
        Notify([](ListDocumentObserver& o) { o.OnBeginReset(); });
        m_lines.clear();
        m_iFocus = -1;
        Notify([](ListDocumentObserver& o) { o.OnEndReset(); });
        return;
    }
    Notify([](ListDocumentObserver& o) { o.OnBeginReset(); });
    m_lines.clear();
    const CSectInfo& store = m_store;
    const int box = store.iGetCurSect();
    // Rows deleted through the found lines (or files moved away) no longer have a line.
    for (const Line& line : stash.lines)
        if (const MediaRow* row = store.pGetRow(box, line.slot); row && IsLiveRow(*row)) m_lines.push_back(line);
    // The directions come back from the stash; the focus is found again from the kFocused flags
    // that the stashed lines kept.
    m_directions = m_stash.directions;
    FindFocus();
    Notify([](ListDocumentObserver& o) { o.OnEndReset(); });
}

void CListDocument::NotifyAllLinesChanged() { NotifyLinesChanged(0, iGetLineCount() - 1); }

void CListDocument::RenumberAddedOrder() {
    // In a found view the lines are not the box's order, so nothing is renumbered.
    if (m_found) return;
    for (int i = 0; i < iGetLineCount(); ++i)
        if (MediaRow* row = pGetLineRow(i)) row->iAddedOrder = i;
    NotifyAllLinesChanged();
}

void CListDocument::ApplyColumnMode(bool simple) {
    m_bSimple = simple;
    // The mode is also kept in the store, with -1 passed as the box.
    m_store.SetSimpleMode(-1, simple ? 1 : 0);
    Notify([simple](ListDocumentObserver& o) { o.OnColumnModeChanged(simple); });
    // Every cell is redrawn, because column 0's text differs between the modes.
    NotifyAllLinesChanged();
}

std::vector<int> CListDocument::VisibleColumns(bool simple) {
    if (simple) return {listcol::kName, listcol::kType, listcol::kSize, listcol::kCreated};
    // Normal mode shows columns 0 to 12.
    std::vector<int> columns(listcol::kFrameRate + 1);
    std::iota(columns.begin(), columns.end(), 0);
    return columns;
}

void CListDocument::SortList(int column, bool textCompare) {
    if (column < 0 || column >= listcol::kCount) return;
    // Each line gets key 0 if selected and 1 if not. The direction is forced ascending, so
    // selected lines come first and the stable sort keeps their relative order. Nothing happens
    // when no line is selected.
    if (column == listcol::kSelectedKey) {
        if (iGetSelectedCount() == 0) return;
        for (Line& line : m_lines) line.selectedKey = (line.state & kSelected) ? 0 : 1;
        m_directions[column] = 0;
    }
    // Menu sorts use integer keys unless textCompare is set; header clicks use floating keys.
    SortLines(column, textCompare ? KeyKind::kText : KeyKind::kInteger, m_directions[column]);
    // XOR swaps 0 and 1, so the next sort of the same column runs the other way.
    m_directions[column] ^= 1;
}

void CListDocument::SortByMenu(MenuSort command) {
    switch (command) {
        case MenuSort::kFolderName: SortList(listcol::kPath, true); break;
        // A text sort of the creation time goes through CreatedKey in SortedLineOrder, not through
        // string comparison.
        case MenuSort::kCreated: SortList(listcol::kCreated, true); break;
        case MenuSort::kModified: SortList(listcol::kModified, false); break;
        case MenuSort::kAddedOrder: SortList(listcol::kAddedOrder, false); break;
        case MenuSort::kSelectedTop: SortList(listcol::kSelectedKey, false); break;
    }
}

void CListDocument::SortByHeader(int column) {
    if (column < 0 || column >= listcol::kCount) return;
    const ColumnSortType type = GetColumnSortType(column);
    // The direction belongs to the clicked column even when the keys come from another: clicking
    // size (10) sorts by column 14's exact bytes and flips direction 10.
    SortLines(type.SourceColumn(column), type.IsText() ? KeyKind::kText : KeyKind::kFloat, m_directions[column]);
    m_directions[column] ^= 1;
}

std::vector<int> CListDocument::SortedLineOrder(int keyColumn, KeyKind kind, int direction) const {
    const int n = iGetLineCount();
    // The creation text orders exactly as its packed field number, so the key is computed from the
    // row rather than from the formatted text.
    if (kind == KeyKind::kText && keyColumn == listcol::kCreated) {
        std::vector<int64_t> keys(n);
        for (int i = 0; i < n; ++i) keys[i] = CreatedKey(pGetLineRow(i));
        return SortedOrder(keys, direction);
    }
    // For these columns the row's integer field is read directly, which gives the same order as
    // parsing its decimal text.
    if (kind != KeyKind::kText && IsPlainNumberColumn(keyColumn)) {
        if (kind == KeyKind::kInteger) {
            std::vector<int64_t> keys(n);
            for (int i = 0; i < n; ++i) keys[i] = PlainNumber(pGetLineRow(i), keyColumn);
            return SortedOrder(keys, direction);
        }
        std::vector<double> keys(n);
        for (int i = 0; i < n; ++i) keys[i] = static_cast<double>(PlainNumber(pGetLineRow(i), keyColumn));
        return SortedOrder(keys, direction);
    }
    switch (kind) {
        case KeyKind::kText: {
            std::vector<std::string> keys(n);
            for (int i = 0; i < n; ++i) keys[i] = GetItemText(i, keyColumn);
            // std::string compares through char_traits<char>, i.e. bytes as unsigned values.
            return SortedOrder(keys, direction);
        }
        case KeyKind::kInteger: {
            std::vector<int64_t> keys(n);
            // Empty text, such as a line without a row, reads as 0.
            for (int i = 0; i < n; ++i) keys[i] = ParseLeadingInteger(GetItemText(i, keyColumn));
            return SortedOrder(keys, direction);
        }
        case KeyKind::kFloat: break;
    }
    std::vector<double> keys(n);
    // Text that does not start with a number reads as 0: "1.5mbps" gives 1.5 and "" gives 0.
    for (int i = 0; i < n; ++i) keys[i] = ParseLeadingDouble(GetItemText(i, keyColumn));
    return SortedOrder(keys, direction);
}

void CListDocument::SortLines(int keyColumn, KeyKind kind, int direction) {
    // The order is computed before anything moves, so every key is read at the line's old
    // position.
    const std::vector<int> order = SortedLineOrder(keyColumn, kind, direction);
    Notify([](ListDocumentObserver& o) { o.OnBeginReorder(); });
    std::vector<Line> sorted;
    sorted.reserve(m_lines.size());
    // sorted[at] takes the old line order[at].
    for (int i : order) sorted.push_back(m_lines[i]);
    m_lines.swap(sorted);
    FindFocus();
    if (m_observer && m_quiet == 0) {
        std::vector<int> newLineOfOld(order.size());
        for (std::size_t at = 0; at < order.size(); ++at) newLineOfOld[order[at]] = static_cast<int>(at);
        m_observer->OnEndReorder(newLineOfOld);
    }
}

int CListDocument::iGetSortDirection(int column) const {
    // A column out of range reads 0, the same as an unsorted column.
    return column >= 0 && column < listcol::kCount ? m_directions[column] : 0;
}

void CListDocument::ResetSortDirections() { m_directions.fill(0); }

std::string CListDocument::SortMenuText(int index) const {
    if (index < 0 || index >= static_cast<int>(std::size(kMenuTexts))) return {};
    const MenuText& item = kMenuTexts[index];
    std::string text = item.pattern;
    // Direction 0, the state after a reset, means the next sort runs ascending and picks the first
    // of the two words.
    const std::string direction = m_directions[item.column] == 0 ? "오름차순" : "내림차순";
    // Each pattern in kMenuTexts has one "%s", so find returns a position here.
    text.replace(text.find("%s"), 2, direction);
    return text;
}

bool CListDocument::IsSelected(int line) const { return ValidLine(line) && (m_lines[line].state & kSelected); }

bool CListDocument::IsFocused(int line) const { return ValidLine(line) && (m_lines[line].state & kFocused); }

void CListDocument::SetSelected(int line, bool selected) {
    if (!ValidLine(line)) return;
    if (selected)
        m_lines[line].state |= kSelected;
    else
        m_lines[line].state &= static_cast<uint8_t>(~kSelected);
    NotifySelection();
}

void CListDocument::SetFocused(int line, bool focused) {
    if (!ValidLine(line)) return;
    if (focused) {
        // Only one line holds the focus: setting it on one line clears it from the previous line.
        if (m_iFocus >= 0 && m_iFocus != line) m_lines[m_iFocus].state &= static_cast<uint8_t>(~kFocused);
        m_lines[line].state |= kFocused;
        m_iFocus = line;
    } else {
        m_lines[line].state &= static_cast<uint8_t>(~kFocused);
        if (m_iFocus == line) m_iFocus = -1;
    }
    NotifySelection();
}

int CListDocument::iGetSelectedCount() const {
    int count = 0;
    for (const Line& line : m_lines) count += (line.state & kSelected) ? 1 : 0;
    return count;
}

int CListDocument::iGetNextSelected(int after) const {
    for (int i = std::max(after + 1, 0); i < iGetLineCount(); ++i)
        if (m_lines[i].state & kSelected) return i;
    return -1;
}

std::vector<int> CListDocument::GetSelectedLines() const {
    std::vector<int> lines;
    for (int i = 0; i < iGetLineCount(); ++i)
        if (m_lines[i].state & kSelected) lines.push_back(i);
    return lines;
}

void CListDocument::SelectAll() {
    for (Line& line : m_lines) line.state |= kSelected;
    NotifySelection();
}

void CListDocument::ClearSelection() {
    for (Line& line : m_lines)
        if (line.state & kSelected) line.state = 0;
    FindFocus();
    NotifySelection();
}

void CListDocument::SetSelection(const std::vector<int>& lines, int focus) {
    // Every line's flags are cleared first, then the valid listed lines are selected; no notice is
    // sent from here.
    for (Line& line : m_lines) line.state = 0;
    for (int line : lines)
        if (ValidLine(line)) m_lines[line].state |= kSelected;
    m_iFocus = -1;
    if (ValidLine(focus)) {
        m_lines[focus].state |= kFocused;
        m_iFocus = focus;
    }
}

void CListDocument::FindFocus() {
    // The scan runs from the top: with several focused lines the first wins, and with none
    // m_iFocus stays -1.
    m_iFocus = -1;
    for (int i = 0; i < iGetLineCount(); ++i)
        if (m_lines[i].state & kFocused) {
            m_iFocus = i;
            return;
        }
}
