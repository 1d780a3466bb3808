// The media list on the right of the main window: a table over the list document with the
// skinned header and scroll bar, full-row multi-selection, the column modes' widths and locks,
// header-click sorts through the document (never Qt's own sorting) and in-place renaming of the
// name column in normal mode.
#pragma once

#include <QTableView>

class CListDocument;
class CMediaListModel;

class CSkinHeaderCtrl;

class CMediaListView : public QTableView {
    Q_OBJECT

public:
    explicit CMediaListView(CListDocument& document, QWidget* parent = nullptr);
    ~CMediaListView() override;

    CMediaListModel* ListModel() const { return m_model; }
    CListDocument& Document() { return m_document; }

    // Widths, titles, hidden and locked columns and the rename style of the document's mode, for
    // the list's present width.
    void ApplyColumnLayout();
    // Opens the in-place editor on the line's name (normal mode only). False when refused.
    bool EditLineName(int line);
    // Copies the document's selection and focus into the view.
    void SyncSelectionFromDocument();

signals:
    // A right click over the list: the window opens the file menu.
    void contextMenuWanted(const QPoint& globalPos);
    void renameRequested(int line, const QString& newName);
    void lineActivated(int line);
    // A drag of the selected lines begins; the window runs it (Drag-Out Mode decides what).
    void dragOutWanted();
    // Local files dropped on the list from outside (drops of our own lines are refused).
    void filesDropped(const QByteArrayList& paths);

protected:
    // Home and End go to the first and the last line, as in every list.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnHeaderClicked(int column);
    void SyncSelectionToDocument();

    CListDocument& m_document;
    CMediaListModel* m_model = nullptr;
    bool m_syncing = false;        // a selection copy is under way: no echo
    CSkinHeaderCtrl* m_header = nullptr;  // the horizontal header, owned by the view
    bool m_syncQueued = false;     // a copy from the document waits for the event loop
};
