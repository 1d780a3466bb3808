// The media list without its window: one line per live row of the current box, in list order,
// with each line's selection and focus. A line holds only its row's slot number; every cell text
// is made from the row when it is asked for, so a box of 65,535 rows costs 8 bytes a line here.
// The window layer draws GetItemText and turns clicks and menu commands into the calls below.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/find_index.h"
#include "app/list_columns.h"
#include "app/list_observer.h"

class CSectInfo;

// The status line while ShowBox fills the list.
inline constexpr const char* kLoadingListText = "미디어 리스트를 불러오고 있습니다. 잠시 기다려 주십시오.";

// The sort menu's commands and the column each sorts by.
enum class MenuSort : int {
    kFolderName = 32811,   // column 13 as text
    kCreated = 32812,      // column 20 as text
    kModified = 32813,     // column 18 as number
    kAddedOrder = 32814,   // column 17 as number
    kSelectedTop = 32815,  // column 21 as number: selected lines first
};

class CListDocument {
public:
    explicit CListDocument(CSectInfo& store);
    CListDocument(const CListDocument&) = delete;
    CListDocument& operator=(const CListDocument&) = delete;

    // The view that follows the document's changes (one at a time; null for none).
    void SetObserver(ListDocumentObserver* observer) { m_observer = observer; }

    CSectInfo& Store() { return m_store; }
    const CSectInfo& Store() const { return m_store; }

    // ---- lines ----
    int iGetLineCount() const { return static_cast<int>(m_lines.size()); }
    // The slot of the line's row, or -1 for a bad line.
    int iGetLineSlot(int line) const;
    // The box of the line's row: the current box, or for a found line the box it was found in;
    // -1 for a bad line.
    int iGetLineBox(int line) const;
    // The line's row in its box; null for a bad line or a slot that names no row.
    // Deleted (name-cleared) rows are returned too; callers that need a file check the name.
    const MediaRow* pGetLineRow(int line) const;
    MediaRow* pGetLineRow(int line);
    // The cell text of columns 0 to 21, made from the row; "" when the line names no row.
    std::string GetItemText(int line, int column) const;
    // The icon index of the line: its row's media type code (0 when there is no row).
    int iGetItemIcon(int line) const;

    // ---- filling ----
    // Empties the list, makes `box` the store's current box and shows its live rows in the order
    // of adding; applies the box's column mode when it differs from the one last applied; resets
    // the direction flags. The number of lines. The window shows the loading text before and the
    // box summary after.
    int ShowBox(int box);
    // line -1 appends a line for the row in `slot`; otherwise line `line` is rewritten to show
    // it. The line; -1 when the slot is empty, -2 when its row is deleted, -3 for a bad line.
    int ShowRow(int box, int slot, int line);
    // Appends a line for each live row among `rowSlots`, in order, told to the view as one insert.
    // The number of lines added.
    int AppendRows(int box, const std::vector<int>& rowSlots);
    // Clears the name of the line's row in the current box and removes the line.
    void DeleteLine(int line);
    // DeleteLine for many lines at once (any order, duplicates ignored); one pass over the list.
    void DeleteLines(const std::vector<int>& lines);
    // Removes every line without touching the rows.
    void Clear();
    // After lines were deleted: the row of line i gets iAddedOrder i, so a later sort by order of
    // adding keeps the current order. Found lines of several boxes are left alone: their list
    // order is not any box's order.
    void RenumberAddedOrder();
    // For callers that changed the rows of lines first..last in place (a rename): tells the view.
    void NotifyLinesChanged(int first, int last);

    // ---- found lines (finding across every box) ----
    // Shows the found rows, of any box, in place of the box's lines. The first call keeps the
    // box's lines, selection, focus and sort directions aside; later calls replace the found
    // lines. The current box stays as it was.
    void ShowFound(const std::vector<FoundRow>& rows);
    bool IsShowingFound() const { return m_found; }
    // Ends the found lines. With restore, the box's lines come back as they were, less those
    // whose rows were deleted meanwhile; without, the list is left for a ShowBox to fill.
    void EndFound(bool restore);

    // ---- column modes ----
    // The mode last applied to the list (it starts in normal mode).
    bool IsSimpleMode() const { return m_bSimple; }
    // Applies a mode and stores it in the current box. Titles, widths and locks of the mode are
    // in list_columns.h; column 0's texts follow the mode from now on.
    void ApplyColumnMode(bool simple);
    // The columns the mode shows, in order.
    static std::vector<int> VisibleColumns(bool simple);

    // ---- sorting ----
    // The menu sorts: text compares bytes as unsigned, number compares 64-bit integers; the
    // column's direction flag decides ascending (0) or descending (1) and is inverted after.
    // For column 21 the lines' keys are set from the selection first ("0" selected, "1" not) and
    // the sort is always ascending; nothing happens without a selection.
    void SortList(int column, bool textCompare);
    void SortByMenu(MenuSort command);
    // A header click: number columns compare as floating values of their texts (45khz as 45),
    // F.SIZE and F.BITSRATE by the exact values of columns 14 and 15; text columns as bytes.
    void SortByHeader(int column);
    // 0: the coming sort on the column is ascending; 1: descending.
    int iGetSortDirection(int column) const;
    void ResetSortDirections();
    // The first four texts of the sort menu (index 0 to 3: folder and name, creation time,
    // last-write time, order of adding), naming the direction the coming sort will take.
    std::string SortMenuText(int index) const;

    // ---- selection and focus ----
    bool IsSelected(int line) const;
    bool IsFocused(int line) const;
    void SetSelected(int line, bool selected);
    // At most one line has the focus; focusing one takes it from the other.
    void SetFocused(int line, bool focused);
    int iGetFocusedLine() const { return m_iFocus; }
    int iGetSelectedCount() const;
    // The first selected line after `after` (-1: from the start), or -1.
    int iGetNextSelected(int after = -1) const;
    std::vector<int> GetSelectedLines() const;
    void SelectAll();
    // Every selected line loses its selected and focused state.
    void ClearSelection();
    // The view's selection taken over in one step: exactly `lines` selected, `focus` focused
    // (-1 for none). No notice goes back to the view.
    void SetSelection(const std::vector<int>& lines, int focus);

    // Refuses a second summing while one runs (the sums of list_summary.h use it).
    class SumGuard {
    public:
        explicit SumGuard(const CListDocument& doc) : m_doc(doc), m_owned(!doc.m_summing.exchange(true)) {}
        ~SumGuard() {
            if (m_owned) m_doc.m_summing.store(false);
        }
        SumGuard(const SumGuard&) = delete;
        SumGuard& operator=(const SumGuard&) = delete;
        bool Acquired() const { return m_owned; }

    private:
        const CListDocument& m_doc;
        bool m_owned;
    };

private:
    enum : uint8_t { kSelected = 1, kFocused = 2 };
    struct Line {
        int32_t slot;
        uint8_t state;
        int8_t selectedKey;  // column 21: -1 empty, 0 or 1
        int16_t box = -1;    // -1: the current box; a found line names its own
    };
    static_assert(sizeof(Line) == 8);
    // The box's list while found lines are shown.
    struct Stash {
        std::vector<Line> lines;
        int focus = -1;
        std::array<int, listcol::kCount> directions{};
    };
    enum class KeyKind { kText, kInteger, kFloat };

    bool ValidLine(int line) const { return line >= 0 && line < iGetLineCount(); }
    // Line indexes in sorted order; the keys are read once per line, not once per compare.
    std::vector<int> SortedLineOrder(int keyColumn, KeyKind kind, int direction) const;
    void SortLines(int keyColumn, KeyKind kind, int direction);
    void FindFocus();
    // Calls the observer unless there is none or a reset is under way.
    template <typename Notice>
    void Notify(Notice&& notice) {
        if (m_observer && m_quiet == 0) notice(*m_observer);
    }
    void NotifyAllLinesChanged();
    void NotifySelection() {
        Notify([](ListDocumentObserver& o) { o.OnSelectionChanged(); });
    }
    // Removes the lines marked in `doomed` (as many as m_lines), telling the view.
    void RemoveMarkedLines(const std::vector<bool>& doomed);

    CSectInfo& m_store;
    ListDocumentObserver* m_observer = nullptr;
    int m_quiet = 0;  // inside a reset, the finer notices are not sent
    std::vector<Line> m_lines;
    std::array<int, listcol::kCount> m_directions{};
    bool m_bSimple = false;
    int m_iFocus = -1;
    bool m_found = false;
    Stash m_stash;
    mutable std::atomic<bool> m_summing{false};
};
