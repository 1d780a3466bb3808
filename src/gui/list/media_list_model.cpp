/*
 * Serves the list document to Qt's views as a flat table, reading every cell, title and flag from
 * the document when it is asked for and caching nothing. The constructor makes the model the
 * document's observer, so the document's begin and end notices drive Qt's paired row, reset and
 * layout calls. m_changing counts the pairs still open. An edited name is not written back; it
 * goes out as renameRequested.
 */
#include "gui/list/media_list_model.h"

#include <QBrush>
#include <QColor>

#include "app/find_summary.h"
#include "app/list_document.h"
#include "gui/list/media_type_icons.h"
#include "gui/transfer/local_file_url.h"

namespace {

const QColor kRowLight(239, 245, 255);
const QColor kRowDark(207, 225, 255);

// Right alignment is also the result for any value the switch does not list.
Qt::Alignment AlignmentOf(int column) {
    switch (GetColumnAlign(column)) {
        case ColumnAlign::kLeft: return Qt::AlignLeft | Qt::AlignVCenter;
        case ColumnAlign::kCentre: return Qt::AlignCenter;
        case ColumnAlign::kRight: break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

}  // namespace

CMediaListModel::CMediaListModel(CListDocument& document, QObject* parent)
    : QAbstractTableModel(parent), m_document(document) {
    // The document keeps this pointer until the destructor clears it, so the document must outlive
    // the model that refers to it.
    m_document.SetObserver(this);
}

CMediaListModel::~CMediaListModel() { m_document.SetObserver(nullptr); }

int CMediaListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_document.iGetLineCount();
}

int CMediaListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : listcol::kCount; }

QVariant CMediaListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int line = index.row();
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            if (role == Qt::ToolTipRole && column != listcol::kName) return {};
            // A found line names its box; the editor still gets the bare name.
            if (role != Qt::EditRole && column == listcol::kName && m_document.IsShowingFound())
                return DisplayNameQString(FoundNameText(m_document, line));
            return DisplayNameQString(m_document.GetItemText(line, column));
        case Qt::DecorationRole:
            if (column == listcol::kName) return MediaTypePixmap(m_document.iGetItemIcon(line));
            return {};
        case Qt::TextAlignmentRole: return QVariant::fromValue(AlignmentOf(column));
        case Qt::BackgroundRole: return QBrush(line % 2 ? kRowDark : kRowLight);
        default: return {};
    }
}

QVariant CMediaListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(GetColumnTitle(section, m_document.IsSimpleMode()).data());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(section));
    return {};
}

Qt::ItemFlags CMediaListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid()) flags |= Qt::ItemIsDragEnabled;
    // Every valid cell can start a drag; only the name column can be edited, and only when the
    // mode allows renaming.
    if (index.isValid() && index.column() == listcol::kName && IsRenameAllowed(m_document.IsSimpleMode()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool CMediaListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != listcol::kName) return false;
    const QString name = value.toString();
    // An emptied name goes on too, to be refused with a message; an unchanged one does nothing.
    if (name == data(index, Qt::EditRole).toString()) return false;
    // True tells Qt the edit was taken, but the cell keeps the document's name until the document
    // renames the line and reports it.
    emit renameRequested(index.row(), name);
    return true;
}

void CMediaListModel::OnBeginReset() {
    // Each begin raises m_changing before Qt's begin call and each end lowers it, so
    // IsChangingLines holds across the whole notice pair.
    ++m_changing;
    beginResetModel();
}
void CMediaListModel::OnEndReset() {
    endResetModel();
    --m_changing;
}
void CMediaListModel::OnBeginInsertLines(int first, int last) {
    ++m_changing;
    beginInsertRows({}, first, last);
}
void CMediaListModel::OnEndInsertLines() {
    endInsertRows();
    --m_changing;
}
void CMediaListModel::OnBeginRemoveLines(int first, int last) {
    ++m_changing;
    beginRemoveRows({}, first, last);
}
void CMediaListModel::OnEndRemoveLines() {
    // Unlike the other end handlers, the count drops before Qt's end call, so slots run from
    // rowsRemoved already see IsChangingLines as false.
    --m_changing;
    endRemoveRows();
}

void CMediaListModel::OnLinesChanged(int first, int last) {
    emit dataChanged(index(first, 0), index(last, listcol::kCount - 1));
}

void CMediaListModel::OnBeginReorder() {
    ++m_changing;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}

// newLineOfOld[r] is where old line r went: with {2, 0, 1}, a persistent index on row 0 moves to
// row 2 in the same column, and a row outside the vector becomes invalid.
void CMediaListModel::OnEndReorder(const std::vector<int>& newLineOfOld) {
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        const int row = old.row();
        after.push_back(row >= 0 && row < static_cast<int>(newLineOfOld.size()) ? index(newLineOfOld[row], old.column())
                                                                                 : QModelIndex());
    }
    changePersistentIndexList(before, after);
    --m_changing;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CMediaListModel::OnSelectionChanged() { emit documentSelectionChanged(); }

void CMediaListModel::OnColumnModeChanged(bool simple) {
    // Every section is announced because the titles depend on the mode.
    emit headerDataChanged(Qt::Horizontal, 0, listcol::kCount - 1);
    emit columnModeChanged(simple);
}
