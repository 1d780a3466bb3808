// The windows tovalux-shots renders. A file in this folder adds one with
//     TOVALUX_SHOT(MyWindowShot, "my-window") {
//         MyWindow window;            // set it up as a reviewer should see it
//         return GrabWindow(window);  // becomes my-window.png
//     }
// Shots run in name order on the offscreen platform with the program's font.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

struct ShotEntry {
    std::string name;
    QImage (*render)();
};

// All registered shots, sorted by name.
std::vector<ShotEntry> RegisteredShots();

struct ShotRegistrar {
    ShotRegistrar(const char* name, QImage (*render)());
};

// Shows the window (it stays off screen), lets it lay out and paint, and renders it.
QImage GrabWindow(QWidget& window);

// Handles events for `ms` milliseconds, so timers a window starts when it opens run out.
void Settle(int ms);

#define TOVALUX_SHOT(id, name)                        \
    static QImage id();                               \
    static const ShotRegistrar id##Registrar(name, id); \
    static QImage id()
