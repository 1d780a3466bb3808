// The modal progress window of an indexing run: caption, block bar, percentage and Cancel. The
// run drives it only through posted progress events (see progress_event.h):
//     CProgress progress(mainWindow);
//     runner.StartFolderIndexing(folder, recurse, *progress.Sink());
//     progress.exec();            // Accepted: the run posted its end (3); Rejected: Cancel
//     runner.WaitIndexThread(...);
#pragma once

#include <QTimer>
#include <memory>

#include "gui/dialogs/progress_event.h"
#include "gui/skin/flat_dialog.h"
#include "index/progress_state.h"

class CBusyProgressCtrl;
class CStaticTrans;
class CWBButton;

class CProgress : public CFlatDLG {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kBusyBlocks = 22;
    static constexpr int kProgressBlocks = 20;
    static constexpr int kBusyStepMs = 100;

    explicit CProgress(QWidget* parent = nullptr);
    ~CProgress() override;

    // The sink to hand to the run; it may be called from the worker thread.
    std::shared_ptr<CProgressEventSink> Sink() const { return m_sink; }

    // Carries out one notice (what a posted ProgressEvent does).
    void ApplyProgress(int code, int64_t value, const QString& text);

    const CProgressState& State() const { return m_state; }
    CBusyProgressCtrl* Bar() const { return m_bar; }
    CStaticTrans* PercentLabel() const { return m_percent; }
    CWBButton* CancelButton() const { return m_cancel; }
    bool BusyTimerActive() const { return m_busyTimer.isActive(); }

    // Returns at once when the run already ended before the window was shown.
    int exec() override;

public slots:
    // Esc and the caption's close act as Cancel, and are refused while Cancel is disabled.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceControls();
    void ShowPercent();

    CProgressState m_state;
    std::shared_ptr<CProgressEventSink> m_sink;
    CBusyProgressCtrl* m_bar = nullptr;
    CStaticTrans* m_percent = nullptr;
    CWBButton* m_cancel = nullptr;
    QTimer m_busyTimer;
    int m_shownPercent = -1;
};
