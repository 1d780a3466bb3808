// The box list of the box pane: one column of box names that the control draws itself from its
// colour slots, 20-pixel lines, and in-place editing of a name. It tells its owner about the
// person's activity (a left button release, a key release, a click) so the owner can follow the
// selection, and asks the owner whether an edited name may stand.
#pragma once

#include <QColor>
#include <QListWidget>
#include <array>
#include <functional>

class CSelListCtrl : public QListWidget {
    Q_OBJECT

public:
    // Colour slots; other numbers are not slots.
    enum ColorSlot : int {
        kSlotText = 1,
        kSlotBack = 2,
        kSlotSelText = 3,         // a selected line while the list has the focus
        kSlotSelBack = 4,
        kSlotSelTextNoFocus = 9,  // a selected line without the focus
        kSlotSelBackNoFocus = 10,
    };
    // What the activity signal reports, numbered as the owner expects them.
    enum Activity : int { kKeyReleased = 0, kLeftReleased = 1, kClicked = 2 };

    static constexpr int kLineHeight = 20;
    static constexpr int kTextIndent = 2;
    // A line's item may carry a count (an int) under this role: it is drawn at the line's right
    // end, the name shortened to make room (the found files of each box while finding).
    static constexpr int kCountRole = Qt::UserRole + 1;

    explicit CSelListCtrl(QWidget* parent = nullptr);
    ~CSelListCtrl() override;

    // Sets one slot's colour; numbers that are no slot change nothing.
    void SetColor(int slot, const QColor& color);
    // The slot's colour; an invalid colour for a number that is no slot.
    QColor Color(int slot) const;
    // Whether a selected line keeps its selected look while the list has no focus (on by default).
    void SetShowSelectionAlways(bool show);
    bool ShowsSelectionAlways() const { return m_showSelAlways; }

    struct CellColors {
        QColor text;
        QColor back;
    };
    // The colours a line is drawn in.
    CellColors ColorsFor(bool selected, bool listHasFocus) const;

    // Decides the end of an in-place edit: true when `text` may become line `line`'s name (the
    // handler then sets the line's text itself). Without a handler any non-empty text stands.
    using EditHandler = std::function<bool(int line, const QString& text)>;
    void SetEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }
    // The most bytes (narrow encoding) the in-place editor takes; 0 for no limit.
    void SetEditByteLimit(int bytes) { m_editByteLimit = bytes; }
    int EditByteLimit() const { return m_editByteLimit; }
    // Opens the in-place editor on a line; false for a bad line.
    bool EditLine(int line);
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    // The editor's end: asks the handler, as above.
    bool CommitEdit(int line, const QString& text);

    // The first selected line, or -1.
    int FirstSelectedLine() const;
    // Makes `line` the one selected and current line, scrolled into view.
    void SelectLine(int line);

signals:
    // kKeyReleased with the key code, or kLeftReleased / kClicked with 0.
    void UserActivity(int kind, int key);
    // A right click (or the menu key): where the box menu should open, in global coordinates.
    void MenuRequested(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static int SlotIndex(int slot);

    std::array<QColor, 6> m_colors;
    bool m_showSelAlways = true;
    EditHandler m_editHandler;
    int m_editByteLimit = 0;
};
