// The main of every window test: the widgets need one QApplication for the whole run. Window
// tests always run on the offscreen platform, so they need no display, even when started by hand.
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/skin/ui_font.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setFont(UiFont(12));
    return RUN_ALL_TESTS();
}
