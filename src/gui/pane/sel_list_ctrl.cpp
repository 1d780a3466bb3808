/*
 * A QListWidget whose own delegate paints every line from a six-entry colour table, ignoring the
 * style. It can add a count at a line's right end and gives the in-place editor a byte limit.
 * Colour slots use sparse numbers, which SlotIndex maps to m_colors positions in kSlotNumbers
 * order. Editing opens only through EditLine; the delegate's setModelData passes the text to
 * CommitEdit, which defers to the owner's handler. The event overrides keep the selection on empty
 * clicks and turn releases, clicks and menu requests into signals.
 */
#include "gui/pane/sel_list_ctrl.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QValidator>

namespace {

// The position of each slot here is its index into m_colors, so this order must match the
// constructor's colour list; slot 9, for example, maps to index 4.
constexpr int kSlotNumbers[6] = {CSelListCtrl::kSlotText,           CSelListCtrl::kSlotBack,
                                 CSelListCtrl::kSlotSelText,        CSelListCtrl::kSlotSelBack,
                                 CSelListCtrl::kSlotSelTextNoFocus, CSelListCtrl::kSlotSelBackNoFocus};

// Refuses an edit that would make the name longer, in the narrow encoding it is kept in, than
// the field that keeps it: typing stops at the limit instead of the name being cut later.
class NarrowLengthValidator : public QValidator {
public:
    NarrowLengthValidator(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    State validate(QString& input, int&) const override {
        // Counts bytes after local 8-bit conversion, so a character needing several bytes uses up
        // more of the limit. An edit or paste that would overrun is refused as a whole.
        return input.toLocal8Bit().size() <= m_limit ? Acceptable : Invalid;
    }

private:
    int m_limit;
};

// Draws every cell from the control's slots and hands the end of an edit back to the control.
class SelListDelegate : public QStyledItemDelegate {
public:
    explicit SelListDelegate(CSelListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The colours depend on whether the list widget itself has the focus, not on the item's
        // focus state.
        const bool selected = option.state & QStyle::State_Selected;
        const CSelListCtrl::CellColors colors = m_list->ColorsFor(selected, m_list->hasFocus());
        const QRect cell = option.rect;
        painter->save();
        // The whole cell is filled from the slots and the base delegate's paint is never called,
        // so the style's own highlight never shows.
        painter->fillRect(cell, colors.back);
        int textLeft = cell.left() + CSelListCtrl::kTextIndent;
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (!icon.isNull()) {
            // A 16 by 16 icon is used when the list has no valid icon size. It sits at the cell's
            // left edge, centred vertically, and the text starts one indent past its right edge.
            const QSize size = m_list->iconSize().isValid() ? m_list->iconSize() : QSize(16, 16);
            const QRect iconRect(cell.left(), cell.top() + (cell.height() - size.height()) / 2, size.width(),
                                 size.height());
            icon.paint(painter, iconRect);
            textLeft = iconRect.right() + 1 + CSelListCtrl::kTextIndent;
        }
        // Clamped at zero so a cell narrower than the icon and indent still gives a valid
        // rectangle.
        QRect textRect(textLeft, cell.top(), std::max(0, cell.right() + 1 - textLeft), cell.height());
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->setFont(option.font);
        painter->setPen(colors.text);
        if (const QVariant count = index.data(CSelListCtrl::kCountRole); count.isValid()) {
            const QString countText = QString::number(count.toInt());
            // The count's box is its text width plus two indents, and the name stops one indent
            // before it. A count 14 pixels wide gets an 18-pixel box, and the name ends 2 pixels
            // to its left.
            const int width = option.fontMetrics.horizontalAdvance(countText) + 2 * CSelListCtrl::kTextIndent;
            const QRect countRect(cell.right() + 1 - width, cell.top(), width, cell.height());
            painter->drawText(countRect, Qt::AlignCenter | Qt::TextSingleLine, countText);
            textRect.setRight(countRect.left() - CSelListCtrl::kTextIndent);
        }
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Every line is 20 pixels whatever the font, which the uniform item sizes set in the
        // constructor rely on.
        size.setHeight(CSelListCtrl::kLineHeight);
        return size;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The validator is added only to line editors and only when a positive limit is set.
        // Parented to the editor, it goes away with it.
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && m_list->EditByteLimit() > 0)
            edit->setValidator(new NarrowLengthValidator(m_list->EditByteLimit(), edit));
        return editor;
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The editor covers the whole cell, the icon area included.
        editor->setGeometry(option.rect);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        // Nothing is written to the model here: CommitEdit or the owner's handler decides whether
        // the line's text changes.
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) m_list->CommitEdit(index.row(), edit->text());
    }

private:
    CSelListCtrl* m_list;
};

}  // namespace

CSelListCtrl::CSelListCtrl(QWidget* parent) : QListWidget(parent) {
    // Order: text, back, selected text, selected back, selected text without focus, selected back
    // without focus.
    m_colors = {QColor(0, 0, 0),       QColor(117, 148, 205), QColor(255, 255, 255),
                QColor(25, 89, 175),   QColor(255, 255, 255), QColor(111, 111, 111)};
    setItemDelegate(new SelListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);  // editing opens only when the owner asks
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideRight);
    QPalette pal = palette();
    // The palette's Base matches the back slot, so the empty area below the last line has the same
    // colour as the lines.
    pal.setColor(QPalette::Base, m_colors[1]);
    setPalette(pal);
    // A click reports with 0 as its key, as the signal's contract says.
    connect(this, &QListWidget::clicked, this, [this] { emit UserActivity(kClicked, 0); });
}

CSelListCtrl::~CSelListCtrl() {
    // An editor still open is dropped, not committed: the view is half gone when it closes.
    disconnect(itemDelegate(), nullptr, this, nullptr);
}

// A linear search over six entries; -1 marks a number that is no slot.
int CSelListCtrl::SlotIndex(int slot) {
    for (int i = 0; i < 6; ++i)
        if (kSlotNumbers[i] == slot) return i;
    return -1;
}

void CSelListCtrl::SetColor(int slot, const QColor& color) {
    const int index = SlotIndex(slot);
    if (index < 0) return;
    m_colors[static_cast<std::size_t>(index)] = color;
    // Only the back slot touches the palette, which keeps the empty area in step with the lines.
    if (slot == kSlotBack) {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, color);
        setPalette(pal);
    }
    // The delegate reads colours only when it paints, so a repaint is needed for the change to
    // show.
    viewport()->update();
}

QColor CSelListCtrl::Color(int slot) const {
    const int index = SlotIndex(slot);
    return index < 0 ? QColor() : m_colors[static_cast<std::size_t>(index)];
}

void CSelListCtrl::SetShowSelectionAlways(bool show) {
    m_showSelAlways = show;
    viewport()->update();
}

CSelListCtrl::CellColors CSelListCtrl::ColorsFor(bool selected, bool listHasFocus) const {
    // Focus wins. Without focus, a selected line gets the no-focus pair only while show-always is
    // on; otherwise it looks like any other line.
    if (selected && listHasFocus) return {Color(kSlotSelText), Color(kSlotSelBack)};
    if (selected && m_showSelAlways) return {Color(kSlotSelTextNoFocus), Color(kSlotSelBackNoFocus)};
    return {Color(kSlotText), Color(kSlotBack)};
}

bool CSelListCtrl::EditLine(int line) {
    QListWidgetItem* line_item = item(line);
    if (!line_item) return false;
    // The editable flag stays on the item afterwards. editItem needs it, since the view's edit
    // triggers never open editors by themselves.
    line_item->setFlags(line_item->flags() | Qt::ItemIsEditable);
    scrollToItem(line_item);
    setFocus(Qt::OtherFocusReason);
    editItem(line_item);
    // Reports whether an editor actually opened, not only whether the line exists.
    return IsEditing();
}

bool CSelListCtrl::CommitEdit(int line, const QString& text) {
    if (!item(line)) return false;
    // With a handler its answer is returned as is, and the handler must set the text itself.
    if (m_editHandler) return m_editHandler(line, text);
    // Without a handler, empty text is refused and the line keeps its name.
    if (text.isEmpty()) return false;
    item(line)->setText(text);
    return true;
}

int CSelListCtrl::FirstSelectedLine() const {
    // With single selection this is the only selected line; -1 for an empty list or no selection.
    for (int line = 0; line < count(); ++line)
        if (item(line)->isSelected()) return line;
    return -1;
}

void CSelListCtrl::SelectLine(int line) {
    QListWidgetItem* line_item = item(line);
    if (!line_item) return;
    // ClearAndSelect makes this the sole selected line and the current one in one step.
    setCurrentItem(line_item, QItemSelectionModel::ClearAndSelect);
    scrollToItem(line_item);
}

void CSelListCtrl::mousePressEvent(QMouseEvent* event) {
    // A press below the last line keeps the selection: the pane always shows which box is open.
    if (!indexAt(event->position().toPoint()).isValid()) {
        if (state() == QAbstractItemView::EditingState) setFocus(Qt::MouseFocusReason);  // ends the edit
        // Accepted so the press goes neither to the base class nor to the parent.
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void CSelListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // The base class runs first, so the selection has already changed when the owner hears of the
    // release.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit UserActivity(kLeftReleased, 0);
}

void CSelListCtrl::keyReleaseEvent(QKeyEvent* event) {
    QListWidget::keyReleaseEvent(event);
    // Held keys repeat their releases on some systems; only the real release counts.
    if (!event->isAutoRepeat()) emit UserActivity(kKeyReleased, event->key());
}

void CSelListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QPoint global = event->globalPos();
    // A keyboard request has no useful mouse point, so the menu opens at the centre of the first
    // selected line, or at the viewport's top-left corner when nothing is selected.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QListWidgetItem* selected = item(FirstSelectedLine());
        const QRect lineRect = selected ? visualItemRect(selected) : QRect();
        global = viewport()->mapToGlobal(lineRect.isValid() ? lineRect.center() : QPoint(0, 0));
    }
    event->accept();
    emit MenuRequested(global);
}

void CSelListCtrl::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    // Selected colours depend on the focus (see ColorsFor), so every line is repainted when the
    // focus comes or goes.
    viewport()->update();
}

void CSelListCtrl::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    viewport()->update();
}
