// Indexing 10,000 files from the window, with the list view open and the progress window up,
// against the same run as the command-line tool makes it (the engine on one thread, no view).
// Goal: the window's run costs at most 1.5 times the tool's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "app/list_document.h"
#include "gui/main/main_window.h"
#include "gui/pane/left_pan.h"
#include "index/index_engine.h"
#include "index/list_document_sink.h"
#include "index/progress_state.h"
#include "store/sect_info.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 10000;

// 10,000 small MP3 files in 100 folders, made once.
const std::string& MediaFolder() {
    // Static, so the folder outlives every run of both benchmarks and is only removed when the
    // program ends.
    static QTemporaryDir temp;
    // The lambda runs once, on the first call, so the 10,000 copies are made before any timed
    // loop; file i goes to album(i / 100), e.g. i = 250 becomes album2/track250.mp3.
    static const std::string folder = [] {
        const fs::path root = fs::path(temp.path().toStdString()) / "media";
        const fs::path sample = fs::path(TOVALUX_BENCH_FIXTURES) / "mp3" / "lame_cbr64_info.mp3";
        for (int i = 0; i < kFiles; ++i) {
            const fs::path dir = root / ("album" + std::to_string(i / 100));
            fs::create_directories(dir);
            fs::copy_file(sample, dir / ("track" + std::to_string(i) + ".mp3"));
        }
        return root.string();
    }();
    return folder;
}

// Throws the status text away, so the tool-like run spends nothing on showing it.
class QuietStatus : public IndexStatusSink {
public:
    void ShowStatus(const std::string&) override {}
};

// Every iteration builds a new store, document, sink and engine, so each run indexes into one new
// empty box and their setup is counted in the time.
void BM_IndexLikeTheTool(benchmark::State& state) {
    const std::string& folder = MediaFolder();
    for (auto _ : state) {
        CSectInfo store;
        store.Init(CSectInfo::kDefaultSects);
        CListDocument document(store);
        document.ShowBox(store.iAddSect());
        CListDocumentSink list(document);
        QuietStatus status;
        CProgressState progress;
        CIndexEngine engine(store, list, status);
        IndexRunBlock block;
        block.iMode = kIndexFolder;
        block.sFolder = folder;
        block.iRecurse = 1;
        engine.RunIndexing(block, progress);
        // The document must end with exactly kFiles lines, one per copied file, or the run is
        // marked as failed.
        if (document.iGetLineCount() != kFiles) state.SkipWithError("not every file was indexed");
    }
}
BENCHMARK(BM_IndexLikeTheTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The window is built and shown once, outside the loop, so its start-up cost is not in the time.
void BM_IndexFromTheWindow(benchmark::State& state) {
    const std::string& folder = MediaFolder();
    QTemporaryDir temp;
    CMainDLG::Options options;
    options.settings = SettingsRoot::IniFile((temp.path() + "/tovalux.ini").toStdString());
    options.dataFolder = (temp.path() + "/data").toStdString();
    CMainDLG window(std::move(options));
    window.resize(900, 600);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Adding the box and letting the window handle its events is left out of the time, so only
        // StartFolderIndexing is measured.
        state.PauseTiming();
        window.Pane()->AddBox();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        window.StartFolderIndexing(folder, 1);
        // The line count is read as soon as StartFolderIndexing returns.
        if (window.Document().iGetLineCount() != kFiles) state.SkipWithError("not every file was indexed");
    }
}
BENCHMARK(BM_IndexFromTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
