// The copy/move window and the overwrite question on the offscreen platform, run end to end on
// a temporary folder: the summary, Start → Cancel → OK, both bars at their ends, the question
// answered on the window's thread, the free-space refusal, and a close in the middle of a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/format_text.h"
#include "app/list_test_rows.h"
#include "app/recording_prompt.h"
#include "gui/skin/busy_progress_ctrl.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/wb_button.h"
#include "gui/transfer/file_run_dialog.h"
#include "gui/transfer/overwrite_dialog.h"
#include "support/test_support.h"
#include "transfer/chunked_copy.h"
#include "transfer/fault_writers.h"
#include "transfer/file_writer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Reads a whole file as a string, for comparing contents.
std::string Text(const std::string& path) {
    const auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Writes slowly, so that a run is still in its first file when the test closes the window.
class SlowWriters final : public IFileWriterFactory {
public:
    // Wraps the plain stdio writer for the same descriptor and path, so the output is written
    // normally but each chunk costs 5 ms. The shared chunks counter covers every writer made.
    std::unique_ptr<IFileWriter> Create(int fd, const std::string& path) override {
        class Slow final : public IFileWriter {
        public:
            Slow(std::unique_ptr<IFileWriter> inner, std::atomic<int>& chunks) : m_inner(std::move(inner)), m_chunks(chunks) {}
            bool Write(const uint8_t* data, std::size_t size) override {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++m_chunks;
                return m_inner->Write(data, size);
            }
            bool Finish() override { return m_inner->Finish(); }

        private:
            std::unique_ptr<IFileWriter> m_inner;
            std::atomic<int>& m_chunks;
        };
        return std::make_unique<Slow>(m_plain.Create(fd, path), chunks);
    }
    // Atomic, because the writers run on the worker thread while the test thread reads the count.
    std::atomic<int> chunks{0};

private:
    StdioWriterFactory m_plain;
};

class FileRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        src = dir.file("src");
        dst = dir.file("dst");
        fs::create_directories(src);
        fs::create_directories(dst);
    }
    // Writes the file into src and adds its list line with the real size, so the run's totals
    // match the files on disk.
    void AddFile(const std::string& name, const std::string& contents) {
        WriteFile(src + "/" + name, contents);
        fx.Add({.name = name, .directory = src, .size = static_cast<int64_t>(contents.size())});
    }
    void Show() { fx.doc.ShowBox(fx.box); }
    // Polls for up to 1000 x 10 ms, about ten seconds, handling events so the run can advance, and
    // reports whether it finished.
    static bool WaitFinished(CFileRun& run) {
        for (int i = 0; i < 1000 && run.RunState() != CFileRun::State::kFinished; ++i) QTest::qWait(10);
        return run.RunState() == CFileRun::State::kFinished;
    }

    TempDir dir;
    std::string src, dst;
    list_test::ListFixture fx;
    list_test::RecordingPrompt prompt;
};

TEST_F(FileRunTest, CopyRunsFromStartToOk) {
    // 3 x 65536 + 10 bytes plus the 3 of b.mkv give the total of 3 x 65536 + 13 bytes that the
    // summary and the bar show.
    AddFile("a.avi", std::string(3 * 65536 + 10, 'a'));
    AddFile("b.mkv", "bee");
    // a.srt has no list line and is not selected, yet it is copied along with a.avi.
    WriteFile(src + "/a.srt", std::string("subtitle"));
    Show();
    fx.Select({"a.avi", "b.mkv"});
    // With 0 as the last argument, the subtitle travels with its video, as the checks below show.
    CFileRun run(TransferMode::kCopy, fx.doc, dst, 0);
    run.SetPrompt(&prompt);
    EXPECT_EQ(run.windowTitle(), QStringLiteral("파일 복사"));
    EXPECT_EQ(run.width(), CFileRun::kWidth);
    // The summary counts only the two selected lines, with their total size formatted by
    // FormatSize.
    EXPECT_EQ(run.MessageLabel()->text(), QStringLiteral("시작버튼을 누르면 %1개, %2의 파일이 복사됩니다.")
                                              .arg("2", QString::fromStdString(FormatSize(3 * 65536 + 13))));
    EXPECT_EQ(run.MainButton()->text(), QStringLiteral("시 작(&S)"));
    // Before anything runs, the first bar has 26 blocks and the light blue empty fill.
    EXPECT_EQ(run.BarA()->BlockCount(), 26);
    EXPECT_EQ(run.BarA()->EmptyFillColor(), QColor(214, 228, 254));
    run.show();

    // The first press is Start; the state, the title and the button's text change at once.
    run.PressMainButton();
    EXPECT_EQ(run.RunState(), CFileRun::State::kRunning);
    EXPECT_EQ(run.windowTitle(), QStringLiteral("파일 복사중 ..."));
    EXPECT_EQ(run.MainButton()->text(), QStringLiteral("취 소(&C)"));
    // The run goes on by itself, and the test only waits for the finished state.
    ASSERT_TRUE(WaitFinished(run));

    EXPECT_EQ(run.MessageLabel()->text(), QStringLiteral("파일 복사를 완료하였습니다."));
    EXPECT_EQ(run.MainButton()->text(), QStringLiteral("확 인(&O)"));
    // The first bar ends full, and its upper bound is the total byte count.
    EXPECT_EQ(run.BarA()->Pos(), run.BarA()->Upper());
    EXPECT_EQ(run.BarA()->Upper(), 3 * 65536 + 13);
    EXPECT_EQ(run.PercentA()->text(), QStringLiteral("00%"));  // 100 % reads 00%
    EXPECT_EQ(Text(dst + "/b.mkv"), "bee");
    EXPECT_EQ(fs::file_size(dst + "/a.avi"), 3u * 65536 + 10);
    EXPECT_EQ(Text(dst + "/a.srt"), "subtitle");
    EXPECT_EQ(fx.Names(), "a.avi b.mkv");  // a copy keeps every line
    // A clean copy shows no prompt.
    EXPECT_TRUE(prompt.shown.empty());

    // The third press is OK; it hides the window and accepts it.
    run.PressMainButton();
    EXPECT_FALSE(run.isVisible());
    EXPECT_EQ(run.result(), QDialog::Accepted);
}

TEST_F(FileRunTest, MoveAsksOnTheWindowThreadAndRemovesMovedLines) {
    AddFile("one.avi", "new one");
    AddFile("two.avi", "new two");
    AddFile("stay.avi", "stays");
    // Only one.avi already exists at the destination, so exactly one overwrite question is
    // expected.
    WriteFile(dst + "/one.avi", std::string("old"));
    Show();
    fx.Select({"one.avi", "two.avi"});
    CFileRun run(TransferMode::kMove, fx.doc, dst, 1);
    run.SetPrompt(&prompt);
    std::vector<std::string> asked;
    bool onWindowThread = false;
    // The asker records whether it runs on the application thread with the run window as its
    // parent; the sizes are the 3-byte old file and the 7-byte new one.
    run.SetOverwriteAsker([&](QWidget* parent, const std::string& name, const FileFacts& existing, const FileFacts& incoming) {
        onWindowThread = QThread::currentThread() == qApp->thread() && parent == &run;
        asked.push_back(name);
        EXPECT_EQ(existing.size, 3);
        EXPECT_EQ(incoming.size, 7);
        // Answering yes lets the new one.avi replace the old one.
        return OverwriteAnswer::kYes;
    });
    EXPECT_EQ(run.windowTitle(), QStringLiteral("파일 이동"));
    run.show();
    run.PressMainButton();
    ASSERT_TRUE(WaitFinished(run));
    EXPECT_EQ(asked, std::vector<std::string>{"one.avi"});
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(Text(dst + "/one.avi"), "new one");
    EXPECT_EQ(Text(dst + "/two.avi"), "new two");
    // A move leaves no source file behind.
    EXPECT_FALSE(fs::exists(src + "/one.avi"));
    EXPECT_EQ(run.MessageLabel()->text(), QStringLiteral("파일 이동을 완료하였습니다."));
    // Both moved lines leave the list, and only the unselected stay.avi remains.
    EXPECT_EQ(fx.Names(), "stay.avi");
}

TEST_F(FileRunTest, TooLittleFreeSpaceStartsNothing) {
    AddFile("a.avi", "0123456789");
    Show();
    fx.Select({"a.avi"});
    CFileRun run(TransferMode::kCopy, fx.doc, dst, 0);
    // The query reports 9 free bytes for a 10-byte file, one byte short, so Start must refuse.
    run.SetFreeSpaceQuery([](const std::string&) { return std::optional<uint64_t>(9); });
    run.show();
    run.PressMainButton();
    // The refusal keeps the ready state and the open window, and no file is written.
    EXPECT_EQ(run.RunState(), CFileRun::State::kReady);
    EXPECT_EQ(run.MessageLabel()->text(), QStringLiteral("파일을 저장할 드라이브의 여유 용량이 부족합니다."));
    EXPECT_TRUE(run.isVisible());
    EXPECT_FALSE(fs::exists(dst + "/a.avi"));
}

TEST_F(FileRunTest, NoSelectedFilesWarnsAndCloses) {
    AddFile("a.avi", "data");
    Show();
    // Nothing is selected, so Start has nothing to move.
    CFileRun run(TransferMode::kMove, fx.doc, dst, 0);
    run.SetPrompt(&prompt);
    run.show();
    run.PressMainButton();
    // Exactly one warning goes through the prompt, and the window closes without starting.
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "No Selected Files");
    EXPECT_EQ(prompt.shown[0].title, "Warning!!");
    EXPECT_FALSE(run.isVisible());
    EXPECT_EQ(run.RunState(), CFileRun::State::kReady);
}

TEST_F(FileRunTest, ClosingDuringALargeFileLeavesNoPartialFile) {
    // 400 x 65536 bytes, so that with SlowWriters the copy is still under way when it is
    // cancelled.
    const std::string big(400 * 65536, 'z');
    AddFile("big.mkv", big);
    AddFile("after.mkv", "after");
    Show();
    fx.Select({"big.mkv", "after.mkv"});
    SlowWriters writers;
    CFileRun run(TransferMode::kCopy, fx.doc, dst, 0);
    // The run writes through SlowWriters instead of the plain stdio writers.
    run.SetWriters(&writers);
    run.show();
    run.PressMainButton();
    // Waits until at least five chunks are written, which shows the copy of big.mkv is under way.
    for (int i = 0; i < 500 && writers.chunks < 5; ++i) QTest::qWait(10);
    ASSERT_GE(writers.chunks.load(), 5);
    run.PressMainButton();  // Cancel closes the window
    EXPECT_FALSE(run.isVisible());
    // Fewer than 400 chunks means big.mkv was stopped before it was fully written.
    EXPECT_LT(writers.chunks.load(), 400);
    // The partial big.mkv and every temporary file are gone, after.mkv is never started, and the
    // source and both lines stay as they were.
    EXPECT_FALSE(fs::exists(dst + "/big.mkv"));
    EXPECT_TRUE(transfer_test::LeftoverTempFiles(dst).empty());
    EXPECT_FALSE(fs::exists(dst + "/after.mkv"));
    EXPECT_EQ(fs::file_size(src + "/big.mkv"), big.size());
    EXPECT_EQ(fx.Names(), "big.mkv after.mkv");
}

TEST_F(FileRunTest, OpenDestinationFolderHandsOverTheFolder) {
    Show();
    CFileRun run(TransferMode::kCopy, fx.doc, dst, 0);
    std::string opened;
    // The opener records the folder instead of opening it.
    run.SetFolderOpener([&](const std::string& folder) { opened = folder; });
    // A click on the folder button works before the window is shown or started.
    QTest::mouseClick(run.FolderButton(), Qt::LeftButton);
    EXPECT_EQ(opened, dst);
    EXPECT_EQ(run.FolderButton()->text(), QStringLiteral("대상폴더 열기(&F)"));
    // Enter on the button neither opens the folder again nor presses Start.
    run.show();
    opened.clear();
    run.FolderButton()->setFocus();
    // Return on the focused folder button causes neither a second open nor a Start, and the window
    // stays open.
    QTest::keyClick(run.FolderButton(), Qt::Key_Return);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(run.isVisible());
    EXPECT_EQ(run.RunState(), CFileRun::State::kReady);
}

// Cancel pressed just as the worker has sent the overwrite question into the window's thread:
// the window keeps handling events while it waits, so the question gets the cautious answer
// (Cancel) and the window closes instead of freezing. No file changes.
TEST_F(FileRunTest, CancelWhileAQuestionIsOnItsWayNeverHangs) {
    AddFile("a.avi", "new movie");
    AddFile("b.avi", "bee");
    WriteFile(dst + "/a.avi", std::string("old movie"));
    Show();
    fx.Select({"a.avi", "b.avi"});
    CFileRun run(TransferMode::kMove, fx.doc, dst, 0);
    run.SetPrompt(&prompt);
    int asked = 0;
    run.SetOverwriteAsker([&](QWidget*, const std::string&, const FileFacts&, const FileFacts&) {
        ++asked;
        return OverwriteAnswer::kYes;
    });
    std::atomic<bool> finished{false};
    // If the test thread is still stuck after 3000 x 10 ms, about thirty seconds, the watchdog
    // ends the whole process with _Exit, so a hang fails the run instead of blocking it.
    std::thread watchdog([&] {
        for (int i = 0; i < 3000 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished) {
            std::fprintf(stderr, "the copy window hangs on Cancel\n");
            std::_Exit(1);
        }
    });
    run.show();
    // Start: a.avi already exists at the destination, so the worker's first file raises the
    // overwrite question.
    run.PressMainButton();
    // Without handling events the worker's question waits in this thread's queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.PressMainButton();  // Cancel
    // Reaching this line means Cancel has returned, and the flag lets the watchdog stop.
    finished = true;
    watchdog.join();
    EXPECT_FALSE(run.isVisible());
    EXPECT_EQ(asked, 0) << "a closing window asks nothing";
    // Neither file moved; both versions of a.avi remain and b.avi was never started.
    EXPECT_EQ(Text(dst + "/a.avi"), "old movie");
    EXPECT_EQ(Text(src + "/a.avi"), "new movie");
    EXPECT_EQ(Text(src + "/b.avi"), "bee");
    EXPECT_FALSE(fs::exists(dst + "/b.avi"));
    // After a cancel the outcome does not count as all done.
    EXPECT_FALSE(run.Outcome().AllDone());
    EXPECT_EQ(fx.Names(), "a.avi b.avi");
}

// The last text keeps "completed" only when every file was done; otherwise it counts what
// happened, and the lines of files that did not leave stay.
TEST_F(FileRunTest, TheEndTextTellsWhatWasNotDone) {
    AddFile("kept.avi", "new kept");
    AddFile("moved.avi", "moves");
    AddFile("gone.avi", "soon gone");
    WriteFile(dst + "/kept.avi", std::string("old kept"));
    Show();
    fx.Select({"kept.avi", "moved.avi", "gone.avi"});
    // gone.avi's file is deleted after its line is selected, so its move fails.
    fs::remove(src + "/gone.avi");
    CFileRun run(TransferMode::kMove, fx.doc, dst, 0);
    run.SetPrompt(&prompt);
    // Every overwrite question is answered No, so kept.avi is skipped.
    run.SetOverwriteAsker([](QWidget*, const std::string&, const FileFacts&, const FileFacts&) { return OverwriteAnswer::kNo; });
    run.show();
    run.PressMainButton();
    ASSERT_TRUE(WaitFinished(run));
    // One file of each outcome, with moved.avi moved, kept.avi skipped and gone.avi failed, and
    // the text must give each count.
    EXPECT_EQ(run.MessageLabel()->text(),
              QStringLiteral("파일 이동을 모두 마치지 못하였습니다.\n이동 1개, 건너뜀 1개, 실패 1개"));
    EXPECT_EQ(Text(dst + "/kept.avi"), "old kept");
    EXPECT_EQ(Text(src + "/kept.avi"), "new kept");
    EXPECT_EQ(Text(dst + "/moved.avi"), "moves");
    // The moved file's line goes; the skipped one and the one whose file was already gone stay.
    EXPECT_EQ(fx.Names(), "kept.avi gone.avi");
    // The button offers OK even though the run did not finish every file.
    EXPECT_EQ(run.MainButton()->text(), QStringLiteral("확 인(&O)"));
}

TEST(OverwriteQuestion, ButtonsGiveTheirAnswersAndTheWindowFitsTheName) {
    struct Case {
        // Pointer to the accessor for the button under test, called on each new question.
        CWBButton* (CQuesA::*button)() const;
        OverwriteAnswer answer;
        // Only Cancel rejects the dialog, and the other three answers accept it.
        QDialog::DialogCode code;
    };
    for (const Case c : {Case{&CQuesA::YesButton, OverwriteAnswer::kYes, QDialog::Accepted},
                         Case{&CQuesA::YesToAllButton, OverwriteAnswer::kYesToAll, QDialog::Accepted},
                         Case{&CQuesA::NoButton, OverwriteAnswer::kNo, QDialog::Accepted},
                         Case{&CQuesA::CancelButton, OverwriteAnswer::kCancel, QDialog::Rejected}}) {
        // A 124-character name checks that the name label grows to fit it.
        const QString longName = QString(120, QChar('n')) + ".avi";
        CQuesA question(longName, "1KB. line one 수정됨", "2KB. line two 수정됨");
        EXPECT_EQ(question.windowTitle(), QStringLiteral("파일 덮어쓰기 확인"));
        // The height stays fixed whatever the length of the name.
        EXPECT_EQ(question.height(), CQuesA::kHeight);
        // The label must be at least as wide as the name's advance in its own font, so none of the
        // name is cut off.
        EXPECT_GE(question.FileNameLabel()->width(), QFontMetrics(question.FileNameLabel()->font()).horizontalAdvance(longName));
        question.show();
        // Each case builds a new question, because a click ends the dialog with its answer.
        QTest::mouseClick((question.*c.button)(), Qt::LeftButton);
        EXPECT_EQ(question.Answer(), c.answer);
        EXPECT_EQ(question.result(), c.code);
    }
    CQuesA question("a.avi", "x", "y");
    EXPECT_EQ(question.YesButton()->text(), QStringLiteral("예(&Y)"));
    EXPECT_EQ(question.YesToAllButton()->text(), QStringLiteral("모두 예(&A)"));
    EXPECT_EQ(question.NoButton()->text(), QStringLiteral("아니오(&N)"));
    EXPECT_EQ(question.CancelButton()->text(), QStringLiteral("취소(&C)"));
    question.show();
    question.NoButton()->setFocus();
    // Return presses the focused button, so the answer is No.
    QTest::keyClick(question.NoButton(), Qt::Key_Return);
    EXPECT_EQ(question.Answer(), OverwriteAnswer::kNo);
}

}  // namespace
