// A keystroke in the main window's find bar over 16 full boxes (1,048,560 rows) and over one, on
// the offscreen platform: the find, the list's found lines, the pane's counts, the status line and
// the repaint. Goal: within 30 ms over 16 boxes, 5 ms over one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "full_box_rows.h"
#include "gui/list/media_list_view.h"
#include "gui/main/main_window.h"

namespace {

struct Window {
    explicit Window(int boxes) {
        CMainDLG::Options options;
        options.settings = SettingsRoot::IniFile((temp.path() + "/tovalux.ini").toStdString());
        options.dataFolder = (temp.path() + "/data").toStdString();
        window = std::make_unique<CMainDLG>(std::move(options));
        window->resize(1000, 600);
        window->show();
        QCoreApplication::processEvents();
        CSectInfo& store = window->Store();
        for (int i = 0; i < boxes; ++i) bench_rows::FillFullBox(store, store.iAddSect(), 12345u + 977u * i);
        window->FindIndex().Sync();
        window->ShowBox(0);
    }
    QTemporaryDir temp;
    std::unique_ptr<CMainDLG> window;
};

Window& TheWindow(int boxes) {
    if (boxes == 1) {
        static Window one(1);
        return one;
    }
    static Window sixteen(16);
    return sixteen;
}

struct Typed {
    const char* label;
    std::vector<const char*> texts;
    bool inFolders;
};
const Typed kTyped[] = {
    {"mo..movie holiday", {"mo", "mov", "movi", "movie", "movie h", "movie ho", "movie holiday"}, false},
    {"di..disk2 영화 in folders (every row at first)", {"di", "dis", "disk", "disk2", "disk2 \xEC\x98\x81\xED\x99\x94"}, true},
};

void BM_FindBarKeystroke(benchmark::State& state) {
    Window& w = TheWindow(static_cast<int>(state.range(0)));
    const Typed& typed = kTyped[state.range(1)];
    std::size_t i = 0;
    for (auto _ : state) {
        w.window->RunFind(QString::fromUtf8(typed.texts[i++ % typed.texts.size()]), typed.inFolders);
        w.window->ListView()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    state.SetLabel(typed.label);
    w.window->EndFind(true);
}
BENCHMARK(BM_FindBarKeystroke)->ArgsProduct({{1, 16}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same repaint without a find: what of a keystroke is the window's painting alone.
void BM_RepaintOnly(benchmark::State& state) {
    Window& w = TheWindow(static_cast<int>(state.range(0)));
    w.window->RunFind(QStringLiteral("movie"), false);
    for (auto _ : state) {
        w.window->ListView()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    w.window->EndFind(true);
}
BENCHMARK(BM_RepaintOnly)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
