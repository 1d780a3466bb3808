#include "gui/list/media_list_view.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFontInfo>
#include <QHeaderView>
#include <QItemSelection>
#include <QStyledItemDelegate>
#include <QTimer>

#include "app/list_document.h"
#include "gui/list/media_list_model.h"
#include "gui/list/media_type_icons.h"
#include "gui/skin/skin_header.h"
#include "gui/skin/skin_scrollbar.h"
#include "gui/transfer/file_drag.h"

namespace {

constexpr int kLineHeight = 18;

// Cells drawn as the style draws them, without the focus frame: a full-row selection shows the
// line, a frame around one cell of it would only look like a cell of its own.
class NoFocusFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

}  // namespace

CMediaListView::CMediaListView(CListDocument& document, QWidget* parent)
    : QTableView(parent), m_document(document), m_model(new CMediaListModel(document, this)) {
    m_header = new CSkinHeaderCtrl(Qt::Horizontal, this);
    setHorizontalHeader(m_header);
    setVerticalScrollBar(new CSkinVerticleScrollbar(this));
    setModel(m_model);
    setItemDelegate(new NoFocusFrameDelegate(this));
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setIconSize(QSize(kMediaIconSize, kMediaIconSize));
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(true);
    // Drags out carry files; drops in are files to index. The view never moves its own lines.
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kLineHeight);
    verticalHeader()->setMinimumSectionSize(kLineHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    // Verdana 12 where it exists; the wider stand-ins of other systems get 11 so the fixed
    // column widths still hold their texts.
    QFont font("Verdana");
    font.setPixelSize(QFontInfo(font).family() == QLatin1String("Verdana") ? 12 : 11);
    setFont(font);
    // The titles a pixel smaller: the fixed widths of the narrow columns hold them whole.
    QFont titleFont = font;
    titleFont.setPixelSize(font.pixelSize() - 1);
    horizontalHeader()->setFont(titleFont);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CMediaListView::OnHeaderClicked);
    connect(m_model, &CMediaListModel::renameRequested, this, &CMediaListView::renameRequested);
    connect(m_model, &CMediaListModel::columnModeChanged, this, [this](bool) { ApplyColumnLayout(); });
    // The document's own selection changes can come one line at a time (a search): one copy into
    // the view when the event loop gets back.
    connect(m_model, &CMediaListModel::documentSelectionChanged, this, [this] {
        if (m_syncing || m_syncQueued) return;
        m_syncQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_syncQueued = false;
            SyncSelectionFromDocument();
        });
    });
    // The document moves selection and focus with the lines: after a sort or a reset the view
    // takes them again.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &CMediaListView::SyncSelectionFromDocument);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CMediaListView::SyncSelectionFromDocument);
    // The sorted column's title carries the direction of its sort; any other reordering (a menu
    // sort, another box) takes the mark away.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { m_header->ClearSortMark(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_header->ClearSortMark(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CMediaListView::SyncSelectionFromDocument);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit lineActivated(index.row());
    });
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    ApplyColumnLayout();
}

CMediaListView::~CMediaListView() = default;

void CMediaListView::ApplyColumnLayout() {
    const bool simple = m_document.IsSimpleMode();
    // The widths add up to the list's width plus one pixel: one less keeps a scroll bar away.
    const int listWidth = (viewport()->width() > 0 ? viewport()->width() : width()) - 1;
    const auto widths = GetColumnWidths(simple, listWidth);
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < listcol::kCount; ++column) {
        const int w = widths[static_cast<std::size_t>(column)];
        setColumnHidden(column, w == 0);
        if (w > 0) {
            header->setSectionResizeMode(column, IsColumnLocked(column, simple) ? QHeaderView::Fixed : QHeaderView::Interactive);
            setColumnWidth(column, w);
        }
    }
    setEditTriggers(IsRenameAllowed(simple) ? QAbstractItemView::EditKeyPressed : QAbstractItemView::NoEditTriggers);
    viewport()->update();
}

bool CMediaListView::EditLineName(int line) {
    if (!IsRenameAllowed(m_document.IsSimpleMode()) || line < 0 || line >= m_model->rowCount()) return false;
    const QModelIndex index = m_model->index(line, listcol::kName);
    setCurrentIndex(index);
    edit(index);
    return state() == QAbstractItemView::EditingState;
}

void CMediaListView::SyncSelectionFromDocument() {
    if (!selectionModel()) return;
    m_syncing = true;
    QItemSelection selection;
    const int count = m_document.iGetLineCount();
    const int lastColumn = listcol::kCount - 1;
    for (int line = 0; line < count; ++line) {
        if (!m_document.IsSelected(line)) continue;
        int end = line;
        while (end + 1 < count && m_document.IsSelected(end + 1)) ++end;
        selection.select(m_model->index(line, 0), m_model->index(end, lastColumn));
        line = end;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int focus = m_document.iGetFocusedLine();
    if (focus >= 0)
        selectionModel()->setCurrentIndex(m_model->index(focus, 0), QItemSelectionModel::NoUpdate);
    else
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void CMediaListView::SyncSelectionToDocument() {
    if (m_syncing || !selectionModel() || m_model->IsChangingLines()) return;
    std::vector<int> lines;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int line = range.top(); line <= range.bottom(); ++line) lines.push_back(line);
    const QModelIndex current = selectionModel()->currentIndex();
    m_document.SetSelection(lines, current.isValid() ? current.row() : -1);
}

void CMediaListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    SyncSelectionToDocument();
}

void CMediaListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    SyncSelectionToDocument();
}

void CMediaListView::OnHeaderClicked(int column) {
    const bool ascending = m_document.iGetSortDirection(column) == 0;
    m_document.SortByHeader(column);
    m_header->SetSortMark(column, ascending);
}

QModelIndex CMediaListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int rows = m_model->rowCount();
    if ((action == MoveHome || action == MoveEnd) && rows > 0) {
        const QModelIndex current = currentIndex();
        const int column = current.isValid() ? current.column() : 0;
        return m_model->index(action == MoveHome ? 0 : rows - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void CMediaListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ApplyColumnLayout();
}

void CMediaListView::contextMenuEvent(QContextMenuEvent* event) { emit contextMenuWanted(event->globalPos()); }

void CMediaListView::startDrag(Qt::DropActions) {
    emit dragOutWanted();
}

void CMediaListView::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsFileDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CMediaListView::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsFileDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CMediaListView::dropEvent(QDropEvent* event) {
    if (!AcceptsFileDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    QByteArrayList paths;
    for (const std::string& path : DroppedFilePaths(event->mimeData())) paths << QByteArray::fromStdString(path);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(paths);
}
