// The main window's menus, commands and keys.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

#include "app/find_summary.h"
#include "diag/debug_log.h"
#include "gui/list/media_list_view.h"
#include "gui/main/main_window.h"
#include "gui/dialogs/environ_dialog.h"
#include "gui/pane/left_pan.h"

namespace {

// Sort commands are told apart by id range alone, both ends included, so the sort ids must stay
// contiguous; OnCommand casts them straight to MenuSort.
bool IsSortCommand(int id) { return id >= cmd::kSortFolderName && id <= cmd::kSortSelectedTop; }

}  // namespace

// A fresh menu is built on every call, so check marks, greyed items and sort texts match the state
// at that moment; the context-menu caller sets it to delete itself on close.
QMenu* CMainDLG::BuildMenu(MenuPopup popup, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const bool simple = m_document.IsSimpleMode();
    int sortIndex = 0;
    for (const MenuItem& item : MenuItems(popup)) {
        std::string text = item.text;
        // The first four sort texts name the direction the coming sort will take.
        if (popup == MenuPopup::kSort && sortIndex < 4) text = m_document.SortMenuText(sortIndex++);
        QAction* action = menu->addAction(QString::fromUtf8(text.c_str()));
        action->setData(item.id);
        // Both simple-column items carry the same check mark, taken from the document's mode.
        if (item.id == cmd::kFileSimpleColumns || item.id == cmd::kExtraSimpleColumns) {
            action->setCheckable(true);
            action->setChecked(simple);
        }
        // Renaming in place is greyed out while simple columns are shown.
        if (item.id == cmd::kFileRename && simple) action->setEnabled(false);
        // The id is copied so the lambda holds an int rather than a reference into the menu table.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    // Show-in-box is offered only on the file popup, and only while found lines are shown.
    if (popup == MenuPopup::kFile && IsFinding()) {
        menu->addSeparator();
        QAction* action = menu->addAction(QString::fromUtf8(kShowInBoxText));
        action->setData(cmd::kFileShowInBox);
        connect(action, &QAction::triggered, this, [this] { OnCommand(cmd::kFileShowInBox); });
    }
    return menu;
}

void CMainDLG::ToggleSimpleColumns() {
    // Without a current box nothing happens.
    if (m_obSectInfo.pGetCurSect() == nullptr) return;
    m_document.ApplyColumnMode(!m_document.IsSimpleMode());
    m_list->ApplyColumnLayout();
}

void CMainDLG::OnCommand(int id) {
    // Sort ids are handled before the switch, so they need no case of their own.
    if (IsSortCommand(id)) {
        m_document.SortByMenu(static_cast<MenuSort>(id));
        return;
    }
    switch (id) {
        case cmd::kBoxRefresh: StartRefresh(); break;
        case cmd::kBoxAddFiles: AddFilesFromPicker(); break;
        case cmd::kFileSelectAll:
            m_document.SelectAll();
            m_list->SyncSelectionFromDocument();
            break;
        case cmd::kFileFitColumns:
        case cmd::kExtraFitColumns: m_list->ApplyColumnLayout(); break;
        case cmd::kFileSimpleColumns:
        case cmd::kExtraSimpleColumns:
            DebugLog(nullptr, "ID_MENU_39SIMPLECOL_CMD2");
            ToggleSimpleColumns();
            break;
        case cmd::kFileRename: m_list->EditLineName(m_document.iGetNextSelected(-1)); break;
        case cmd::kExtraSave: SaveData(); break;
        case cmd::kExtraSettings: {
            CEnviron dialog(m_settings.iDragOutMode, m_settings.iWithFileMode, this);
            dialog.exec();
            break;
        }
        case cmd::kBoxRename:
        case cmd::kBoxDelete: m_pane->OnCommand(id); break;
        case cmd::kExtraQuit: close(); break;
        case cmd::kFileShowInBox: ShowFoundInItsBox(); break;
        default:
            // Any other id is offered to the list commands, then to copy and move; an id neither
            // knows is ignored.
            if (RunListCommand(id) || RunTransferCommand(id)) break;
            break;
    }
}

void CMainDLG::InstallShortcuts() {
    struct Key {
        QKeySequence keys;
        int id;
        const char* log;
    };
    const Key keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_A), cmd::kFileSelectAll, nullptr},
        {QKeySequence(Qt::CTRL | Qt::Key_O), cmd::kFileSimpleColumns, "ID_MENU_39SIMPLECOL_KDN"},
        {QKeySequence(Qt::CTRL | Qt::Key_S), cmd::kExtraSave, nullptr},
        {QKeySequence(Qt::CTRL | Qt::Key_T), cmd::kFileFitColumns, nullptr},
        {QKeySequence(Qt::Key_F5), cmd::kBoxRefresh, nullptr},
        {QKeySequence(Qt::ALT | Qt::Key_F4), cmd::kExtraQuit, nullptr},
    };
    // Each shortcut fires while any widget in the window has focus, and each is ignored while
    // IsBusy() holds.
    for (const Key& key : keys) {
        auto* shortcut = new QShortcut(key.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = key.id;
        const char* log = key.log;
        connect(shortcut, &QShortcut::activated, this, [this, id, log] {
            if (IsBusy()) return;
            // Only Ctrl+O carries a log text: it logs that and toggles the columns directly, so
            // its id is never passed to OnCommand.
            if (log) {
                DebugLog(nullptr, "%s", log);
                ToggleSimpleColumns();
                return;
            }
            OnCommand(id);
        });
    }
}

void CMainDLG::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Esc goes to reject(), which ends finding or minimises.
        reject();
        event->accept();
        return;
    }
    // Enter does nothing in the main window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CFlatDLG::keyPressEvent(event);
}

bool CMainDLG::eventFilter(QObject* watched, QEvent* event) {
    // The list's keys arrive here because the constructor installs this window as its event
    // filter; returning true keeps a key from the list.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter while finding is checked first, so it opens or shows a found line before the keys
        // below are looked at.
        if (FindKeyOnList(key)) return true;
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            OnCommand(cmd::kFileRename);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            // Shift+Delete deletes the selected lines with their files; Delete with any other
            // modifiers deletes only the lines.
            OnCommand(key->modifiers() & Qt::ShiftModifier ? cmd::kFileDeleteWithFiles : cmd::kFileDelete);
            return true;
        }
    }
    return CFlatDLG::eventFilter(watched, event);
}
