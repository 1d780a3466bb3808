// The chunked copy of one large file against the system's `cp` on the same file system. Goal:
// within 1.5 times `cp`. The file is 1 GiB unless TOVALUX_BENCH_COPY_MIB says otherwise, and is
// made in TOVALUX_BENCH_DIR (default: the system's temporary folder).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "transfer/chunked_copy.h"

namespace fs = std::filesystem;

namespace {

struct BenchFiles {
    fs::path folder;
    std::string source, target;
    BenchFiles() {
        const char* where = std::getenv("TOVALUX_BENCH_DIR");
        folder = fs::path(where ? where : fs::temp_directory_path().string()) / "tovalux-bench-copy";
        fs::create_directories(folder);
        source = (folder / "source.bin").string();
        target = (folder / "target.bin").string();
        const char* mib = std::getenv("TOVALUX_BENCH_COPY_MIB");
        const int64_t size = (mib ? std::atoll(mib) : 1024) << 20;
        std::error_code ec;
        if (fs::file_size(source, ec) == static_cast<uint64_t>(size)) return;
        std::FILE* out = std::fopen(source.c_str(), "wb");
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
        for (int64_t done = 0; out && done < size; done += static_cast<int64_t>(block.size())) {
            block[0] = static_cast<char>(done >> 20);  // no two blocks alike
            std::fwrite(block.data(), 1, block.size(), out);
        }
        if (out) {
            // On the disk before timing starts, so its write-back does not fall into a measurement.
            std::fflush(out);
            ::fsync(::fileno(out));
            std::fclose(out);
        }
    }
    ~BenchFiles() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

void BM_ChunkedCopy(benchmark::State& state) {
    BenchFiles& files = Files();
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        if (iCopyFileChunked(files.source, files.target, cancel, nullptr) != kCopyDone) state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(files.source)));
}

void BM_SystemCp(benchmark::State& state) {
    BenchFiles& files = Files();
    const std::string command = "cp -f '" + files.source + "' '" + files.target + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(files.source)));
}

}  // namespace

// Alternating, so that both meet the page cache in the same state.
BENCHMARK(BM_SystemCp)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChunkedCopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SystemCp)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChunkedCopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
