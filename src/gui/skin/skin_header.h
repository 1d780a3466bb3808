// The media list's skinned header: sections drawn in the frame blues with white captions; the
// pressed section's caption uses "Arial Black" 10 (the nearest family where it is missing).
// A view takes it with setHorizontalHeader (QTableView) or setHeader (QTreeView).
#pragma once

#include <QColor>
#include <QFont>
#include <QHeaderView>

class CSkinHeaderCtrl : public QHeaderView {
    Q_OBJECT

public:
    explicit CSkinHeaderCtrl(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // The caption font of a pressed section.
    QFont PressedFont() const;
    int PressedSection() const { return m_pressed; }

    // The mark of the sorted column: a triangle up (ascending) or down at the right of its
    // title. Kept apart from the header's own sort indicator, which a click turns by itself.
    void SetSortMark(int section, bool ascending);
    void ClearSortMark();
    int SortMarkSection() const { return m_markSection; }
    bool SortMarkAscending() const { return m_markAscending; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_markSection = -1;
    bool m_markAscending = true;
    int m_pressed = -1;
};
