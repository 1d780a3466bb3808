/*
 * Runs a copy or move of the list's selected items on a worker thread and shows its progress. The
 * constructor reads the selection and lays out the window. Start hands copies of the items and
 * options to a CTransferRun on a std::thread. The worker writes into Shared through WorkerUi, and
 * a timer copies Shared into the bars and message until workerDone is seen. FinishRun then joins
 * the worker, takes the outcome and removes the lines of files that left. done is the single way
 * out; during a run it first calls StopWorker and then FinishRun. Window and worker each hold
 * Shared by shared_ptr, so a detached worker keeps it alive.
 */
#include "gui/transfer/file_run_dialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

#include "app/format_text.h"
#include "app/list_document.h"
#include "app/user_prompt.h"
#include "diag/debug_log.h"
#include "gui/main/qt_index_owner.h"
#include "gui/skin/busy_progress_ctrl.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/ui_font.h"
#include "gui/skin/wb_button.h"
#include "gui/transfer/local_file_url.h"
#include "gui/transfer/overwrite_dialog.h"
#include "transfer/transfer_progress.h"

namespace {
constexpr int kMargin = 12;
constexpr int kLabelHeight = 18;
constexpr int kBarHeight = 18;
constexpr int kPercentWidth = 40;
constexpr int kRowGap = 8;
constexpr int kButtonHeight = 24;
constexpr int kMainButtonWidth = 84;
constexpr int kFolderButtonWidth = 120;
// The timer's interval: about 25 refreshes a second.
constexpr int kPollMs = 40;

const QColor kBarBackground(155, 181, 227);
const QColor kBarEmptyFill(214, 228, 254);
const QColor kBarOutline(80, 119, 188);
const QColor kBarFullFill(255, 255, 255);

QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

// The counters are atomics that the timer reads freely. The file name is guarded by nameLock, and
// nameChanged lets the window set its label only once per new file. outcome is plain and is read
// only after workerDone has been seen true. owner is created by Start.
struct CFileRun::Shared {
    std::atomic<bool> cancel{false};
    std::atomic<bool> workerDone{false};
    std::atomic<int64_t> runDone{0};
    std::atomic<int64_t> fileDone{0};
    std::atomic<int64_t> fileSize{0};
    std::mutex nameLock;
    std::string fileName;
    bool nameChanged = false;
    TransferOutcome outcome;  // written by the worker before workerDone
    std::shared_ptr<CQtIndexOwner> owner;
};

// The worker's side: progress into the shared state, questions as blocking calls into the
// window's thread. A call that cannot run (the window is closing or gone) gives the cautious
// answer; the window itself is touched only inside such a call, on its own thread.
class CFileRun::WorkerUi final : public ITransferUi {
public:
    // The raw window pointer is only dereferenced inside owner->Call, on the window's thread.
    WorkerUi(CFileRun* window, std::shared_ptr<Shared> shared) : m_window(window), m_shared(std::move(shared)) {}

    OverwriteAnswer AskOverwrite(const std::string& fileName, const FileFacts& existing,
                                 const FileFacts& incoming) override {
        // Stays kCancel when Call does not run the lambda, for example after SetGone.
        OverwriteAnswer answer = OverwriteAnswer::kCancel;
        CFileRun* window = m_window;
        m_shared->owner->Call([&] {
            answer = window->m_asker ? window->m_asker(window, fileName, existing, incoming)
                                     : AskOverwriteWindow(window, fileName, existing, incoming);
        });
        return answer;
    }
    bool AskContinueAfterError(TransferMode mode) override {
        // Stays false, so the run stops when the question cannot be asked.
        bool goOn = false;
        CFileRun* window = m_window;
        m_shared->owner->Call([&] {
            goOn = AskQuestion(window->m_prompt, mode == TransferMode::kMove ? kMoveErrorText : kCopyErrorText,
                               kFileErrorTitle, PromptButtons::kYesNo) == PromptAnswer::kYes;
        });
        return goOn;
    }
    // The name is published under the lock; the file bar is then reset to zero of the new size, so
    // it starts empty.
    void OnFileStarted(const std::string& fileName, int64_t size) override {
        {
            std::lock_guard<std::mutex> lock(m_shared->nameLock);
            m_shared->fileName = fileName;
            m_shared->nameChanged = true;
        }
        m_shared->fileSize.store(size);
        m_shared->fileDone.store(0);
    }
    void OnProgress(int64_t runDone, int64_t fileDone, int64_t fileSize) override {
        m_shared->runDone.store(runDone);
        // A report without a file size leaves the file bar as it was; the run total is always
        // stored.
        if (fileSize > 0) {
            m_shared->fileSize.store(fileSize);
            m_shared->fileDone.store(fileDone);
        }
    }

private:
    CFileRun* m_window;
    std::shared_ptr<Shared> m_shared;
};

CFileRun::CFileRun(TransferMode mode, CListDocument& document, std::string destFolder, int withFileMode,
                   QWidget* parent)
    : CFlatDLG(parent), m_mode(mode), m_document(document), m_destFolder(std::move(destFolder)),
      m_withFileMode(withFileMode), m_freeSpace(FilesystemFreeSpace), m_shared(std::make_shared<Shared>()) {
    const bool move = mode == TransferMode::kMove;
    SetTitle(move ? QStringLiteral("파일 이동") : QStringLiteral("파일 복사"));
    SetCaptionFont(UiFont(12));
    setModal(true);

    // Both bars get the same colours and block count; the 0 to 100 range holds only until ShowBars
    // sets ComputeBar's upper bound.
    auto makeBar = [this] {
        auto* bar = new CBusyProgressCtrl(this);
        bar->SetBlockCount(kBlocks);
        bar->SetColors(kBarBackground, kBarEmptyFill, kBarOutline, kBarFullFill, kBarOutline);
        bar->SetRange(0, 100);
        bar->SetPos(0);
        return bar;
    };
    auto makePercent = [this] {
        auto* label = new CStaticTrans(QStringLiteral("00%"), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    m_barA = makeBar();
    m_barB = makeBar();
    m_percentA = makePercent();
    m_percentB = makePercent();
    m_message = new CStaticTrans(QString(), this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_main = new CWBButton(QStringLiteral("시 작(&S)"), this);
    m_folder = new CWBButton(QStringLiteral("대상폴더 열기(&F)"), this);
    m_main->setDefault(true);
    m_folder->setAutoDefault(false);  // Enter on it does nothing
    connect(m_main, &QAbstractButton::clicked, this, &CFileRun::PressMainButton);
    connect(m_folder, &QAbstractButton::clicked, this, &CFileRun::OpenDestinationFolder);

    m_timer = new QTimer(this);
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &CFileRun::ShowProgress);

    // The items are read once here, so later changes to the selection do not change this run.
    m_items = CollectSelectedItems(m_document);
    m_total = ::llTotalBytes(m_items);
    const QString count = Q(FormatThousands(static_cast<int64_t>(m_items.size())));
    const QString size = Q(FormatSize(m_total));
    SetMessage((move ? QStringLiteral("시작버튼을 누르면 %1개, %2의 파일이 이동됩니다.")
                     : QStringLiteral("시작버튼을 누르면 %1개, %2의 파일이 복사됩니다."))
                   .arg(count, size));

    // Room for two lines: the end of a run that did not do everything says so on a second line.
    const int height = CaptionHeight() + kMargin + 2 * kLabelHeight + kRowGap + kBarHeight + kRowGap / 2 + kBarHeight +
                       kRowGap + 4 + kButtonHeight + kMargin + BottomBorder();
    // The height adds the caption, a 36-pixel message, two 18-pixel bars, the gaps, a 24-pixel
    // button row, both margins and the bottom border.
    setFixedSize(kWidth, height);
    const QRect area = ClientArea();
    const int left = area.left() + kMargin;
    const int inner = area.width() - 2 * kMargin;
    int y = area.top() + kMargin;
    m_message->setGeometry(left, y, inner, 2 * kLabelHeight);
    y += 2 * kLabelHeight + kRowGap;
    // Each bar leaves room for the percent label plus a 4-pixel gap; the label sits flush with the
    // right edge.
    m_barA->setGeometry(left, y, inner - kPercentWidth - 4, kBarHeight);
    m_percentA->setGeometry(left + inner - kPercentWidth, y, kPercentWidth, kBarHeight);
    y += kBarHeight + kRowGap / 2;
    m_barB->setGeometry(left, y, inner - kPercentWidth - 4, kBarHeight);
    m_percentB->setGeometry(left + inner - kPercentWidth, y, kPercentWidth, kBarHeight);
    y += kBarHeight + kRowGap + 4;
    m_folder->setGeometry(left + inner - kFolderButtonWidth, y, kFolderButtonWidth, kButtonHeight);
    // The main button sits to the left of the folder button, 6 pixels apart, both at the right.
    m_main->setGeometry(left + inner - kFolderButtonWidth - 6 - kMainButtonWidth, y, kMainButtonWidth,
                        kButtonHeight);
}

// A std::thread destroyed while still joinable ends the program; StopWorker either joins or
// detaches it.
CFileRun::~CFileRun() { StopWorker(); }

void CFileRun::SetMessage(const QString& text) {
    m_message->setText(text);
    m_message->Refresh();
}

// Ready starts the run. While running, done(Rejected) cancels it. When finished, done(Accepted)
// closes the window.
void CFileRun::PressMainButton() {
    if (m_state == State::kReady)
        Start();
    else
        done(m_state == State::kFinished ? Accepted : Rejected);
}

void CFileRun::OpenDestinationFolder() {
    if (m_opener)
        m_opener(m_destFolder);
    else
        QDesktopServices::openUrl(LocalFileUrl(m_destFolder));
}

void CFileRun::Start() {
    // Also refuses a selection whose files total zero bytes, and the window closes as Rejected.
    if (m_items.empty() || m_total == 0) {
        ShowWarning(m_prompt, "No Selected Files", "Warning!!");
        done(Rejected);
        return;
    }
    const int64_t needed = llNeededBytes(m_items, m_mode, m_destFolder);
    // Without a query, or when the query gives no answer, the space check is skipped.
    const std::optional<uint64_t> free = m_freeSpace ? m_freeSpace(m_destFolder) : std::nullopt;
    // The state stays Ready, so Start can be pressed again after space is freed.
    if (free && static_cast<uint64_t>(needed) > *free) {
        SetMessage(QString::fromUtf8(kNoFreeSpaceText));
        return;
    }
    m_state = State::kRunning;
    ShowBars(0, 0, 0);
    SetTitle(m_mode == TransferMode::kMove ? QStringLiteral("파일 이동중 ...") : QStringLiteral("파일 복사중 ..."));
    m_main->setText(QStringLiteral("취 소(&C)"));

    // Start runs only from Ready, so each window makes at most one owner.
    m_shared->owner = std::make_shared<CQtIndexOwner>();
    TransferOptions options{m_mode, m_destFolder, m_withFileMode, {}};
    // The lambda captures copies and shared pointers only; the window is reached solely through
    // WorkerUi's calls.
    m_worker = std::thread([shared = m_shared, ui = std::make_shared<WorkerUi>(this, m_shared), options,
                            items = m_items, writers = m_writers, trash = m_trash] {
        CTransferRun run(options, items, *ui, shared->cancel, writers, trash);
        // The outcome is written before workerDone is stored, so a reader that sees workerDone
        // true also sees the outcome.
        shared->outcome = run.Run();
        shared->workerDone.store(true);
    });
    m_timer->start();
}

void CFileRun::ShowBars(int64_t runDone, int64_t fileDone, int64_t fileSize) {
    const BarState a = ComputeBar(runDone, m_total);
    m_barA->SetRange(0, a.upper);
    m_barA->SetPos(a.position);
    // The label text is rewritten only when TakePercent allows it, given the value last shown,
    // kept in m_shownA.
    if (TakePercent(a.percent, m_shownA)) {
        m_percentA->setText(Q(PercentText(a.percent)));
        m_percentA->Refresh();
    }
    // The second bar counts the current file's bytes against that file's size.
    const BarState b = ComputeBar(fileDone, fileSize);
    m_barB->SetRange(0, b.upper);
    m_barB->SetPos(b.position);
    if (TakePercent(b.percent, m_shownB)) {
        m_percentB->setText(Q(PercentText(b.percent)));
        m_percentB->Refresh();
    }
}

void CFileRun::ShowProgress() {
    {
        std::lock_guard<std::mutex> lock(m_shared->nameLock);
        if (m_shared->nameChanged) {
            m_shared->nameChanged = false;
            SetMessage(Q(m_shared->fileName));
        }
    }
    ShowBars(m_shared->runDone.load(), m_shared->fileDone.load(), m_shared->fileSize.load());
    // FinishRun shows the bars once more with the final values.
    if (m_shared->workerDone.load()) FinishRun();
}

void CFileRun::StopWorker() {
    // Cancel is set and the owner is marked gone before any waiting, so the worker can stop and no
    // new question blocks.
    m_shared->cancel.store(true);
    // A question waiting for the window, or sent from now on, gets its cautious answer.
    if (m_shared->owner) m_shared->owner->SetGone();
    // Nothing was started: there is no thread to wait for.
    if (!m_worker.joinable()) return;
    m_timer->stop();
    // The worker may be inside a blocking call into this thread: keep handling events (which
    // answers that call) until it has ended, as the indexing window does.
    for (int poll = 0; poll < kStopPolls && !m_shared->workerDone.load(); ++poll) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kStopPollMs);
        if (!m_shared->workerDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
    }
    if (m_shared->workerDone.load()) {
        m_worker.join();
    } else {
        // Stuck in the file system: it is left to end on its own; it holds only shared state.
        DebugLog(nullptr, "TerminateThread(m_hEvent4FileMove)");
        m_worker.detach();
    }
}

void CFileRun::FinishRun() {
    // The timer and done can both reach here; only the first call does the work.
    if (m_state != State::kRunning) return;
    m_timer->stop();
    // After a detach the thread is no longer joinable, so the join is skipped.
    if (m_worker.joinable()) m_worker.join();
    m_state = State::kFinished;
    // A worker that was left running never set workerDone, so m_outcome keeps its earlier value.
    const bool ended = m_shared->workerDone.load();
    if (ended) m_outcome = m_shared->outcome;
    ShowBars(m_shared->runDone.load(), m_shared->fileDone.load(), m_shared->fileSize.load());
    // Only the lines whose files left; files that stayed keep their lines.
    RemoveMovedLines(m_document, m_outcome);
    SetMessage(Q(TransferEndText(m_mode, m_outcome)));
    m_main->setText(QStringLiteral("확 인(&O)"));
}

void CFileRun::done(int result) {
    if (m_stopping) return;  // events handled while stopping may close the window again
    // A run being closed is stopped and finished first, so moved files still lose their lines
    // after a cancel; m_stopping blocks re-entry while StopWorker handles events.
    if (m_state == State::kRunning) {
        m_stopping = true;
        StopWorker();
        m_stopping = false;
        FinishRun();
    }
    CFlatDLG::done(result);
}

void CFileRun::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter is swallowed while the folder button has focus.
    if (enter && focusWidget() == m_folder) {
        event->accept();
        return;
    }
    CFlatDLG::keyPressEvent(event);
}

// Changes only what is shown; m_state stays as it is.
void CFileRun::ShowProgressForPicture(const QString& fileName, int64_t runDone, int64_t fileDone, int64_t fileSize) {
    SetTitle(m_mode == TransferMode::kMove ? QStringLiteral("파일 이동중 ...") : QStringLiteral("파일 복사중 ..."));
    m_main->setText(QStringLiteral("취 소(&C)"));
    SetMessage(fileName);
    ShowBars(runDone, fileDone, fileSize);
}

void CFileRun::ShowEndForPicture(const TransferOutcome& outcome) {
    // The run bar is shown full (m_total of m_total) and the file bar empty.
    ShowBars(m_total, 0, 0);
    SetMessage(Q(TransferEndText(m_mode, outcome)));
    m_main->setText(QStringLiteral("확 인(&O)"));
}
