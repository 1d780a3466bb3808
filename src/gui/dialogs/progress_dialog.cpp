/*
 * Runs the modal progress window for a worker. The worker calls the shared sink, which posts
 * ProgressEvents to this window. event() unpacks each one into ApplyProgress, which feeds
 * CProgressState and then updates the bar, percentage, caption, Cancel button or mode. A close
 * notice accepts the dialog and Cancel rejects it. The destructor detaches the sink, so later
 * notices from the worker are dropped instead of posted to a freed window.
 */
#include "gui/dialogs/progress_dialog.h"

#include "gui/dialogs/progress_event.h"
#include "gui/skin/busy_progress_ctrl.h"
#include "gui/skin/skin_colors.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/wb_button.h"

namespace {
constexpr int kMargin = 12;
constexpr int kBarHeight = 18;
constexpr int kPercentWidth = 40;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 24;
constexpr int kRowGap = 10;
}  // namespace

CProgress::CProgress(QWidget* parent) : CFlatDLG(parent), m_sink(std::make_shared<CProgressEventSink>(this)) {
    // No caption buttons: Cancel is the one way out, and it can be disabled.
    SetCaptionButtons(0);
    setModal(true);

    m_bar = new CBusyProgressCtrl(this);
    m_bar->SetBlockCount(kProgressBlocks);
    // Empty blocks in the pane blue, so the white full blocks and the busy block stand out.
    m_bar->SetColors(skin::kLightBlue, skin::kPaneBlue, skin::kMidBlue, skin::kFrameWhite, skin::kMidBlue);

    m_percent = new CStaticTrans(QString(), this);
    m_percent->SetTextColor(skin::kFrameWhite);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_cancel = new CWBButton(QStringLiteral("취 소(&C)"), this);
    connect(m_cancel, &QAbstractButton::clicked, this, &CProgress::reject);

    // In busy mode the timer advances the bar's busy block every 100 ms.
    m_busyTimer.setInterval(kBusyStepMs);
    connect(&m_busyTimer, &QTimer::timeout, m_bar, &CBusyProgressCtrl::StepBusy);

    // The height stacks the caption, margin, 18 px bar, 10 px gap, 24 px button, margin and bottom
    // border. Only the width is a constant.
    const int height = CaptionHeight() + kMargin + kBarHeight + kRowGap + kButtonHeight + kMargin + BottomBorder();
    setFixedSize(kWidth, height);
    ShowPercent();
    PlaceControls();
}

CProgress::~CProgress() {
    m_sink->Detach();
}

int CProgress::exec() {
    // A close notice handled before exec leaves the state closed, and running the loop then would
    // wait for an end that already came.
    if (m_state.Closed()) return QDialog::Accepted;
    return CFlatDLG::exec();
}

void CProgress::reject() {
    // Once the run is closed, a reject goes through even with Cancel disabled.
    if (!m_cancel->isEnabled() && !m_state.Closed()) return;
    CFlatDLG::reject();
}

bool CProgress::event(QEvent* event) {
    if (event->type() == ProgressEvent::EventType()) {
        const auto* notice = static_cast<ProgressEvent*>(event);
        // A coalesced position event carries no value of its own. Taking the value from the sink
        // also clears the pending flag, so the next position posts again.
        const int64_t value = notice->TakeLatest() ? m_sink->TakePosition() : notice->Value();
        ApplyProgress(notice->Code(), value, notice->Text());
        return true;
    }
    return CFlatDLG::event(event);
}

void CProgress::ApplyProgress(int code, int64_t value, const QString& text) {
    // The state reads a narrow local 8-bit string, and narrow lives to the end of this call, which
    // covers the string_view.
    const QByteArray narrow = text.toLocal8Bit();
    m_state.OnProgress(code, value, std::string_view(narrow.constData(), static_cast<size_t>(narrow.size())));
    switch (code) {
        case kProgressTotal:
            // A new total restarts the bar at 0, and ShowPercent always redraws at 0.
            m_bar->SetRange(0, m_state.Total());
            m_bar->SetPos(0);
            ShowPercent();
            break;
        case kProgressCaption: SetTitle(text); break;
        case kProgressPosition:
            m_bar->SetPos(m_state.Position());
            ShowPercent();
            break;
        case kProgressClose:
            m_busyTimer.stop();
            accept();
            break;
        case kProgressDisableCancel: m_cancel->setEnabled(false); break;
        case kProgressEnableCancel: m_cancel->setEnabled(true); break;
        case kProgressMode:
            if (m_state.BusyMode()) {
                m_bar->SetMode(CBusyProgressCtrl::Mode::Busy);
                m_bar->SetBlockCount(kBusyBlocks);
                m_bar->SetBusyIndex(0);
                m_busyTimer.start();
            } else {
                m_busyTimer.stop();
                m_bar->SetMode(CBusyProgressCtrl::Mode::Progress);
                m_bar->SetBlockCount(kProgressBlocks);
            }
            // Placement depends on the mode, because busy mode hides the percentage and widens the
            // bar to the full width.
            PlaceControls();
            break;
        default: break;
    }
}

void CProgress::ShowPercent() {
    // Redrawn only when the number changed, or at 0 (a new stage).
    const int percent = m_state.Percent();
    // m_shownPercent starts at -1, so the first call always draws.
    if (percent == m_shownPercent && percent != 0) return;
    m_shownPercent = percent;
    m_percent->setText(QString::fromStdString(m_state.PercentText()));
    m_percent->Refresh();
}

void CProgress::PlaceControls() {
    const QRect area = ClientArea();
    const int barTop = area.top() + kMargin;
    const int fullWidth = area.width() - 2 * kMargin;
    if (m_state.BusyMode()) {
        m_percent->hide();
        m_bar->setGeometry(area.left() + kMargin, barTop, fullWidth, kBarHeight);
    } else {
        const int barWidth = fullWidth - kPercentWidth;
        m_bar->setGeometry(area.left() + kMargin, barTop, barWidth, kBarHeight);
        m_percent->setGeometry(area.left() + kMargin + barWidth, barTop, kPercentWidth, kBarHeight);
        m_percent->show();
    }
    m_cancel->setGeometry(area.left() + (area.width() - kButtonWidth) / 2, barTop + kBarHeight + kRowGap, kButtonWidth,
                          kButtonHeight);
}

void CProgress::resizeEvent(QResizeEvent* event) {
    CFlatDLG::resizeEvent(event);
    PlaceControls();
}
