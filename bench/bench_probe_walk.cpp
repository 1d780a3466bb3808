// The probe against a bare walk over the same 2,000 files (copies of the fixtures in nested
// folders): open each file, read 64 KiB in one call, close it. Both walks run in turn in every
// iteration, on a warm cache, so the ratio compares like with like.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "probe/media_probe.h"
#include "probe/probe_types.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;

struct Corpus {
    bench_scratch::Scratch scratch;
    std::vector<std::string> files;
    Corpus() {
        std::vector<fs::path> fixtures;
        for (const auto& entry : fs::recursive_directory_iterator(TOVALUX_BENCH_FIXTURES)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && ext != ".sh" && ext != ".md" && ext != ".txt") fixtures.push_back(entry.path());
        }
        std::sort(fixtures.begin(), fixtures.end());
        if (fixtures.empty()) std::abort();
        for (int i = 0; i < kFiles; ++i) {
            const fs::path& source = fixtures[static_cast<std::size_t>(i) % fixtures.size()];
            const fs::path folder = fs::path(scratch.path) / ("d" + std::to_string(i / 100)) / ("e" + std::to_string(i % 10));
            fs::create_directories(folder);
            const fs::path target = folder / (std::to_string(i) + "-" + source.filename().string());
            fs::copy_file(source, target);
            files.push_back(target.string());
        }
    }
};

int64_t BareWalk(const std::vector<std::string>& files) {
    static char buffer[64 * 1024];
    int64_t total = 0;
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        total += ::read(fd, buffer, sizeof buffer);
        ::close(fd);
    }
    return total;
}

int ProbeWalk(const std::vector<std::string>& files) {
    int known = 0;
    for (const std::string& path : files) {
        MediaProbeResult result;
        if (ProbeMediaFile(path.c_str(), &result) > 0) ++known;
    }
    return known;
}

// This thread's processor time (user and system): on a shared machine the wall clock also counts
// the time other processes had the processor.
Clock::duration ThreadTime() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void BM_ProbeAgainstBareWalk(benchmark::State& state) {
    const Corpus corpus;
    BareWalk(corpus.files);  // the same warm cache for both
    ProbeWalk(corpus.files);
    Clock::duration bare{}, probe{}, bareCpu{}, probeCpu{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto c0 = ThreadTime();
        benchmark::DoNotOptimize(BareWalk(corpus.files));
        const auto t1 = Clock::now();
        const auto c1 = ThreadTime();
        benchmark::DoNotOptimize(ProbeWalk(corpus.files));
        const auto t2 = Clock::now();
        const auto c2 = ThreadTime();
        bare += t1 - t0;
        probe += t2 - t1;
        bareCpu += c1 - c0;
        probeCpu += c2 - c1;
    }
    const double n = static_cast<double>(state.iterations());
    auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["bare_ms"] = ms(bare);
    state.counters["probe_ms"] = ms(probe);
    state.counters["ratio"] = ms(probe) / ms(bare);
    state.counters["bare_cpu_ms"] = ms(bareCpu);
    state.counters["probe_cpu_ms"] = ms(probeCpu);
    state.counters["cpu_ratio"] = ms(probeCpu) / ms(bareCpu);
}

BENCHMARK(BM_ProbeAgainstBareWalk)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
