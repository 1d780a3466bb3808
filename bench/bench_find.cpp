// Finding across every box as the person types, over 16 full boxes (1,048,560 rows) and over
// one (65,535 rows): building the index at load, and each keystroke of a typed text as the
// window runs it (the query and the list's found lines). Goals: a keystroke within 30 ms over
// 16 boxes and 5 ms over one; the index at most 64 bytes a row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/find_index.h"
#include "app/list_document.h"
#include "full_box_rows.h"
#include "store/sect_info.h"

namespace {

struct FullStore {
    explicit FullStore(int boxes) {
        store.Init(CSectInfo::kDefaultSects);
        for (int i = 0; i < boxes; ++i) bench_rows::FillFullBox(store, store.iAddSect(), 12345u + 977u * i);
        index.Sync();
    }
    int64_t Rows() const {
        int64_t rows = 0;
        for (int box = 0; box < store.iGetSectMax(); ++box) rows += store.iGetSlotCount(box);
        return rows;
    }
    CSectInfo store;
    CFindIndex index{store};
};

FullStore& Store(int boxes) {
    if (boxes == 1) {
        static FullStore one(1);
        return one;
    }
    static FullStore sixteen(16);
    return sixteen;
}

void BM_FindBuild(benchmark::State& state) {
    FullStore& full = Store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        full.index.OnBoxChanged(-1);
        full.index.Sync();
    }
    state.counters["rows"] = static_cast<double>(full.Rows());
    state.counters["bytes/row"] = static_cast<double>(full.index.MemoryBytes()) / static_cast<double>(full.Rows());
}
BENCHMARK(BM_FindBuild)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// The texts a person has in the bar after each keystroke; the first ones match most rows.
struct Typed {
    const char* label;
    std::vector<const char*> texts;
    bool inFolders;
};
const Typed kTyped[] = {
    {"mo..movie holiday", {"mo", "mov", "movi", "movie", "movie h", "movie ho", "movie holiday"}, false},
    {"av (every avi file)", {"av"}, false},
    {"disk2 영화 in folders", {"di", "dis", "disk", "disk2", "disk2 \xEC\x98\x81", "disk2 \xEC\x98\x81\xED\x99\x94"}, true},
    {"co 1 (words begun by many)", {"co 1"}, false},
    {"zq (nothing)", {"zq"}, false},
};

// Each iteration is one keystroke: the query and the list showing its found lines.
void BM_FindKeystroke(benchmark::State& state) {
    FullStore& full = Store(static_cast<int>(state.range(0)));
    const Typed& typed = kTyped[state.range(1)];
    CListDocument doc(full.store);
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const FindQuery query = MakeFindQuery(typed.texts[i % typed.texts.size()], typed.inFolders);
        FindResult result = full.index.Find(query);
        doc.ShowFound(result.rows);
        found = std::max(found, result.rows.size());
        ++i;
    }
    state.SetLabel(typed.label);
    state.counters["most found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindKeystroke)
    ->ArgsProduct({{1, 16}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

// A keystroke after rows were renamed in place since the build: they are looked at in the store.
void BM_FindAfterRenames(benchmark::State& state) {
    FullStore& full = Store(16);
    static int run = 0;  // each run renames to new names, so the rows differ from the last build
    ++run;
    for (int slot = 0; slot < state.range(0); ++slot) {
        MediaRow* row = full.store.pGetRow(0, slot * 7);
        std::snprintf(row->sFileName, sizeof row->sFileName, "Movie_Holiday renamed %d %d.avi", run, slot);
    }
    CListDocument doc(full.store);
    for (auto _ : state) doc.ShowFound(full.index.Find(MakeFindQuery("movie ho", false)).rows);
    state.counters["pending"] = full.index.iGetPendingRows();
    full.index.OnBoxChanged(0);
    full.index.Sync();
}
BENCHMARK(BM_FindAfterRenames)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
