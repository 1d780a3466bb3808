// The list document over a full box of 65,535 rows: filling it, each menu sort, a header sort and
// the keyword search. Goal: each well under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/list_document.h"
#include "app/search_list.h"
#include "full_box_rows.h"
#include "store/sect_info.h"

namespace {

// A full box of rows (full_box_rows.h).
struct FullBox {
    // Built once through Box(), so every benchmark in this file works on the same box of kMaxSlots
    // rows from seed 12345.
    FullBox() {
        store.Init(CSectInfo::kDefaultSects);
        box = store.iAddSect();
        bench_rows::FillFullBox(store, box, 12345);
    }
    CSectInfo store;
    int box = -1;
};

FullBox& Box() {
    static FullBox full;
    return full;
}

void BM_ShowBox(benchmark::State& state) {
    FullBox& full = Box();
    CListDocument doc(full.store);
    // DoNotOptimize keeps the call from being dropped as unused.
    for (auto _ : state) benchmark::DoNotOptimize(doc.ShowBox(full.box));
    // Reports how many lines the last ShowBox left in the document.
    state.counters["lines"] = doc.iGetLineCount();
}
BENCHMARK(BM_ShowBox)->Unit(benchmark::kMillisecond);

void BM_MenuSort(benchmark::State& state) {
    FullBox& full = Box();
    // Each benchmark uses its own document over the shared store, so sorting or selecting in one
    // does not change the lines another starts from.
    CListDocument doc(full.store);
    doc.ShowBox(full.box);
    const auto command = static_cast<MenuSort>(state.range(0));
    // Only the selected-to-the-top sort gets a selection: every third line (0, 3, 6, …), 21,845 of
    // 65,535, so it has both selected and unselected lines to order.
    if (command == MenuSort::kSelectedTop)
        for (int i = 0; i < doc.iGetLineCount(); i += 3) doc.SetSelected(i, true);
    for (auto _ : state) doc.SortByMenu(command);
    // Any command not named here falls through to the last label.
    state.SetLabel(command == MenuSort::kFolderName   ? "folder and name"
                   : command == MenuSort::kCreated    ? "creation time"
                   : command == MenuSort::kModified   ? "last-write time"
                   : command == MenuSort::kAddedOrder ? "order of adding"
                                                      : "selected to the top");
}
BENCHMARK(BM_MenuSort)
    ->Arg(static_cast<int>(MenuSort::kFolderName))
    ->Arg(static_cast<int>(MenuSort::kCreated))
    ->Arg(static_cast<int>(MenuSort::kModified))
    ->Arg(static_cast<int>(MenuSort::kAddedOrder))
    ->Arg(static_cast<int>(MenuSort::kSelectedTop))
    ->Unit(benchmark::kMillisecond);

void BM_HeaderSort(benchmark::State& state) {
    FullBox& full = Box();
    CListDocument doc(full.store);
    doc.ShowBox(full.box);
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) doc.SortByHeader(column);
}
BENCHMARK(BM_HeaderSort)
    ->Arg(listcol::kName)
    ->Arg(listcol::kSize)
    ->Arg(listcol::kSampleRate)
    ->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State& state) {
    FullBox& full = Box();
    CListDocument doc(full.store);
    doc.ShowBox(full.box);
    int found = 0;
    for (auto _ : state) {
        // The selection is cleared with the timer paused, so every search starts from an empty
        // selection and the clearing is not counted; found keeps the last count.
        found = SearchList(doc, "concert hd");
        state.PauseTiming();
        doc.ClearSelection();
        state.ResumeTiming();
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);

}  // namespace
