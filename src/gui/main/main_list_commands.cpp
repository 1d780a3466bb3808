// The main window's list commands: file details and summary, search, export, deleting and
// renaming files, opening a file or its folder, and the about box.
#include <QDesktopServices>
#include <QUrl>

#include "app/display_text.h"
#include "app/export_feedback.h"
#include "app/export_list.h"
#include "app/list_file_commands.h"
#include "app/list_summary.h"
#include "app/search_list.h"
#include "core_version.h"
#include "gui/dialogs/about_box.h"
#include "gui/dialogs/file_info_dialog.h"
#include "gui/dialogs/find_media_dialog.h"
#include "gui/list/media_list_view.h"
#include "gui/main/main_window.h"
#include "store/row_path.h"
#include "gui/transfer/local_file_url.h"

bool CMainDLG::RunListCommand(int id) {
    switch (id) {
        case cmd::kFileDetails: ShowFileInfo(); return true;
        case cmd::kFileOpenFolder: OpenLineFolder(); return true;
        case cmd::kFileDelete: DeleteLines(0); return true;
        case cmd::kFileDeleteWithFiles: DeleteLines(1); return true;
        case cmd::kFileSearch:
        case cmd::kExtraSearch: OpenSearch(); return true;
        case cmd::kExtraExport: ExportCurrentList(); return true;
        case cmd::kExtraAbout: ShowAbout(); return true;
        default: return false;
    }
}

void CMainDLG::ConnectListView() {
    m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    m_runDialog = [](QDialog& dialog) { return dialog.exec(); };
    // The end of an in-place edit of a name: the file is renamed with its related files; a
    // refused rename leaves the line showing the row's name as it was.
    connect(m_list, &CMediaListView::renameRequested, this, [this](int line, const QString& name) {
        // A name shown with escapes (bytes that do not decode) is taken back to its bytes.
        const MediaRow* row = m_document.pGetLineRow(line);
        const std::string typed = name.toStdString();
        const bool escaped = row && VisibleName(RowFileName(*row)) != RowFileName(*row);
        RenameLineFile(m_document, line, escaped ? NarrowFromVisible(typed) : typed, m_prompt);
    });
    connect(m_list, &CMediaListView::lineActivated, this, &CMainDLG::OpenLineFile);
}

int CMainDLG::RunDialog(QDialog& dialog) { return m_runDialog ? m_runDialog(dialog) : dialog.exec(); }

void CMainDLG::ShowFileInfo() {
    InfoDialogText info;
    if (!BuildInfoDialog(m_document, &info)) return;
    CFinfo dialog(info, this);
    RunDialog(dialog);
}

void CMainDLG::OpenSearch() {
    // A search starts from a clean list: the first line in view, nothing selected.
    m_list->scrollToTop();
    ResetSearch(m_document);
    m_list->SyncSelectionFromDocument();
    CFindMedia dialog(
        m_document,
        [this] {
            ShowBoxSummary();
            m_list->SyncSelectionFromDocument();
        },
        this);
    RunDialog(dialog);
    m_list->SyncSelectionFromDocument();
}

void CMainDLG::ExportCurrentList() {
    if (m_document.iGetLineCount() == 0 || !m_picker) return;
    std::string folder;
    int includeSub = 0;
    if (!m_picker(this, PickerMode::kDestination, m_settings.sLastOpenDirectory, &folder, &includeSub) ||
        folder.empty())
        return;
    std::string path;
    if (ExportList(m_document, folder, m_prompt, &path) != 1) return;
    const bool shown = m_openUrl && m_openUrl(LocalFileUrl(folder));
    SetStatus(ExportDoneText(path, shown));
}

void CMainDLG::DeleteLines(int withFiles) {
    if (m_document.iGetSelectedCount() == 0) return;
    m_list->setUpdatesEnabled(false);
    DeleteSelectedLines(m_document, withFiles, m_prompt, m_trash);
    m_list->setUpdatesEnabled(true);
    m_list->SyncSelectionFromDocument();
    ShowBoxSummary();
}

void CMainDLG::OpenLineFile(int line) {
    // The first selected line is the one a double click opens.
    const int first = m_document.iGetNextSelected(-1);
    if (first >= 0) line = first;
    if (line < 0 || line >= m_document.iGetLineCount() || !m_openUrl) return;
    const MediaRow* row = m_document.pGetLineRow(line);
    if (row && IsLiveRow(*row)) m_openUrl(LocalFileUrl(RowFullPath(*row)));
}

void CMainDLG::OpenLineFolder() {
    const int line = m_document.iGetNextSelected(-1);
    if (line < 0 || !m_openUrl) return;
    const MediaRow* row = m_document.pGetLineRow(line);
    // With its trailing separator, so the root stored as "" (or "C:") opens as "/" (or "C:\\").
    if (row && IsLiveRow(*row)) m_openUrl(LocalFileUrl(RowSiblingPath(*row, "")));
}

void CMainDLG::ShowAbout() {
    CAboutBox dialog(kTovaluxVersion, m_openUrl, this);
    RunDialog(dialog);
}
