// The box pane with a few named boxes, and the strips of its five buttons.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "app/list_document.h"
#include "gui/pane/left_pan.h"
#include "gui/pane/pane_art.h"
#include "gui/pane/pane_host.h"
#include "gui/pane/sel_list_ctrl.h"
#include "gui/shots/shot_registry.h"
#include "store/sect_info.h"

namespace {

// A main window stand-in with a store and a list document; commands do nothing.
class ShotPaneHost : public PaneHost {
public:
    ShotPaneHost() : m_doc(m_store) { m_store.Init(CSectInfo::kDefaultSects); }
    CSectInfo& Store() override { return m_store; }
    CListDocument& Document() override { return m_doc; }
    bool IsBusy() const override { return false; }
    void SetBusyCursor(bool) override {}
    void ShowBox(int box) override { m_doc.ShowBox(box); }
    void AfterBoxSwitch() override {}
    void RunCommand(int) override {}
    void ReportSaveFailure() override {}

private:
    CSectInfo m_store;
    CListDocument m_doc;
};

}  // namespace

TOVALUX_SHOT(LeftPaneShot, "left_pane") {
    ShotPaneHost host;
    CLeftPan pane(host);
    pane.resize(CLeftPan::kWidth, 360);
    pane.show();
    QApplication::processEvents();
    for (const char* name : {"영화", "드라마", "음악 모음", "애니메이션 시리즈 전체 보관함", "강의"}) {
        pane.AddBox();
        // The new box's name is open for editing: type the sample name and press Enter.
        for (QLineEdit* editor : pane.BoxList()->findChildren<QLineEdit*>()) {
            if (!editor->isVisible()) continue;
            editor->setText(QString::fromUtf8(name));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(editor, &enter);
        }
        QApplication::processEvents();
    }
    pane.BoxList()->SelectLine(1);
    pane.OnBoxSelected();
    pane.BoxList()->setFocus();
    return GrabWindow(pane);
}

TOVALUX_SHOT(PaneButtonsShot, "pane_buttons") {
    QImage sheet(5 * (pane_art::kButtonWidth + 4) + 4, 3 * pane_art::kStateHeight + 8, QImage::Format_RGB32);
    sheet.fill(QColor(117, 148, 205));
    QPainter p(&sheet);
    for (int number = 1; number <= CLeftPan::kButtonCount; ++number)
        p.drawPixmap(4 + (number - 1) * (pane_art::kButtonWidth + 4), 4, pane_art::ButtonStrip(number));
    return sheet;
}
