// Shots of the skinned frame and controls, and of the progress window in its two modes.
#include <QPainter>
#include <QTableWidget>

#include "gui/dialogs/progress_dialog.h"
#include "gui/shots/shot_registry.h"
#include "gui/skin/busy_progress_ctrl.h"
#include "gui/skin/edit_trans.h"
#include "gui/skin/flat_dialog.h"
#include "gui/skin/message_dialog.h"
#include "gui/skin/skin_art.h"
#include "gui/skin/skin_colors.h"
#include "gui/skin/skin_header.h"
#include "gui/skin/skin_scrollbar.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/wb_button.h"

TOVALUX_SHOT(SkinDialogShot, "skin-dialog") {
    CFlatDLG dialog;
    // All four caption buttons are set, so every one appears in the image.
    dialog.SetCaptionButtons(CFlatDLG::kBtnMini | CFlatDLG::kBtnMaxi | CFlatDLG::kBtnExit | CFlatDLG::kBtnLogo);
    dialog.SetTitle(QStringLiteral("토발룩스 미디어 인덱서"));
    dialog.SetResizable(true);
    dialog.SetStatusStrip(true);
    dialog.SetStatusText(QStringLiteral("12 file(s), 1.45 GB."));
    dialog.resize(460, 330);
    // Children are placed by hand inside ClientArea. The dialog is resized first, so the area
    // matches the size that is grabbed.
    const QRect area = dialog.ClientArea();
    const int x = area.left() + 10;
    int y = area.top() + 10;

    // Every control gets &dialog as its Qt parent, so the dialog deletes them when it goes out of
    // scope.
    auto* icon = new CMyStatic(QString(), &dialog);
    icon->setPixmap(skin::ProgramEmblem(32));
    icon->setAlignment(Qt::AlignCenter);
    icon->SetBorderColor(skin::kFrameBlue);
    icon->setGeometry(x, y, 40, 40);
    auto* label = new CStaticTrans(QStringLiteral("파일 드래그-아웃 처리"), &dialog);
    label->SetTextColor(skin::kFrameWhite);
    label->setGeometry(x + 50, y, 200, 18);
    auto* boxed = new CMyStatic(QStringLiteral("배경과 테두리가 있는 글"), &dialog);
    boxed->SetBackgroundColor(skin::kPaleBlue);
    boxed->SetBorderColor(skin::kFrameBlue);
    boxed->setGeometry(x + 50, y + 22, 200, 18);
    auto* edit = new CEditTrans(&dialog);
    edit->SetTextColor(skin::kFrameWhite);
    edit->setText(QStringLiteral("투명 편집 칸 (CEditTrans)"));
    edit->setGeometry(x + 260, y, 170, 18);
    // The next row starts 50 pixels down, below the 40-pixel emblem with 10 pixels of space.
    y += 50;

    auto* bar = new CBusyProgressCtrl(&dialog);
    bar->SetBlockCount(26);
    bar->SetRange(0, 1000);
    // Position 615 in the range 0 to 1000 shows the bar a little over half full.
    bar->SetPos(615);
    // Subtracting 20 leaves a 10-pixel margin on each side of the client area.
    bar->setGeometry(x, y, area.width() - 20, 18);
    y += 28;

    auto* table = new QTableWidget(12, 4, &dialog);
    // The skinned header and scroll bar replace the table's own, so the shot shows the skinned
    // versions.
    table->setHorizontalHeader(new CSkinHeaderCtrl(Qt::Horizontal, table));
    table->setVerticalScrollBar(new CSkinVerticleScrollbar(table));
    table->setHorizontalHeaderLabels({QStringLiteral("F.NAME"), QStringLiteral("TYPE"), QStringLiteral("F.SIZE"), QStringLiteral("DURATION")});
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(18);
    table->setShowGrid(false);
    for (int row = 0; row < table->rowCount(); ++row) {
        // arg(row + 1, 2, 10, '0') pads to two digits, giving movie_01.mkv through movie_12.mkv.
        table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("movie_%1.mkv").arg(row + 1, 2, 10, QLatin1Char('0'))));
        table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("mkv")));
        // Sizes step by 37, from 100 MB in row 0 up to 100 + 11 * 37 = 507 MB in row 11.
        table->setItem(row, 2, new QTableWidgetItem(QStringLiteral("%1 MB").arg(100 + row * 37)));
        // Minutes run from 20 in row 0 to 31 in row 11.
        table->setItem(row, 3, new QTableWidgetItem(QStringLiteral("00:%1:12").arg(20 + row)));
        // With the grid hidden, the rows are told apart by colour: odd rows dark, even rows light.
        for (int col = 0; col < 4; ++col) table->item(row, col)->setBackground(row % 2 ? skin::kRowDark : skin::kRowLight);
    }
    table->setColumnWidth(0, 160);
    // The table ends 44 pixels above the client area's bottom. The buttons sit 34 above it and are
    // 24 high, which leaves a 10-pixel gap.
    table->setGeometry(x, y, area.width() - 20, area.bottom() - y - 44);

    auto* ok = new CWBButton(QStringLiteral("확 인(&Y)"), &dialog);
    // OK spans right-190 to right-106 and Cancel spans right-96 to right-12, which leaves 10
    // pixels between them.
    ok->setGeometry(area.right() - 190, area.bottom() - 34, 84, 24);
    auto* cancel = new CWBButton(QStringLiteral("취 소(&C)"), &dialog);
    // Cancel is disabled so the disabled look appears beside the normal one.
    cancel->setEnabled(false);
    cancel->setGeometry(area.right() - 96, area.bottom() - 34, 84, 24);
    return GrabWindow(dialog);
}

TOVALUX_SHOT(ProgressBusyShot, "progress-busy") {
    CProgress progress;
    // Mode 0 gives the busy display, with a total of 100 and a position of 0.
    progress.ApplyProgress(kProgressMode, 0, QString());
    progress.ApplyProgress(kProgressTotal, 100, QString());
    progress.ApplyProgress(kProgressCaption, 0, QStringLiteral("FINDING MEDIA FILES ..."));
    progress.ApplyProgress(kProgressPosition, 0, QString());
    // The busy index is set on the bar directly, which decides where the moving blocks appear in
    // the image.
    progress.Bar()->SetBusyIndex(7);
    return GrabWindow(progress);
}

TOVALUX_SHOT(ProgressIndexingShot, "progress-indexing") {
    CProgress progress;
    // Mode 1 gives the indexing display, counting against a total of 240.
    progress.ApplyProgress(kProgressMode, 1, QString());
    progress.ApplyProgress(kProgressTotal, 240, QString());
    progress.ApplyProgress(kProgressCaption, 0, QStringLiteral("INDEXING MEDIA FILES ..."));
    progress.ApplyProgress(kProgressPosition, 0, QString());
    // Position 101 of 240 shows the bar about 42% full.
    progress.ApplyProgress(kProgressPosition, 101, QString());
    return GrabWindow(progress);
}

TOVALUX_SHOT(ButtonStatesShot, "button-states") {
    // Each state of a plain button and of one with an icon, on the dialog body colour.
    struct State {
        bool focused, pressed, enabled, mouseOver;
    };
    const State states[] = {
        {false, false, true, false},  // normal
        {true, true, true, false},    // pressed (with focus)
        {true, false, true, false},   // focused
        {false, false, false, false}, // disabled
        {false, false, true, true},   // mouse over
    };
    CWBButton plain(QStringLiteral("확 인(&Y)"));
    plain.resize(84, 24);
    CWBButton withIcon(QStringLiteral("열기(&O)"));
    withIcon.setIcon(QIcon(skin::ProgramEmblem(16)));
    withIcon.setIconSize(QSize(16, 16));
    withIcon.resize(96, 26);
    // Each cell is 104 wide, 8 more than the wider 96-pixel button. Rows are 34 apart, 8 more than
    // its 26-pixel height.
    constexpr int kCell = 104;
    // The sheet is five cells plus an 8-pixel margin wide, and two rows plus margin high.
    QImage sheet(kCell * 5 + 8, 2 * 34 + 8, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(skin::kPaneBlue);
    QPainter p(&sheet);
    for (int i = 0; i < 5; ++i) {
        const State& s = states[i];
        // The buttons are never shown. Each state comes from RenderState, so no real focus, press
        // or hover is needed.
        p.drawImage(8 + i * kCell, 8, plain.RenderState(s.focused, s.pressed, s.enabled, s.mouseOver));
        p.drawImage(8 + i * kCell, 8 + 34, withIcon.RenderState(s.focused, s.pressed, s.enabled, s.mouseOver));
    }
    return sheet;
}

TOVALUX_SHOT(MessageBoxShot, "message-box") {
    CMessageDialog dialog(QStringLiteral("선택한 미디어 박스를 삭제하시겠습니까?"), QStringLiteral("삭제 확인"),
                          PromptButtons::kYesNo, PromptIcon::kQuestion);
    dialog.show();
    // Settling lets the message dialog finish its opening events before the grab.
    Settle(20);
    return GrabWindow(dialog);
}

TOVALUX_SHOT(MessageBoxWarningShot, "message-box-warning") {
    // The \n breaks the warning onto two lines.
    CMessageDialog dialog(QStringLiteral("미디어 박스를 저장하지 못하였습니다.\n디스크의 여유 공간과 data 폴더의 쓰기 권한을 "
                                         "확인하십시오."),
                          QStringLiteral("토발룩스 미디어 인덱서"), PromptButtons::kOk, PromptIcon::kExclamation);
    dialog.show();
    Settle(20);
    return GrabWindow(dialog);
}
