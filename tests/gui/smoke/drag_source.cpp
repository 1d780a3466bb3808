// The drag source of the drag-out test under a real X server: a window over a list of the media
// files given; a press of the mouse in it runs the program's own drag-out of every line, with the
// Drag-Out Mode and With-File Mode given. It prints how the drag ended and keeps serving the
// drag's data for a few seconds, as the program does after a drop.
//   tovalux_drag_source DRAG_OUT_MODE WITH_FILE_MODE FILE...
#include <QApplication>
#include <QMouseEvent>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/list_document.h"
#include "gui/transfer/file_drag.h"
#include "platform/paths.h"
#include "store/media_row.h"
#include "store/sect_info.h"

namespace {

class SourceWindow final : public QWidget {
public:
    SourceWindow(CListDocument& doc, int dragOutMode, int withFileMode)
        : m_doc(doc), m_dragOutMode(dragOutMode), m_withFileMode(withFileMode) {
        setWindowTitle(QStringLiteral("tovalux drag source"));
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (m_started) return;
        m_started = true;
        m_doc.SelectAll();
        std::printf("%d line(s), %d selected; drag started at %s\n", m_doc.iGetLineCount(), m_doc.iGetSelectedCount(), QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8().constData());
        std::fflush(stdout);
        const int removed = RunDragOut(m_doc, m_dragOutMode, m_withFileMode, this);
        std::printf("drag ended at %s: %d line(s) removed\n",
                    QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8().constData(), removed);
        std::fflush(stdout);
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    CListDocument& m_doc;
    int m_dragOutMode;
    int m_withFileMode;
    bool m_started = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: tovalux_drag_source DRAG_OUT_MODE WITH_FILE_MODE FILE...\n");
        return 2;
    }
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    const int box = store.iAddSect();
    for (int i = 3; i < argc; ++i) {
        const std::string path = argv[i];
        const std::size_t separator = path.find_last_of(kPathSeparators);
        auto row = std::make_unique<MediaRow>();
        std::strncpy(row->sDirectory, path.substr(0, separator).c_str(), sizeof row->sDirectory - 1);
        std::strncpy(row->sFileName, path.substr(separator + 1).c_str(), sizeof row->sFileName - 1);
        std::strcpy(row->sFileType, "avi");
        row->iAddedOrder = i;
        store.iStoreRow(box, std::move(row), -1);
    }
    CListDocument doc(store);
    doc.ShowBox(box);
    SourceWindow window(doc, std::atoi(argv[1]), std::atoi(argv[2]));
    window.setGeometry(40, 100, 300, 300);
    window.show();
    return app.exec();
}
