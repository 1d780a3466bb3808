// The receiving program of the drag-out test under a real X server: a window that takes drops
// of files, prints each URL it received on a line of its own and ends.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class TargetWindow final : public QWidget {
public:
    TargetWindow() {
        setWindowTitle(QStringLiteral("tovalux drop target"));
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        // The data is asked for here, after the source's exec() may have returned.
        const QList<QUrl> urls = event->mimeData()->urls();
        std::printf("dropped %lld url(s), action %d\n", static_cast<long long>(urls.size()), static_cast<int>(event->dropAction()));
        for (const QUrl& url : urls) std::printf("url %s\n", url.toLocalFile().toUtf8().constData());
        std::fflush(stdout);
        event->acceptProposedAction();
        QTimer::singleShot(200, qApp, &QApplication::quit);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TargetWindow window;
    window.setGeometry(600, 100, 300, 300);
    window.show();
    QTimer::singleShot(30000, qApp, &QApplication::quit);
    return app.exec();
}
