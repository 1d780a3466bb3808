// Saving and loading a full box (65,535 rows, about 42 MB) against one fwrite / fread of the same
// bytes. The save is the crash-safe one: a new folder, flushed to the disk, swapped in.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "scratch_folder.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRowBytes = static_cast<std::size_t>(CSectInfo::kMaxSlots) * sizeof(MediaRow);

using bench_scratch::LockOf;
using bench_scratch::Scratch;

void FillFullBox(CSectInfo& store) {
    store.Init(CSectInfo::kDefaultSects);
    const int box = store.iAddSect();
    store.SetSectName("bench", box);
    for (int i = 0; i < CSectInfo::kMaxSlots; ++i) {
        auto row = std::make_unique<MediaRow>();
        std::memset(row.get(), 0, sizeof(MediaRow));
        std::snprintf(row->sFileName, sizeof row->sFileName, "file %05d with a longish name.mkv", i);
        std::snprintf(row->sDirectory, sizeof row->sDirectory, "/media/library/folder %03d", i / 500);
        std::strcpy(row->sFileType, "mkv");
        row->llFileSize = 1'000'000 + i;
        row->iAddedOrder = i;
        store.iStoreRow(box, std::move(row), -1);
    }
}

void BM_SaveFullBox(benchmark::State& state) {
    Scratch scratch;
    CSectInfo store;
    FillFullBox(store);
    const std::string list = JoinPath(JoinPath(scratch.path, "data"), "sectlist.ncm");
    const DataFolderLock lock = LockOf(JoinPath(scratch.path, "data"));
    for (auto _ : state) {
        store.pGetRow(0, 0);  // handed out for writing: the box counts as changed and is written whole
        if (store.iSaveSects(list.c_str(), 1, lock) != 1) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kRowBytes));
}

void BM_LoadFullBox(benchmark::State& state) {
    Scratch scratch;
    const std::string list = JoinPath(JoinPath(scratch.path, "data"), "sectlist.ncm");
    {
        CSectInfo store;
        FillFullBox(store);
        store.iSaveSects(list.c_str(), 1, LockOf(JoinPath(scratch.path, "data")));
    }
    // Arg 0: into an empty store, as at the program's start (every row is new memory); arg 1: a
    // reload over the same box.
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            store.Init(CSectInfo::kDefaultSects);
            state.ResumeTiming();
        }
        if (store.iLoadSects(list.c_str()) != 1 || store.iGetSlotCount(0) != CSectInfo::kMaxSlots)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kRowBytes));
}

// The yardsticks: the same bytes in one call, without (arg 0) and with (arg 1) a flush to the disk.
void BM_OneFwrite(benchmark::State& state) {
    Scratch scratch;
    const std::vector<char> bytes(kRowBytes, 'x');
    const std::string path = JoinPath(scratch.path, "raw.bin");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        if (state.range(0)) {
            std::fflush(f);
            ::fsync(::fileno(f));
        }
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kRowBytes));
}

// Arg 0 reads into the same warm buffer every time; arg 1 into a new one, as a load must (its
// rows are new memory that the system first has to map).
void BM_OneFread(benchmark::State& state) {
    Scratch scratch;
    std::vector<char> bytes(kRowBytes, 'x');
    const std::string path = JoinPath(scratch.path, "raw.bin");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    for (auto _ : state) {
        std::unique_ptr<char[]> fresh;
        char* target = bytes.data();
        if (state.range(0)) {
            fresh = std::make_unique_for_overwrite<char[]>(kRowBytes);
            target = fresh.get();
        }
        std::FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(target, 1, kRowBytes, f));
        std::fclose(f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kRowBytes));
}

BENCHMARK(BM_SaveFullBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFwrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFullBox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
