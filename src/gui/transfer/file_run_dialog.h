// The copy/move window "파일 이동" / "파일 복사": shows what the selection holds, and after Start
// runs the copy or move on a worker thread with a bar for the run and one for the current file.
// Start turns into Cancel while the run lasts and into OK at its end; closing the window at any
// time cancels the run, and a partly copied file is removed. After a move the lines of the files
// that left their place are removed from the list. The last text says "completed" only when every
// file was done; otherwise how many were done, skipped, failed, left at the source or not reached.
//
// The worker never touches a widget: it leaves its progress in a state shared with the window,
// which a timer shows, and its questions (overwrite, error) are blocking calls carried out on the
// window's thread. While the window waits for the worker to stop it keeps handling events, so a
// question the worker sent just then gets its cautious answer instead of waiting forever.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/skin/flat_dialog.h"
#include "transfer/transfer_run.h"

class CBusyProgressCtrl;
class CListDocument;
class CQtIndexOwner;
class CStaticTrans;
class CWBButton;
class IFileWriterFactory;
class ITrash;
class IUserPrompt;
class QTimer;

class CFileRun : public CFlatDLG {
    Q_OBJECT

public:
    enum class State { kReady, kRunning, kFinished };
    static constexpr int kWidth = 400;
    static constexpr int kBlocks = 26;
    // How long closing waits for the worker: polls of a few milliseconds, handling events.
    static constexpr int kStopPolls = 6000;
    static constexpr int kStopPollMs = 5;

    using OverwriteAsker = std::function<OverwriteAnswer(QWidget* parent, const std::string& fileName,
                                                         const FileFacts& existing, const FileFacts& incoming)>;
    using FolderOpener = std::function<void(const std::string& folder)>;

    // The rows to work on are the document's selected lines, read now.
    CFileRun(TransferMode mode, CListDocument& document, std::string destFolder, int withFileMode,
             QWidget* parent = nullptr);
    ~CFileRun() override;

    // ---- what the window asks and uses; each has a default ----
    void SetPrompt(IUserPrompt* prompt) { m_prompt = prompt; }            // error questions, warnings
    void SetOverwriteAsker(OverwriteAsker asker) { m_asker = std::move(asker); }  // default CQuesA
    void SetFolderOpener(FolderOpener opener) { m_opener = std::move(opener); }   // default the desktop's
    void SetFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpace = std::move(query); }
    void SetWriters(IFileWriterFactory* writers) { m_writers = writers; }
    void SetTrash(ITrash* trash) { m_trash = trash; }

    // ---- operations ----
    // Start, Cancel or OK by the state.
    void PressMainButton();
    void OpenDestinationFolder();

    // ---- state, for tests and pictures ----
    State RunState() const { return m_state; }
    int64_t llTotalBytes() const { return m_total; }
    int iCount() const { return static_cast<int>(m_items.size()); }
    const TransferOutcome& Outcome() const { return m_outcome; }
    CBusyProgressCtrl* BarA() const { return m_barA; }
    CBusyProgressCtrl* BarB() const { return m_barB; }
    CStaticTrans* PercentA() const { return m_percentA; }
    CStaticTrans* PercentB() const { return m_percentB; }
    CStaticTrans* MessageLabel() const { return m_message; }
    CWBButton* MainButton() const { return m_main; }
    CWBButton* FolderButton() const { return m_folder; }
    // Shows a state of the bars without a run (pictures).
    void ShowProgressForPicture(const QString& fileName, int64_t runDone, int64_t fileDone, int64_t fileSize);
    // Shows the end of a run with this outcome (pictures).
    void ShowEndForPicture(const TransferOutcome& outcome);

public slots:
    void done(int result) override;

protected:
    // Enter on the open-folder button does nothing (it would press Start otherwise).
    void keyPressEvent(QKeyEvent* event) override;

private:
    class WorkerUi;
    struct Shared;  // what the worker and the window share; it outlives the window if need be
    void Start();
    void ShowProgress();
    void ShowBars(int64_t runDone, int64_t fileDone, int64_t fileSize);
    void StopWorker();
    void FinishRun();
    void SetMessage(const QString& text);

    TransferMode m_mode;
    CListDocument& m_document;
    std::string m_destFolder;
    int m_withFileMode;
    std::vector<TransferItem> m_items;
    int64_t m_total = 0;
    State m_state = State::kReady;

    IUserPrompt* m_prompt = nullptr;
    OverwriteAsker m_asker;
    FolderOpener m_opener;
    FreeSpaceQuery m_freeSpace;
    IFileWriterFactory* m_writers = nullptr;
    ITrash* m_trash = nullptr;

    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
    TransferOutcome m_outcome;
    bool m_stopping = false;

    int m_shownA = -1;
    int m_shownB = -1;
    QTimer* m_timer = nullptr;
    CBusyProgressCtrl* m_barA = nullptr;
    CBusyProgressCtrl* m_barB = nullptr;
    CStaticTrans* m_percentA = nullptr;
    CStaticTrans* m_percentB = nullptr;
    CStaticTrans* m_message = nullptr;
    CWBButton* m_main = nullptr;
    CWBButton* m_folder = nullptr;
};
