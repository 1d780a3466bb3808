// Shots of the copy/move window (ready, and part way through a file) and of the overwrite
// question.
#include <memory>

#include "app/list_document.h"
#include "gui/shots/shot_registry.h"
#include "gui/transfer/file_run_dialog.h"
#include "gui/transfer/overwrite_dialog.h"
#include "store/media_row.h"
#include "store/sect_info.h"
#include "transfer/overwrite_text.h"

#include <cstring>

namespace {

// A box of three selected rows, for the window's summary.
struct SampleList {
    CSectInfo store;
    CListDocument doc{store};
    SampleList() {
        store.Init(CSectInfo::kDefaultSects);
        const int box = store.iAddSect();
        const char* names[] = {"Blue Planet 01.mkv", "Blue Planet 02.mkv", "Sunday Jazz.mp3"};
        const int64_t sizes[] = {1468006400, 1395864371, 8912345};
        for (int i = 0; i < 3; ++i) {
            auto row = std::make_unique<MediaRow>();
            std::strncpy(row->sFileName, names[i], sizeof row->sFileName - 1);
            std::strncpy(row->sDirectory, "/media/films", sizeof row->sDirectory - 1);
            std::strcpy(row->sFileType, "mkv");
            row->llFileSize = sizes[i];
            row->iMediaType = 6;
            store.iStoreRow(box, std::move(row), -1);
        }
        doc.ShowBox(box);
        doc.SelectAll();
    }
};

}  // namespace

TOVALUX_SHOT(FileRunReadyShot, "file-run-ready") {
    SampleList sample;
    CFileRun window(TransferMode::kCopy, sample.doc, "/media/backup", 0);
    return GrabWindow(window);
}

TOVALUX_SHOT(FileRunRunningShot, "file-run-running") {
    SampleList sample;
    CFileRun window(TransferMode::kMove, sample.doc, "/media/backup", 0);
    window.ShowProgressForPicture("Blue Planet 02.mkv", 1468006400 + 600000000, 600000000, 1395864371);
    return GrabWindow(window);
}

TOVALUX_SHOT(FileRunNotAllDoneShot, "file-run-not-all-done") {
    SampleList sample;
    CFileRun window(TransferMode::kMove, sample.doc, "/media/backup", 0);
    TransferOutcome outcome;
    outcome.counts = {1, 1, 0, 1, 0};
    outcome.reports.resize(2);
    window.ShowEndForPicture(outcome);
    return GrabWindow(window);
}

TOVALUX_SHOT(OverwriteQuestionShot, "overwrite-question") {
    CQuesA question("Blue Planet 01.mkv", QString::fromStdString(OverwriteFileLine(1468006400, 1196516720)),
                    QString::fromStdString(OverwriteFileLine(1468010496, 1700000000)));
    return GrabWindow(question);
}
