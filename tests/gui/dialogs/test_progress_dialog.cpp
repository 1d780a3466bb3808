#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <thread>

#include "gui/dialogs/progress_dialog.h"
#include "gui/skin/busy_progress_ctrl.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/wb_button.h"

namespace {

// Posts notices from another thread, as the indexing worker does, then lets the window handle them.
void PostFromWorker(CProgress& window, std::initializer_list<std::tuple<int, int64_t, const char*>> notices) {
    std::shared_ptr<CProgressEventSink> sink = window.Sink();
    std::vector<std::tuple<int, int64_t, std::string>> copy;
    for (const auto& [code, value, text] : notices) copy.emplace_back(code, value, text ? text : "");
    std::thread worker([sink, copy] {
        for (const auto& [code, value, text] : copy) sink->OnProgress(code, value, text);
    });
    worker.join();
    QApplication::processEvents();
}

TEST(ProgressWindow, IsAFrameWithCaptionBarPercentAndCancel) {
    CProgress window;
    EXPECT_EQ(window.width(), 320);
    EXPECT_EQ(window.CancelButton()->text(), QStringLiteral("취 소(&C)"));
    EXPECT_EQ(window.Bar()->objectName(), QStringLiteral("BusyProgressCtrl"));
    EXPECT_EQ(window.PercentLabel()->text(), QStringLiteral("00%"));
    EXPECT_TRUE(window.isModal());
}

TEST(ProgressWindow, FollowsAFolderRunThroughBothStages) {
    CProgress window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Counting stage: busy mode.
    PostFromWorker(window, {{6, 0, nullptr}, {0, 100, nullptr}, {1, 0, "FINDING MEDIA FILES ..."}, {2, 0, nullptr}});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("FINDING MEDIA FILES ..."));
    EXPECT_EQ(window.Bar()->GetMode(), CBusyProgressCtrl::Mode::Busy);
    EXPECT_EQ(window.Bar()->BlockCount(), 22);
    EXPECT_FALSE(window.PercentLabel()->isVisible());
    EXPECT_TRUE(window.BusyTimerActive());
    const int busyWidth = window.Bar()->width();
    EXPECT_EQ(busyWidth, window.ClientArea().width() - 24);
    // The busy block moves by itself every 100 ms.
    const int firstIndex = window.Bar()->BusyIndex();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Bar()->BusyIndex() != firstIndex; }, 2000));

    // Indexing stage: progress mode with the percentage.
    PostFromWorker(window, {{6, 1, nullptr}, {0, 200, nullptr}, {1, 0, "INDEXING MEDIA FILES ..."}, {2, 0, nullptr}});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("INDEXING MEDIA FILES ..."));
    EXPECT_EQ(window.Bar()->GetMode(), CBusyProgressCtrl::Mode::Progress);
    EXPECT_EQ(window.Bar()->BlockCount(), 20);
    EXPECT_TRUE(window.PercentLabel()->isVisible());
    EXPECT_FALSE(window.BusyTimerActive());
    EXPECT_LT(window.Bar()->width(), busyWidth);
    EXPECT_LE(window.Bar()->geometry().right(), window.PercentLabel()->geometry().left());
    EXPECT_EQ(window.PercentLabel()->text(), QStringLiteral("00%"));

    PostFromWorker(window, {{2, 50, nullptr}});
    EXPECT_EQ(window.PercentLabel()->text(), QStringLiteral("25%"));
    EXPECT_EQ(window.Bar()->Pos(), 50);
    EXPECT_EQ(window.Bar()->Upper(), 200);
    PostFromWorker(window, {{2, 15, nullptr}});
    EXPECT_EQ(window.PercentLabel()->text(), QStringLiteral("07%"));
    // At 100 % the two-digit label wraps to "00%".
    PostFromWorker(window, {{2, 200, nullptr}});
    EXPECT_EQ(window.PercentLabel()->text(), QStringLiteral("00%"));

    // A new total starts the bar over.
    PostFromWorker(window, {{0, 10, nullptr}});
    EXPECT_EQ(window.Bar()->Pos(), 0);
    EXPECT_EQ(window.Bar()->Upper(), 10);
}

TEST(ProgressWindow, TheCaptionTextTravelsInTheEventAndKeepsKorean) {
    CProgress window;
    std::string buffer = "미디어 파일";
    window.Sink()->OnProgress(1, 0, buffer);
    buffer.assign("overwritten before the window ran");
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("미디어 파일"));
}

TEST(ProgressWindow, CancelDisabledRefusesEscAndEnabledAgainCancels) {
    CProgress window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PostFromWorker(window, {{4, 0, nullptr}});
    EXPECT_FALSE(window.CancelButton()->isEnabled());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());

    PostFromWorker(window, {{5, 0, nullptr}});
    EXPECT_TRUE(window.CancelButton()->isEnabled());
    QTest::mouseClick(window.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST(ProgressWindow, CodeThreeEndsTheModalLoopAsAccepted) {
    CProgress window;
    std::thread worker;
    // The run starts before the window shows, and ends while it is modal.
    QTimer::singleShot(50, [&] {
        worker = std::thread([sink = window.Sink()] {
            sink->OnProgress(6, 1, {});
            sink->OnProgress(0, 3, {});
            for (int i = 0; i < 3; ++i) sink->OnProgress(2, i, {});
            sink->OnProgress(3, 0, {});
        });
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &window, [&] { window.done(42); });
    watchdog.start(10000);
    const int result = window.exec();
    worker.join();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(window.State().Closed());
}

TEST(ProgressWindow, ARunThatEndedBeforeTheWindowShowsDoesNotHang) {
    CProgress window;
    PostFromWorker(window, {{0, 1, nullptr}, {2, 0, nullptr}, {3, 0, nullptr}});
    EXPECT_EQ(window.exec(), QDialog::Accepted);
}

// Counts the progress events it receives.
class EventCounter : public QObject {
public:
    int received = 0;
    bool event(QEvent* event) override {
        if (event->type() != ProgressEvent::EventType()) return QObject::event(event);
        ++received;
        return true;
    }
};

TEST(ProgressEventSink, PostsUntilDetachedAndDropsNoticesAfter) {
    EventCounter target;
    auto sink = std::make_shared<CProgressEventSink>(&target);
    std::thread([sink] { sink->OnProgress(2, 5, {}); }).join();
    QApplication::processEvents();
    EXPECT_EQ(target.received, 1);
    // The window detaches its sink when it goes away; a late worker then posts nothing.
    sink->Detach();
    std::thread([sink] {
        sink->OnProgress(2, 6, {});
        sink->OnProgress(1, 0, "late");
    }).join();
    QApplication::processEvents();
    EXPECT_EQ(target.received, 1);
}

TEST(ProgressWindow, DetachesItsSinkWhenDestroyed) {
    std::shared_ptr<CProgressEventSink> sink;
    {
        CProgress window;
        sink = window.Sink();
    }
    // A notice from a worker that outlived the window must not reach the destroyed object
    // (the sanitizer build reports a use after free if it did).
    std::thread([sink] { sink->OnProgress(3, 0, {}); }).join();
    QApplication::processEvents();
    EXPECT_EQ(sink.use_count(), 1);
}

}  // namespace

// A worker posts a position for every file; while one waits to be shown, later ones only replace
// its value, so the window is woken once and shows the latest.
TEST(ProgressWindow, PositionsWaitingToBeShownFoldIntoTheLatest) {
    CProgress window;
    PostFromWorker(window, {{6, 1, nullptr}, {0, 1000, nullptr}, {2, 0, nullptr}});
    int handled = 0;
    struct Watch : QObject {
        int* handled;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == ProgressEvent::EventType()) ++*handled;
            return false;
        }
    } watch;
    watch.handled = &handled;
    window.installEventFilter(&watch);
    std::thread([sink = window.Sink()] {
        for (int position = 1; position <= 500; ++position) sink->OnProgress(kProgressPosition, position, {});
        sink->OnProgress(kProgressCaption, 0, "INDEXING MEDIA FILES ...");
    }).join();
    QApplication::processEvents();
    EXPECT_EQ(handled, 2) << "one position event and the caption";
    EXPECT_EQ(window.State().Position(), 500);
    EXPECT_EQ(window.PercentLabel()->text(), QStringLiteral("50%"));
    // Once shown, the next position is posted again.
    std::thread([sink = window.Sink()] { sink->OnProgress(kProgressPosition, 700, {}); }).join();
    QApplication::processEvents();
    EXPECT_EQ(window.State().Position(), 700);
    window.removeEventFilter(&watch);
}
