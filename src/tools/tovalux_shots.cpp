// Renders the program's windows to PNG files, so a reviewer can look at them without a display.
//     tovalux-shots OUTDIR [NAME...]
// writes OUTDIR/NAME.png for every window in kShots (or for the names given). Each entry builds
// its window with sample content, shows it on the current platform and grabs it.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/list_document.h"
#include "gui/pane/left_pan.h"
#include "gui/pane/pane_art.h"
#include "gui/pane/pane_host.h"
#include "gui/pane/sel_list_ctrl.h"
#include "gui/skin/ui_font.h"
#include "store/sect_info.h"

namespace {

// Lets the window system show a window and hand it the focus.
void Settle(QWidget& window) {
    window.show();
    window.activateWindow();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// ---- box pane ----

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

QImage ShotLeftPane() {
    ShotPaneHost host;
    CLeftPan pane(host);
    pane.resize(CLeftPan::kWidth, 360);
    const char* names[] = {"영화", "드라마", "음악 모음", "애니메이션 시리즈 전체 보관함", "강의"};
    Settle(pane);
    for (const char* name : names) {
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
    QApplication::processEvents();
    return pane.grab().toImage();
}

// The five button strips side by side, each with its normal, hot and pressed state.
QImage ShotPaneButtons() {
    QImage sheet(5 * (pane_art::kButtonWidth + 4) + 4, 3 * pane_art::kStateHeight + 8, QImage::Format_RGB32);
    sheet.fill(QColor(117, 148, 205));
    QPainter p(&sheet);
    for (int number = 1; number <= CLeftPan::kButtonCount; ++number)
        p.drawPixmap(4 + (number - 1) * (pane_art::kButtonWidth + 4), 4, pane_art::ButtonStrip(number));
    return sheet;
}

struct Shot {
    const char* name;
    std::function<QImage()> render;
};

const Shot kShots[] = {
    {"left_pane", ShotLeftPane},
    {"pane_buttons", ShotPaneButtons},
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(UiFont(12));
    if (argc < 2) {
        std::fprintf(stderr, "usage: tovalux-shots OUTDIR [NAME...]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tovalux-shots: cannot make %s\n", argv[1]);
        return 1;
    }
    QStringList wanted;
    for (int i = 2; i < argc; ++i) wanted << QString::fromLocal8Bit(argv[i]);
    int status = 0;
    for (const Shot& shot : kShots) {
        const QString name = QString::fromLatin1(shot.name);
        if (!wanted.isEmpty() && !wanted.contains(name)) continue;
        const QString path = out.filePath(name + QStringLiteral(".png"));
        if (shot.render().save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "tovalux-shots: cannot write %s\n", qPrintable(path));
            status = 1;
        }
    }
    return status;
}
