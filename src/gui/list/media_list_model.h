// The media list as a Qt table model: a thin view of the list document. Every cell is asked of
// the document when it is painted; the document's change notices become the model's signals, so
// the view keeps its current line and selection through sorts.
#pragma once

#include <QAbstractTableModel>

#include "app/list_observer.h"

class CListDocument;

class CMediaListModel : public QAbstractTableModel, public ListDocumentObserver {
    Q_OBJECT

public:
    explicit CMediaListModel(CListDocument& document, QObject* parent = nullptr);
    ~CMediaListModel() override;

    CListDocument& Document() { return m_document; }
    // True while the document adds, removes or reorders lines: the view's selection then still
    // speaks of the old lines and must not be copied back into the document.
    bool IsChangingLines() const { return m_changing > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edited name is not stored here: renameRequested tells the window, which renames the file.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void renameRequested(int line, const QString& newName);
    // The document changed the selection or focus itself (search, select all, box switch).
    void documentSelectionChanged();
    void columnModeChanged(bool simple);

private:
    void OnBeginReset() override;
    void OnEndReset() override;
    void OnBeginInsertLines(int first, int last) override;
    void OnEndInsertLines() override;
    void OnBeginRemoveLines(int first, int last) override;
    void OnEndRemoveLines() override;
    void OnLinesChanged(int first, int last) override;
    void OnBeginReorder() override;
    void OnEndReorder(const std::vector<int>& newLineOfOld) override;
    void OnSelectionChanged() override;
    void OnColumnModeChanged(bool simple) override;

    CListDocument& m_document;
    int m_changing = 0;
};
