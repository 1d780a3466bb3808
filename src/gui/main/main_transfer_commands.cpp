// The main window's copy and move commands: a destination folder from the picker, then the
// copy/move window over the selected lines.
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <string>
#include <vector>

#include "gui/main/main_window.h"
#include "gui/list/media_list_view.h"
#include "gui/transfer/file_drag.h"
#include "gui/transfer/file_run_dialog.h"
#include "gui/transfer/local_file_url.h"

namespace {
constexpr int kMoveCommand = 32777;
constexpr int kCopyCommand = 32778;
}  // namespace

bool CMainDLG::RunTransferCommand(int id) {
    // Any other id is left to the caller; for these two, true is returned even when the command is
    // refused or the picker is cancelled, so OnCommand treats it as handled.
    if (id != kMoveCommand && id != kCopyCommand) return false;
    if (!CanStartRun() || m_document.iGetSelectedCount() == 0 || !m_picker) return true;
    std::string folder;
    if (!m_picker(this, PickerMode::kDestination, m_settings.sLastOpenDirectory, &folder, nullptr) ||
        folder.empty())
        return true;
    CFileRun run(id == kMoveCommand ? TransferMode::kMove : TransferMode::kCopy, m_document, folder,
                 m_settings.iWithFileMode, this);
    run.SetPrompt(m_prompt);
    run.SetTrash(m_trash);
    if (m_openUrl)
        run.SetFolderOpener([this](const std::string& dest) { m_openUrl(LocalFileUrl(dest)); });
    if (m_transferHook) m_transferHook(run);
    // The busy count covers the modal copy/move window, so shortcuts and new runs are refused
    // until it closes.
    ++m_iBusy;
    run.exec();
    --m_iBusy;
    ShowBoxSummary();
    return true;
}

void CMainDLG::ConnectTransferDrag() {
    connect(m_list, &CMediaListView::dragOutWanted, this, &CMainDLG::DragOutSelection);
    connect(m_list, &CMediaListView::filesDropped, this, [this](const QByteArrayList& dropped) {
        std::vector<std::string> paths;
        // The paths are copied out so the deferred call owns them after the signal returns.
        for (const QByteArray& path : dropped) paths.push_back(path.toStdString());
        // After the drop has returned to its source: the indexing run shows a modal window.
        QTimer::singleShot(0, this, [this, paths] {
            // The window is brought forward only when an indexing run actually started.
            if (StartDropIndexing(paths)) {
                activateWindow();
                raise();
            }
        });
    });
}

void CMainDLG::DragOutSelection() {
    if (!CanStartRun()) return;
    const int removed = RunDragOut(m_document, m_settings.iDragOutMode, m_settings.iWithFileMode, m_list, m_dragRunner);
    // The status line is redrawn only when the drag reports removed lines.
    if (removed > 0) ShowBoxSummary();
}
