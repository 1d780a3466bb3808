// Finding across every box from the main window: the find bar's wiring, the found lines in the
// list, the counts in the box pane, and the way back to a box.
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>

#include "app/find_summary.h"
#include "gui/list/media_list_view.h"
#include "gui/main/find_bar.h"
#include "gui/main/main_window.h"
#include "gui/pane/left_pan.h"
#include "gui/pane/sel_list_ctrl.h"

// A find request goes to RunFind; Esc in the bar ends finding with the box restored and returns
// focus to the list.
void CMainDLG::ConnectFindBar() {
    connect(m_findBar, &CFindBar::findRequested, this, &CMainDLG::RunFind);
    connect(m_findBar, &CFindBar::escapePressed, this, [this] {
        EndFind(true);
        m_list->setFocus();
    });
    connect(m_findBar, &CFindBar::leaveToList, this, [this] {
        // Leaving the bar does nothing unless found lines exist; with none selected, the first is
        // selected and focused so the arrows and Enter act on it.
        if (!IsFinding() || m_document.iGetLineCount() == 0) return;
        m_list->setFocus();
        if (m_document.iGetSelectedCount() == 0) {
            m_document.SetSelected(0, true);
            m_document.SetFocused(0, true);
            m_list->SyncSelectionFromDocument();
        }
    });
    // Ctrl+F goes to the find bar; the search window stays on the menus.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &CMainDLG::TakeFindKey);
}

bool CMainDLG::TakeFindKey() {
    // True is returned even while busy, so the key is always taken; focus moves only when a run
    // could start.
    if (CanStartRun()) m_findBar->FocusEdit();
    return true;
}

void CMainDLG::RunFind(const QString& text, bool inFolders) {
    if (!CanStartRun()) return;
    // Blank or whitespace-only text ends a find instead of searching.
    if (text.trimmed().isEmpty()) {
        if (IsFinding()) EndFind(true);
        return;
    }
    // The box's scroll is kept only on the first find, so a refined search still returns to the
    // box's position, not the found list's.
    if (!IsFinding()) m_scrollBeforeFind = m_list->verticalScrollBar()->value();
    std::vector<int> paneOrder;
    // The boxes in the pane's line order, one entry per pane line.
    for (int line = 0; line < m_pane->Model().iGetLineCount(); ++line) paneOrder.push_back(m_pane->Model().BoxOfLine(line));
    const FindResult found = m_findIndex.Find(MakeFindQuery(text.toLocal8Bit().toStdString(), inFolders), paneOrder);
    m_document.ShowFound(found.rows);
    m_list->scrollToTop();
    ShowFindState(found.countOfBox);
}

void CMainDLG::ShowFindState(const std::vector<int>& countOfBox) {
    SetStatus(FoundSummaryText(countOfBox));
    m_pane->ShowFindCounts(countOfBox);
}

void CMainDLG::EndFind(bool restore) {
    m_findBar->Clear();
    m_pane->ShowFindCounts({});
    // The bar and the counts are cleared even when nothing was being found or restore is false;
    // only the lines, selection and scroll depend on both.
    if (!restore || !IsFinding()) return;
    m_document.EndFound(true);
    m_list->SyncSelectionFromDocument();
    m_list->doItemsLayout();  // the scroll range of the box's lines, before the old position is set
    m_list->verticalScrollBar()->setValue(m_scrollBeforeFind);
    ShowBoxSummary();
}

void CMainDLG::ShowFoundInItsBox() {
    if (!IsFinding()) return;
    int line = m_document.iGetNextSelected(-1);
    if (line < 0) line = m_list->currentIndex().row();
    if (line < 0 || line >= m_document.iGetLineCount()) return;
    // Box and slot are read before finding ends, because afterwards the document holds the box's
    // lines and this line number points elsewhere.
    const int box = m_document.iGetLineBox(line);
    const int slot = m_document.iGetLineSlot(line);
    if (box == m_obSectInfo.iGetCurSect()) {
        EndFind(true);
    } else {
        m_pane->BoxList()->SelectLine(m_pane->Model().LineOfBox(box));
        ShowBox(box);  // ends finding
    }
    m_document.ClearSelection();
    // The first line with the same slot is selected, focused and centred; if none matches, nothing
    // stays selected.
    for (int i = 0; i < m_document.iGetLineCount(); ++i) {
        if (m_document.iGetLineSlot(i) != slot) continue;
        m_document.SetSelected(i, true);
        m_document.SetFocused(i, true);
        m_list->SyncSelectionFromDocument();
        m_list->scrollTo(m_list->model()->index(i, 0), QAbstractItemView::PositionAtCenter);
        break;
    }
    ShowBoxSummary();
    m_list->setFocus();
}

bool CMainDLG::FindKeyOnList(QKeyEvent* key) {
    // Only Return or Enter while finding is taken; Ctrl+Enter goes to the line's box, plain Enter
    // opens the file.
    if (!IsFinding() || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)) return false;
    if (key->modifiers() & Qt::ControlModifier)
        ShowFoundInItsBox();
    else
        OpenLineFile(m_list->currentIndex().row());
    return true;
}
