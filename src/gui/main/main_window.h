// The main window: the box pane on the left, the media list on the right, the status strip at
// the bottom. It owns the store and the list document (touched on its thread only), runs the
// indexing worker behind the modal progress window, routes the menus and keys, and loads its
// settings and boxes at start and saves them at close.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/box_pane_model.h"
#include "app/find_index.h"
#include "app/list_document.h"
#include "app/menu_table.h"
#include "gui/pane/pane_host.h"
#include "gui/picker/directory_dialog.h"
#include "gui/skin/flat_dialog.h"
#include "gui/transfer/file_drag.h"
#include "index/index_runner.h"
#include "index/index_sinks.h"
#include "settings/main_settings.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"

class CQtIndexOwner;
class CMediaListView;
class CFileRun;
class CFindBar;
class CLeftPan;
class IUserPrompt;
class ITrash;
class QDialog;
class QMenu;
class QUrl;
class QKeyEvent;
class QTimer;

inline constexpr const char* kMainTitle = "토발룩스 미디어 인덱서";
inline constexpr const char* kSaveFailedText =
    "미디어 박스를 저장하지 못하였습니다.\n디스크의 여유 공간과 data 폴더의 쓰기 권한을 확인하십시오.";
// A worker that could not be stopped (a probe stuck on a stalled share) is still running; it
// only probes and holds none of the boxes, so saving and quitting is safe.
inline constexpr const char* kWorkerLeftBehindCloseText =
    "미디어 파일 분석 작업이 응답하지 않아 끝나지 않았습니다.\n미디어 박스를 저장하고 종료하시겠습니까?";
inline constexpr const char* kWorkerLeftBehindRunText =
    "미디어 파일 분석 작업이 응답하지 않아 끝나지 않았습니다.\n새 작업은 그 작업이 끝난 뒤에 시작할 수 있습니다.";
inline constexpr const char* kSaveFailedOnCloseText =
    "미디어 박스를 저장하지 못하였습니다.\n지금 종료하면 이번에 바뀐 내용은 저장되지 않습니다.\n그래도 종료하시겠습니까?";

// When files are to be added and no box can be made for them.
inline constexpr const char* kNeedBoxText = "파일을 추가할 미디어 박스가 필요합니다. 새 미디어 박스를 먼저 만드십시오.";

// Shows the folder picker; true with a non-empty folder when the person confirmed one.
using FolderPicker = std::function<bool(QWidget* parent, PickerMode mode, std::string& lastDirectory,
                                        std::string* folder, int* includeSub)>;
// Hands a file, folder or web page to the desktop (its default program, file browser, browser).
using UrlOpener = std::function<bool(const QUrl& url)>;
// Runs one of the window's modal dialogs; its result code.
using DialogRunner = std::function<int(QDialog& dialog)>;

class CMainDLG : public CFlatDLG, public PaneHost, private IndexStatusSink {
    Q_OBJECT

public:
    struct Options {
        SettingsRoot settings = SettingsRoot::User();
        std::string dataFolder = "data";  // where sectlist.ncm and the row files live
        // The data folder's lock, when the caller took it already; else the window tries.
        std::optional<DataFolderLock> lock;
    };

    explicit CMainDLG(Options options, QWidget* parent = nullptr);
    ~CMainDLG() override;

    // ---- the parts, for the other windows and for tests ----
    CSectInfo& Store() override { return m_obSectInfo; }
    CListDocument& Document() override { return m_document; }
    CMediaListView* ListView() const { return m_list; }
    CLeftPan* Pane() const { return m_pane; }
    CFindBar* FindBar() const { return m_findBar; }
    CFindIndex& FindIndex() { return m_findIndex; }
    MainSettings& Settings() { return m_settings; }
    // Questions and messages go through this (tests answer them).
    void SetPrompt(IUserPrompt* prompt) { m_prompt = prompt; }
    IUserPrompt* Prompt() const { return m_prompt; }
    void SetFolderPicker(FolderPicker picker) { m_picker = std::move(picker); }
    // Tests: called with each copy/move window before it is shown (to answer for the person).
    void SetTransferHook(std::function<void(CFileRun&)> hook) { m_transferHook = std::move(hook); }
    // Tests: stands in for the program a drag of list lines is dropped on.
    void SetDragOutRunner(DragRunner runner) { m_dragRunner = std::move(runner); }
    // Tests: how the runs turn a file into a row, and how long the end of a run is waited for.
    void SetRowMaker(CIndexEngine::RowMaker maker);
    void SetWorkerWait(int polls, int pollMs) {
        m_waitPolls = polls;
        m_waitPollMs = pollMs;
    }
    // Where opened files, folders and the home page go (the desktop's programs by default).
    void SetUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    // How the details, search and about dialogs run (exec() by default; tests drive them).
    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    // The trash deleted files go to (null: the platform's).
    void SetTrash(ITrash* trash) { m_trash = trash; }

    // ---- indexing runs: each returns when the run is over; false when refused ----
    bool StartFolderIndexing(const std::string& folder, int recurse);
    bool StartDropIndexing(const std::vector<std::string>& paths);
    bool StartRefresh();
    void ShowBoxSummary();
    void SetStatus(const std::string& text);

    // ---- commands ----
    void OnCommand(int id);
    // Builds a popup with its check marks and greyed items as the present state asks.
    QMenu* BuildMenu(MenuPopup popup, QWidget* parent);
    // The folder picker, then a folder run into the current box.
    void AddFilesFromPicker();
    // A box for files about to be added: the current one, or a new one when there is none.
    // False (and said on the status line) when no box can be made.
    bool EnsureBoxForAdding();
    // Writes the store; a failure is shown. The store's result.
    int SaveData();

    // ---- finding across every box (main_find_commands.cpp) ----
    // Shows the files of every box that the text finds, in place of the box's lines; an empty
    // text brings the box back.
    void RunFind(const QString& text, bool inFolders);
    // Ends finding: the bar empties, the counts go; with restore the box's lines, selection and
    // scroll come back as they were.
    void EndFind(bool restore);
    bool IsFinding() const { return m_document.IsShowingFound(); }
    // Switches to the box of the first selected found line, with that line selected.
    void ShowFoundInItsBox();

    // ---- PaneHost ----
    bool IsBusy() const override;
    void SetBusyCursor(bool busy) override;
    void ShowBox(int box) override;
    void AfterBoxSwitch() override;
    void RunCommand(int id) override { OnCommand(id); }
    void ReportSaveFailure() override;
    std::string ListFilePath() const override;
    const DataFolderLock* DataLock() const override { return m_lock ? &*m_lock : nullptr; }
    bool TakeFindKey() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Esc minimises the window; it never closes it.
    void reject() override;

private:
    void ShowStatus(const std::string& text) override { SetStatus(text); }
    void OnLoadTimer();
    void PlaceChildren();
    void InstallShortcuts();
    void ToggleSimpleColumns();
    void RunModal(const std::function<bool(std::shared_ptr<IndexProgressSink>)>& start);
    bool SaveOnClose();
    // False when a run cannot start now; a worker left behind is told to the user.
    bool CanStartRun();
    // The list's file commands, search, details, export and the about box (main_list_commands.cpp);
    // true when the command was one of them.
    bool RunListCommand(int id);
    void ConnectListView();
    int RunDialog(QDialog& dialog);
    void ShowFileInfo();
    void OpenSearch();
    void ExportCurrentList();
    void DeleteLines(int withFiles);
    void OpenLineFile(int line);
    void OpenLineFolder();
    void ShowAbout();
    // Copying and moving files (main_transfer_commands.cpp); true when the command was one of them.
    bool RunTransferCommand(int id);
    // The list's drag out and the files dropped on it (main_transfer_commands.cpp).
    void ConnectTransferDrag();
    void DragOutSelection();
    // The find bar's wiring and keys (main_find_commands.cpp).
    void ConnectFindBar();
    // The status line and the pane's counts for the found lines of each box.
    void ShowFindState(const std::vector<int>& countOfBox);
    // Enter on a found line opens it, Ctrl+Enter shows it in its box; true when the key was one.
    bool FindKeyOnList(QKeyEvent* key);

    Options m_options;
    std::optional<DataFolderLock> m_lock;  // held while the window lives: no other writer meanwhile
    MainSettings m_settings;
    CSectInfo m_obSectInfo;
    CListDocument m_document{m_obSectInfo};
    CFindIndex m_findIndex{m_obSectInfo};  // follows the store from here on
    std::shared_ptr<CQtIndexOwner> m_owner;
    std::unique_ptr<IndexListSink> m_listSink;
    std::shared_ptr<CIndexEngine> m_engine;
    std::unique_ptr<CIndexRunner> m_runner;
    std::unique_ptr<IUserPrompt> m_ownPrompt;
    IUserPrompt* m_prompt = nullptr;
    FolderPicker m_picker;
    std::function<void(CFileRun&)> m_transferHook;
    DragRunner m_dragRunner;
    UrlOpener m_openUrl;
    DialogRunner m_runDialog;
    ITrash* m_trash = nullptr;
    CLeftPan* m_pane = nullptr;
    CMediaListView* m_list = nullptr;
    CFindBar* m_findBar = nullptr;
    int m_scrollBeforeFind = 0;  // the box's scroll position, given back when finding ends
    QTimer* m_loadTimer = nullptr;
    int m_iBusy = 0;
    bool m_loaded = false;
    int m_waitPolls = CIndexRunner::kWaitPolls;
    int m_waitPollMs = CIndexRunner::kWaitPollMs;
    QPointer<QWidget> m_focusBeforeBusy;  // while the busy cursor shows
    int m_includeSub = 0;                 // the picker's check box as last left
};
