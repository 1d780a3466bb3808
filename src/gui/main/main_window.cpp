#include "gui/main/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <ctime>

#include "app/box_summary.h"
#include "app/find_summary.h"
#include "diag/debug_log.h"
#include "gui/dialogs/progress_dialog.h"
#include "gui/list/media_list_view.h"
#include "gui/skin/message_prompt.h"
#include "gui/main/find_bar.h"
#include "gui/main/qt_index_owner.h"
#include "gui/pane/left_pan.h"
#include "gui/picker/directory_dialog.h"
#include "gui/skin/ui_font.h"
#include "index/index_engine.h"
#include "index/index_runner.h"
#include "index/list_document_sink.h"
#include "platform/paths.h"
#include "settings/window_placement.h"

namespace {

constexpr int kPaneWidth = 142;
constexpr int kListOffset = 144;  // from the pane's left edge to the list's
constexpr int kLoadTimerMs = 5;

// The list as the run sees it; a reference to the window's document, used on its thread only.
class WindowListSink : public CListDocumentSink {
public:
    WindowListSink(CListDocument& document, CMediaListView*& view) : CListDocumentSink(document), m_view(view) {}
    void BeginRun() override {
        if (m_view) m_view->setUpdatesEnabled(false);
    }
    void EndRun() override {
        if (m_view) {
            m_view->setUpdatesEnabled(true);
            m_view->viewport()->update();
        }
    }

private:
    CMediaListView*& m_view;
};

// The areas of the attached screens the window may take (without panels and docks).
std::vector<WindowRect> AvailableScreenAreas() {
    std::vector<WindowRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        areas.push_back(WindowRect{area.x(), area.y(), area.width(), area.height()});
    }
    return areas;
}

}  // namespace

CMainDLG::CMainDLG(Options options, QWidget* parent) : CFlatDLG(parent), m_options(std::move(options)) {
    m_lock = std::move(m_options.lock);
    m_options.lock.reset();
    if (!m_lock) m_lock = std::move(LockDataFolder(m_options.dataFolder, std::chrono::milliseconds(0)).lock);
    // Settings first: the window is placed from them.
    LoadMainSettings(m_options.settings, m_settings);
    DebugLog(nullptr, "After :RegvRead");
    m_obSectInfo.Init(CSectInfo::kDefaultSects);

    SetCaptionButtons(kBtnMini | kBtnMaxi | kBtnExit | kBtnLogo);
    SetTitle(QString::fromUtf8(kMainTitle));
    SetResizable(true);
    SetStatusStrip(true);
    SetStatusFont(UiFont(12));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setSizeGripEnabled(false);

    m_picker = [](QWidget* parent, PickerMode mode, std::string& last, std::string* folder, int* sub) {
        return PickFolder(parent, mode, mode == PickerMode::kIndex ? std::string() : std::string(kDestinationPrompt), last,
                          folder, sub);
    };
    m_ownPrompt = std::make_unique<CMessagePrompt>(this);
    m_prompt = m_ownPrompt.get();
    m_owner = std::make_shared<CQtIndexOwner>();
    m_listSink = std::make_unique<WindowListSink>(m_document, m_list);
    m_engine = std::make_shared<CIndexEngine>(m_obSectInfo, *m_listSink, *static_cast<IndexStatusSink*>(this), m_owner);
    m_runner = std::make_unique<CIndexRunner>(m_engine);

    m_pane = new CLeftPan(*this, this);
    m_list = new CMediaListView(m_document, this);
    m_list->installEventFilter(this);
    ConnectTransferDrag();
    connect(m_list, &CMediaListView::contextMenuWanted, this, [this](const QPoint& at) {
        if (m_document.iGetSelectedCount() == 0) return;
        QMenu* menu = BuildMenu(MenuPopup::kFile, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    ConnectListView();
    m_findBar = new CFindBar(this);
    ConnectFindBar();
    InstallShortcuts();

    const WindowRect rect = FitWindowRect(StartWindowRect(m_settings), AvailableScreenAreas());
    DebugLog(nullptr, "Width:%d", rect.w);
    DebugLog(nullptr, "Set Window SZ:%d", rect.h);
    setGeometry(rect.x, rect.y, rect.w, rect.h);
    if (m_settings.iShowMode == 1) setWindowState(windowState() | Qt::WindowMaximized);

    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(kLoadTimerMs);
    connect(m_loadTimer, &QTimer::timeout, this, &CMainDLG::OnLoadTimer);
    DebugLog(nullptr, "End On initDialog");
}

CMainDLG::~CMainDLG() {
    // A worker still running must not reach into a window that is going.
    m_owner->SetGone();
    // A worker already given up on is not waited for again: it can no longer reach the window.
    if (m_runner->IsBusy() && !m_runner->IsWorkerLeftBehind())
        m_runner->WaitIndexThread([] { QCoreApplication::processEvents(); });
    m_document.SetObserver(nullptr);
}

std::string CMainDLG::ListFilePath() const { return JoinPath(m_options.dataFolder, "sectlist.ncm"); }

void CMainDLG::showEvent(QShowEvent* event) {
    CFlatDLG::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        m_loadTimer->start();
    }
}

void CMainDLG::OnLoadTimer() {
    m_loadTimer->stop();
    m_pane->LoadBoxes(ListFilePath().c_str());
    m_findIndex.Sync();
    if (m_obSectInfo.iGetSectCount() <= 0) ShowBoxSummary();
}

void CMainDLG::resizeEvent(QResizeEvent* event) {
    CFlatDLG::resizeEvent(event);
    if (!isMinimized()) PlaceChildren();
}

void CMainDLG::PlaceChildren() {
    const QRect area = ClientArea();
    m_pane->setGeometry(area.left(), area.top(), kPaneWidth, area.height());
    const int listLeft = area.left() + kListOffset;
    const int listWidth = std::max(1, area.right() + 1 - listLeft);
    // The find bar stands above the list; the list takes the rest of the height.
    m_findBar->setGeometry(listLeft, area.top(), listWidth, CFindBar::kHeight);
    m_list->setGeometry(listLeft, area.top() + CFindBar::kHeight, listWidth, std::max(1, area.height() - CFindBar::kHeight));
    m_list->ApplyColumnLayout();
}

void CMainDLG::SetStatus(const std::string& text) { SetStatusText(QString::fromLocal8Bit(text)); }

void CMainDLG::ShowBoxSummary() {
    if (IsFinding()) {
        ShowFindState(FoundCountOfBox(m_document));
        return;
    }
    SetStatus(BoxSummaryText(m_document));
}

bool CMainDLG::IsBusy() const { return m_iBusy != 0 || m_runner->IsBusy(); }

void CMainDLG::SetBusyCursor(bool busy) {
    // Disabling the window takes the keyboard focus away; it goes back where it was, so a click
    // on a box leaves the box list ready for Del, F2 and the arrow keys.
    if (busy && !m_focusBeforeBusy) m_focusBeforeBusy = QApplication::focusWidget();
    setEnabled(!busy);
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    QApplication::restoreOverrideCursor();
    if (m_focusBeforeBusy && isAncestorOf(m_focusBeforeBusy)) m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
    m_focusBeforeBusy = nullptr;
}

void CMainDLG::ShowBox(int box) {
    if (IsFinding()) EndFind(false);  // another box chosen: its lines replace the found ones
    SetBusyCursor(true);
    SetStatus(kLoadingListText);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_document.ShowBox(box);
    m_list->ApplyColumnLayout();
    m_list->scrollToTop();
    ShowBoxSummary();
    SetBusyCursor(false);
}

void CMainDLG::AfterBoxSwitch() {
    m_document.ClearSelection();
    m_list->SyncSelectionFromDocument();
    ShowBoxSummary();
}

void CMainDLG::ReportSaveFailure() { ShowWarning(m_prompt, kSaveFailedText, kMainTitle); }

int CMainDLG::SaveData() {
    const int result = m_pane->SaveBoxes(ListFilePath().c_str(), 1);
    if (result < 0) ReportSaveFailure();
    return result;
}

// ---- runs ----

void CMainDLG::RunModal(const std::function<bool(std::shared_ptr<IndexProgressSink>)>& start) {
    if (IsBusy()) return;
    // A run works on the box's own lines.
    if (IsFinding()) EndFind(true);
    m_iBusy = 1;
    CProgress progress(this);
    if (!start(progress.Sink())) {
        m_iBusy = 0;
        return;
    }
    progress.exec();
    // The worker may be inside a call into this thread: keep handling events while waiting.
    m_runner->WaitIndexThread([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }, m_waitPolls,
                              m_waitPollMs);
    progress.Sink()->Detach();
    m_iBusy = 0;
    m_findIndex.Sync();  // the next keystroke in the find bar need not build a box
    activateWindow();
    raise();
    m_list->viewport()->update();
}

void CMainDLG::SetRowMaker(CIndexEngine::RowMaker maker) { m_engine->SetRowMaker(std::move(maker)); }

bool CMainDLG::CanStartRun() {
    if (!IsBusy()) return true;
    if (m_runner->IsWorkerLeftBehind()) ShowWarning(m_prompt, kWorkerLeftBehindRunText, kMainTitle);
    return false;
}

bool CMainDLG::StartFolderIndexing(const std::string& folder, int recurse) {
    if (!CanStartRun() || folder.empty()) return false;
    bool started = false;
    RunModal([&](std::shared_ptr<IndexProgressSink> sink) {
        return started = m_runner->StartFolderIndexing(folder, recurse, std::move(sink));
    });
    return started;
}

bool CMainDLG::EnsureBoxForAdding() {
    if (m_obSectInfo.pGetSect(m_obSectInfo.iGetCurSect())) return true;
    // Files need a box to go into: with none yet, one is made under a default name, as the
    // new-box button would, and the files go there.
    if (m_pane->AddBox(false) >= 0) return true;
    SetStatus(kNeedBoxText);
    return false;
}

bool CMainDLG::StartDropIndexing(const std::vector<std::string>& paths) {
    if (!CanStartRun() || paths.empty() || !EnsureBoxForAdding()) return false;
    activateWindow();
    raise();
    bool started = false;
    RunModal([&](std::shared_ptr<IndexProgressSink> sink) {
        return started = m_runner->StartDropIndexing(paths, std::move(sink));
    });
    return started;
}

bool CMainDLG::StartRefresh() {
    if (!CanStartRun()) return false;
    if (IsFinding()) EndFind(true);  // a refresh is of the box's own lines
    if (m_document.iGetLineCount() == 0) return false;
    bool started = false;
    RunModal([&](std::shared_ptr<IndexProgressSink> sink) {
        return started = m_runner->StartRefresh(m_document.iGetLineCount(), std::move(sink));
    });
    return started;
}

void CMainDLG::AddFilesFromPicker() {
    if (!CanStartRun() || !m_picker) return;
    std::string folder;
    int includeSub = m_includeSub;
    if (!m_picker(this, PickerMode::kIndex, m_settings.sLastOpenDirectory, &folder, &includeSub) || folder.empty())
        return;
    m_includeSub = includeSub;
    if (!EnsureBoxForAdding()) return;
    StartFolderIndexing(folder, includeSub);
}

// ---- closing ----

void CMainDLG::reject() {
    // Esc while finding brings the box back; otherwise it only minimises.
    if (IsFinding()) {
        EndFind(true);
        return;
    }
    showMinimized();
}

bool CMainDLG::SaveOnClose() {
    const int result = m_pane->SaveBoxes(ListFilePath().c_str(), 1);
    if (result >= 0) return true;
    return AskQuestion(m_prompt, kSaveFailedOnCloseText, kMainTitle, PromptButtons::kYesNo) == PromptAnswer::kYes;
}

void CMainDLG::closeEvent(QCloseEvent* event) {
    if (m_runner->IsWorkerLeftBehind() && m_iBusy == 0) {
        const PromptAnswer answer = AskQuestion(m_prompt, kWorkerLeftBehindCloseText, kMainTitle, PromptButtons::kYesNo);
        // The worker only probes: the boxes are saved as they stand, and what it finds later is
        // dropped once the window is gone.
        if (answer != PromptAnswer::kYes) {
            event->ignore();
            return;
        }
    } else if (IsBusy()) {
        event->ignore();
        return;
    }
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    TakeWindowPlacement(m_settings, WindowRect{normal.x(), normal.y(), normal.width(), normal.height()}, isMaximized());
    SaveMainSettings(m_options.settings, m_settings);
    if (!SaveOnClose()) {
        event->ignore();
        return;
    }
    // Not the dialog's own close, which would reject(): that only minimises this window.
    event->accept();
    done(QDialog::Accepted);
}
