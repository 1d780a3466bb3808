// A probe that hangs (a stalled network share): the wait for the run gives up, and from then on
// the window says so instead of refusing closes and runs without a word, and offers to save and
// quit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/recording_prompt.h"
#include "gui/main/main_window.h"
#include "gui/pane/left_pan.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using list_test::RecordingPrompt;
using testing_support::TempDir;
using testing_support::WriteFile;

// A probe that blocks until let go, as one reading from a share that stopped answering.
struct StuckProbe {
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    std::atomic<bool> left{false};
};

TEST(StuckWorker, CloseOffersToSaveAndQuitAndRunsAreToldWhyNot) {
    TempDir dir;
    const std::string file = dir.file("a.ts");
    WriteFile(file, std::string(188 * 4, '\x47'));
    CMainDLG::Options options;
    options.settings = SettingsRoot::IniFile(dir.file("config/tovalux.ini"));
    options.dataFolder = dir.file("data");
    auto window = std::make_unique<CMainDLG>(std::move(options));
    RecordingPrompt prompt;
    window->SetPrompt(&prompt);
    window->Pane()->SetPrompt(&prompt);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::qWait(50);  // the boxes are loaded 5 ms after the window shows
    ASSERT_EQ(window->Pane()->AddBox(), 0);
    ASSERT_EQ(window->Pane()->Model().iGetLineCount(), 1);

    auto probe = std::make_shared<StuckProbe>();
    window->SetRowMaker([probe](const char*, const char*, int) -> std::unique_ptr<MediaRow> {
        probe->entered = true;
        while (!probe->released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        probe->left = true;
        return nullptr;
    });
    window->SetWorkerWait(20, 5);
    // The person presses Cancel on the progress window once the probe hangs.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (probe->entered)
            if (QWidget* modal = QApplication::activeModalWidget()) QMetaObject::invokeMethod(modal, "reject");
    });
    cancel.start(10);
    EXPECT_TRUE(window->StartDropIndexing({file}));
    cancel.stop();
    ASSERT_TRUE(probe->entered);
    EXPECT_FALSE(probe->left);
    EXPECT_TRUE(window->IsBusy()) << "the worker was left behind";

    // Each new run is refused with a word: indexing, finding, copy and move.
    EXPECT_FALSE(window->StartRefresh());
    EXPECT_FALSE(window->StartDropIndexing({file}));
    window->TakeFindKey();
    window->RunFind(QStringLiteral("a"), false);
    EXPECT_FALSE(window->IsFinding());
    window->OnCommand(32777);  // move
    window->OnCommand(32778);  // copy
    ASSERT_EQ(prompt.shown.size(), 6u);
    for (const RecordingPrompt::Shown& shown : prompt.shown) {
        EXPECT_EQ(shown.text, kWorkerLeftBehindRunText);
        EXPECT_EQ(shown.buttons, PromptButtons::kOk);
    }

    // A close asks; No keeps the window.
    prompt.shown.clear();
    prompt.answers = {PromptAnswer::kNo};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, kWorkerLeftBehindCloseText);
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::kYesNo);
    EXPECT_FALSE(fs::exists(dir.file("data/sectlist.ncm")));

    // Yes saves and quits at once, with the worker still stuck.
    prompt.answers = {PromptAnswer::kYes};
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(fs::exists(dir.file("data/sectlist.ncm")));
    window.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5)) << "no second wait for the worker";
    EXPECT_FALSE(probe->left);

    // Let go, the worker ends on its own without reaching the window that is gone.
    probe->released = true;
    for (int i = 0; i < 500 && !probe->left; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(probe->left);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace
