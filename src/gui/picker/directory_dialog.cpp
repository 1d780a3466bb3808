/*
 * Builds and runs the folder picker dialog. The constructor lays out a CDirTreeCtrl above a row
 * that holds the check box or the prompt and the OK/Cancel buttons, then fills the tree's roots.
 * The first showEvent schedules reselecting the caller's last directory. accept() asks the tree's
 * CFolderTree for the choice at the current item and writes a non-empty folder back into the
 * referenced lastDirectory string. PickFolder wraps this in a modal call and seeds and reads back
 * the include-subfolders flag only in index mode.
 */
#include "gui/picker/directory_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "diag/debug_log.h"
#include "gui/picker/dir_tree_ctrl.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/ui_font.h"
#include "gui/skin/wb_button.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 380;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 22;
// The last folder is reselected this long after the dialog opens, once the tree is on screen.
constexpr int kReopenDelayMs = 5;

}  // namespace

CDirectoryA::CDirectoryA(PickerMode mode, const QString& prompt, std::string& lastDirectory, QWidget* parent,
                         std::optional<PickerPlaces> places, CFolderTree::DriveLister drives)
    : CFlatDLG(parent), m_mode(mode), m_lastDirectory(lastDirectory) {
    SetCaptionButtons(CFlatDLG::kBtnExit);
    SetTitle(QStringLiteral("폴더 선택창"));
    SetCaptionFont(UiFont(12));
    resize(kWidth, kHeight);

    // When `places` is given, the tree uses it with the given drive lister, or ListDrives when
    // none was passed. Otherwise the tree reads everything from the system.
    m_tree = places ? new CDirTreeCtrl(std::move(*places), drives ? std::move(drives) : ListDrives, this)
                    : new CDirTreeCtrl(this);
    m_tree->setObjectName(QStringLiteral("Tree1010"));
    m_includeSub = new QCheckBox(QStringLiteral("하위 폴더 포함"), this);
    m_includeSub->setObjectName(QStringLiteral("Check1011"));
    m_prompt = new CStaticTrans(prompt, this);
    m_prompt->setObjectName(QStringLiteral("Static1009"));
    m_prompt->SetTextColor(Qt::white);
    m_ok = new CWBButton(QStringLiteral("확인(&Y)"), this);
    m_cancel = new CWBButton(QStringLiteral("취소(&C)"), this);
    for (CWBButton* b : {m_ok, m_cancel}) b->setFixedSize(kButtonWidth, kButtonHeight);
    m_ok->setDefault(true);  // a focused Cancel still takes Enter for itself
    connect(m_ok, &QPushButton::clicked, this, &CDirectoryA::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDirectoryA::reject);

    // The tree over everything; under it the check box or the prompt at the left, the buttons at
    // the right.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(m_includeSub);
    bottom->addWidget(m_prompt, 1);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_tree, 1);
    layout->addLayout(bottom);
    // The frame's margins set by CFlatDLG, with a little air inside.
    QMargins m = contentsMargins();
    setContentsMargins(m + QMargins(4, 4, 4, 4));

    // The check box shows only in index mode. The prompt hides when it is empty, so destination
    // mode with an empty prompt leaves the left of the row blank.
    m_includeSub->setVisible(m_mode == PickerMode::kIndex);
    m_prompt->setVisible(!prompt.isEmpty());
    // Fill comes last, after the layout, so the roots exist before the dialog is shown and before
    // the delayed reopen runs.
    m_tree->Fill();
}

void CDirectoryA::showEvent(QShowEvent* event) {
    CFlatDLG::showEvent(event);
    // showEvent runs on every show, including after a hide. m_opened limits the reopen to the
    // first show, so a later show doesn't overwrite the user's selection.
    if (m_opened) return;
    m_opened = true;
    // `this` is the timer's context object, so Qt drops the call if the dialog is destroyed before
    // the delay ends.
    QTimer::singleShot(kReopenDelayMs, this, [this] { m_tree->ReopenLastDirectory(m_lastDirectory); });
}

void CDirectoryA::accept() {
    QTreeWidgetItem* item = m_tree->currentItem();
    // The flag counts only in index mode. In destination mode the hidden check box is ignored and
    // 0 is passed.
    const int checked = m_mode == PickerMode::kIndex && m_includeSub->isChecked() ? 1 : 0;
    // ChoiceOnOk maps the current item's node and the flag to the returned folder and flag. Per
    // the header, "Drives" gives no folder.
    m_choice = m_tree->Folders().ChoiceOnOk(CDirTreeCtrl::NodeOf(item), checked);
    DebugLog(nullptr, "&pParent:%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(parentWidget())));
    DebugLog(nullptr, "bWithSub:%d,%d", checked, m_choice.iIncludeSub);
    // An empty choice leaves lastDirectory unchanged, so the next opening still returns to the
    // previous folder.
    if (!m_choice.sFolder.empty()) m_lastDirectory = m_choice.sFolder;
    // The dialog closes as Accepted even when no folder was chosen. PickFolder then reports false.
    CFlatDLG::accept();
}

bool PickFolder(QWidget* parent, PickerMode mode, const std::string& prompt, std::string& lastDirectory,
                std::string* chosen, int* includeSub) {
    // Clearing first means callers see an empty string after a cancel or an empty choice.
    if (chosen) chosen->clear();
    // The prompt is converted as local 8-bit text with its explicit length.
    CDirectoryA dialog(mode, QString::fromLocal8Bit(prompt.data(), static_cast<qsizetype>(prompt.size())),
                       lastDirectory, parent);
    // The check box opens as the person left it last time.
    if (includeSub && mode == PickerMode::kIndex) dialog.IncludeSubBox()->setChecked(*includeSub != 0);
    // Cancel, closing, and OK on an item without a folder all return false. *chosen then stays
    // empty and *includeSub keeps its value.
    if (dialog.exec() != QDialog::Accepted || dialog.Choice().sFolder.empty()) return false;
    if (chosen) *chosen = dialog.Choice().sFolder;
    if (includeSub && mode == PickerMode::kIndex) *includeSub = dialog.Choice().iIncludeSub;
    return true;
}
