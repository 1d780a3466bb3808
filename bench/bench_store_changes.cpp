// Saving a store of 16 full boxes (1,048,560 rows, about 680 MB of row files) after a one-box
// change, against the same save after every box changed (a full rewrite, which is what every save
// did before unchanged boxes were linked). Counted per save: the bytes of new files in the data
// folder (a linked file is not new) and the bytes the process handed to write calls (wchar of
// /proc/self/io).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "full_box_rows.h"
#include "scratch_folder.h"
#include "platform/paths.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBoxes = 16;

using bench_scratch::LockOf;
using bench_scratch::Scratch;

// Bytes handed to write calls by this process so far.
int64_t WrittenByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

std::set<ino_t> InodesIn(const std::string& folder) {
    std::set<ino_t> inodes;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0) inodes.insert(st.st_ino);
    }
    return inodes;
}

// Sizes of the files in the folder that are not among `before`: what the save wrote there.
int64_t NewBytesIn(const std::string& folder, const std::set<ino_t>& before) {
    int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && !before.count(st.st_ino)) total += st.st_size;
    }
    return total;
}

// One store for both runs: filling a million rows takes longer than the saves measured.
struct BigStore {
    Scratch scratch;
    std::string data = JoinPath(scratch.path, "data");
    std::string list = JoinPath(data, "sectlist.ncm");
    DataFolderLock lock = LockOf(data);
    CSectInfo store;
    BigStore() {
        store.Init(CSectInfo::kDefaultSects);
        for (int b = 0; b < kBoxes; ++b) {
            const int box = store.iAddSect();
            store.SetSectName(("box " + std::to_string(b)).c_str(), box);
            store.SetSectOrder(box, b);
            bench_rows::FillFullBox(store, box, 1234u + static_cast<uint32_t>(b));
        }
        if (store.iSaveSects(list.c_str(), 1, lock) != kBoxes) std::abort();
    }
};

BigStore& TheStore() {
    static BigStore big;
    return big;
}

// Arg 0: a new empty box (as "tovalux-box new"), dropped again by the next save; arg 1: one row of
// one full box changed; arg 2: a row of every box changed, which rewrites every row file.
void BM_SaveAfterChange(benchmark::State& state) {
    BigStore& big = TheStore();
    const int64_t kind = state.range(0);
    int64_t newBytes = 0, writeCalls = 0;
    int flip = 0, extra = -1;
    for (auto _ : state) {
        state.PauseTiming();
        if (kind == 0) {
            if (extra < 0) {
                extra = big.store.iAddSect();
                big.store.SetSectName("extra", extra);
                big.store.SetSectOrder(extra, kBoxes);
            } else {
                big.store.iDeleteSect(extra);
                extra = -1;
            }
        }
        for (int box = 0; box < kBoxes; ++box) {
            if ((kind == 1 && box == 5) || kind == 2) big.store.pGetRow(box, 100)->iMark = ++flip & 1;
        }
        const std::set<ino_t> before = InodesIn(big.data);
        const int64_t wcharBefore = WrittenByProcess();
        state.ResumeTiming();
        if (big.store.iSaveSects(big.list.c_str(), 1, big.lock) != big.store.iGetSectCount())
            state.SkipWithError("save failed");
        state.PauseTiming();
        writeCalls += WrittenByProcess() - wcharBefore;
        newBytes += NewBytesIn(big.data, before);
        state.ResumeTiming();
    }
    if (extra >= 0) big.store.iDeleteSect(extra);
    const double n = static_cast<double>(state.iterations());
    state.counters["data_folder_bytes"] = static_cast<double>(newBytes) / n;
    state.counters["write_call_bytes"] = static_cast<double>(writeCalls) / n;
}

BENCHMARK(BM_SaveAfterChange)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace
