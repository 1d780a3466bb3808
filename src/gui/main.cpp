// The program's entry. For now it shows the skinned frame on its own; the main window replaces it.
#include <QApplication>

#include "gui/skin/flat_dialog.h"
#include "gui/skin/ui_font.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setFont(UiFont(12));
    CFlatDLG dialog;
    dialog.SetCaptionButtons(CFlatDLG::kBtnMini | CFlatDLG::kBtnMaxi | CFlatDLG::kBtnExit | CFlatDLG::kBtnLogo);
    dialog.SetTitle(QStringLiteral("토발룩스 미디어 인덱서"));
    dialog.SetResizable(true);
    dialog.SetStatusStrip(true);
    dialog.resize(600, 400);
    dialog.show();
    return app.exec();
}
