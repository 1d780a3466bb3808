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
#include "gui/list/media_list_view.h"
#include "store/sect_info.h"

namespace {

void FillBox(CSectInfo& store, int box, uint32_t seed) {
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < CSectInfo::kMaxSlots; ++i) {
        auto row = std::make_unique<MediaRow>();
        std::memset(row.get(), 0, sizeof(MediaRow));
        std::snprintf(row->sFileName, sizeof row->sFileName, "Clip %05u %u.avi", next() % 100000, i);
        std::snprintf(row->sDirectory, sizeof row->sDirectory, "/media/disk%u/collection %03u", next() % 4, next() % 300);
        std::strcpy(row->sFileType, "avi");
        std::strcpy(row->sAudioCodec, "MPEG-1 Layer 3");
        std::strcpy(row->sVideoCodec, "XVID");
        row->iSampleRate = (next() & 1) ? 44100 : 48000;
        row->iDuration = static_cast<int32_t>(next() % 10000);
        row->llFileSize = static_cast<int64_t>(next()) * 97;
        row->iAddedOrder = i;
        row->tCreated = static_cast<int32_t>(1000000000 + next() % 300000000);
        row->iMediaType = 6;
        store.iStoreRow(box, std::move(row), -1);
    }
}

struct Window {
    Window() {
        store.Init(CSectInfo::kDefaultSects);
        boxA = store.iAddSect();
        FillBox(store, boxA, 1);
        boxB = store.iAddSect();
        FillBox(store, boxB, 2);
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

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
