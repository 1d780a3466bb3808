// The media list window over full boxes of 65,535 rows, on the offscreen platform: showing a box
// in the view and painting it, a header sort with a selection to keep, and switching between two
// such boxes. Goal: each under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/list_document.h"
#include "full_box_rows.h"
#include "gui/list/media_list_view.h"
#include "store/sect_info.h"

namespace {

struct Window {
    Window() {
        store.Init(CSectInfo::kDefaultSects);
        boxA = store.iAddSect();
        bench_rows::FillFullBox(store, boxA, 1);
        boxB = store.iAddSect();
        bench_rows::FillFullBox(store, boxB, 2);
        view.resize(900, 600);
        view.show();
    }
    void Paint() {
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    CSectInfo store;
    int boxA = -1, boxB = -1;
    CListDocument document{store};
    CMediaListView view{document};
};

Window& TheWindow() {
    static Window window;
    return window;
}

void BM_ShowBoxInTheView(benchmark::State& state) {
    Window& w = TheWindow();
    for (auto _ : state) {
        w.document.ShowBox(w.boxA);
        w.Paint();
    }
}
BENCHMARK(BM_ShowBoxInTheView)->Unit(benchmark::kMillisecond);

void BM_HeaderSortKeepingASelection(benchmark::State& state) {
    Window& w = TheWindow();
    w.document.ShowBox(w.boxA);
    for (int line = 0; line < 1000; ++line) w.document.SetSelected(line * 50, true);
    w.view.SyncSelectionFromDocument();
    for (auto _ : state) {
        w.document.SortByHeader(listcol::kSize);
        w.Paint();
    }
}
BENCHMARK(BM_HeaderSortKeepingASelection)->Unit(benchmark::kMillisecond);

void BM_SwitchBetweenTwoFullBoxes(benchmark::State& state) {
    Window& w = TheWindow();
    bool toB = true;
    for (auto _ : state) {
        w.document.ShowBox(toB ? w.boxB : w.boxA);
        w.document.ClearSelection();
        w.Paint();
        toB = !toB;
    }
}
BENCHMARK(BM_SwitchBetweenTwoFullBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
