// The list document over a full box of 65,535 rows: filling it, each menu sort, a header sort and
// the keyword search. Goal: each well under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/list_document.h"
#include "app/search_list.h"
#include "store/sect_info.h"

namespace {

constexpr const char* kWords[] = {"Holiday", "Concert", "Movie", "Trailer", "Lecture", "\xEC\x98\x81\xED\x99\x94",
                                  "Album", "Live", "Episode", "Clip"};
constexpr const char* kTypes[] = {"mp3", "avi", "mkv", "m4v", "wmv"};

// A box filled to its last slot with rows that look like a real collection: a few hundred
// folders, names of several words, sizes, rates and times that differ from row to row.
struct FullBox {
    FullBox() {
        store.Init(CSectInfo::kDefaultSects);
        box = store.iAddSect();
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        for (int i = 0; i < CSectInfo::kMaxSlots; ++i) {
            auto row = std::make_unique<MediaRow>();
            std::memset(row.get(), 0, sizeof(MediaRow));
            std::snprintf(row->sFileName, sizeof row->sFileName, "%s_%s %05u %s.%s", kWords[next() % 10],
                          kWords[next() % 10], next() % 100000, (next() & 1) ? "HD" : "SD", kTypes[i % 5]);
            std::snprintf(row->sDirectory, sizeof row->sDirectory, "/media/disk%u/collection/%s %03u", next() % 4,
                          kWords[next() % 10], next() % 300);
            std::strcpy(row->sFileType, kTypes[i % 5]);
            std::strcpy(row->sAudioCodec, "MPEG-1 Layer 3");
            std::strcpy(row->sVideoCodec, "XVID");
            row->iSampleRate = (next() & 1) ? 44100 : 48000;
            row->iAudioBitrate = 64 + static_cast<int32_t>(next() % 256);
            row->iChannels = 2;
            row->iWidth = 640;
            row->iHeight = 480;
            row->iDuration = static_cast<int32_t>(next() % 10000);
            row->llFileSize = static_cast<int64_t>(next()) * 97;
            row->iFileBitrate = static_cast<int32_t>(next() % 5000);
            row->iFrameRate100 = 2997;
            row->iAddedOrder = static_cast<int32_t>(next() % 65535);
            row->tModified = static_cast<int32_t>(1000000000 + next() % 300000000);
            row->tCreated = static_cast<int32_t>(1000000000 + next() % 300000000);
            row->iMediaType = 6;
            store.iStoreRow(box, std::move(row), -1);
        }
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
    for (auto _ : state) benchmark::DoNotOptimize(doc.ShowBox(full.box));
    state.counters["lines"] = doc.iGetLineCount();
}
BENCHMARK(BM_ShowBox)->Unit(benchmark::kMillisecond);

void BM_MenuSort(benchmark::State& state) {
    FullBox& full = Box();
    CListDocument doc(full.store);
    doc.ShowBox(full.box);
    const auto command = static_cast<MenuSort>(state.range(0));
    if (command == MenuSort::kSelectedTop)
        for (int i = 0; i < doc.iGetLineCount(); i += 3) doc.SetSelected(i, true);
    for (auto _ : state) doc.SortByMenu(command);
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
        found = SearchList(doc, "concert hd");
        state.PauseTiming();
        doc.ClearSelection();
        state.ResumeTiming();
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);

}  // namespace
