/*
 * Keeps the list of shots that TOVALUX_SHOT registers during static initialisation, and provides
 * the helpers shots use to render windows.
 */
#include "gui/shots/shot_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

namespace {
std::vector<ShotEntry>& Registry() {
    // A function-local static is built on first use, so registrars in any translation unit can
    // push into it whatever the initialisation order.
    static std::vector<ShotEntry> shots;
    return shots;
}
}  // namespace

ShotRegistrar::ShotRegistrar(const char* name, QImage (*render)()) {
    Registry().push_back({name, render});
}

std::vector<ShotEntry> RegisteredShots() {
    std::vector<ShotEntry> shots = Registry();
    // The sort works on a copy, so output follows names and not registration order.
    std::sort(shots.begin(), shots.end(), [](const ShotEntry& a, const ShotEntry& b) { return a.name < b.name; });
    return shots;
}

QImage GrabWindow(QWidget& window) {
    window.show();
    // Three passes let show, layout and paint events queue one another before the grab.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return window.grab().toImage();
}

void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
