#include "gui/transfer/file_drag.h"

#include <QDrag>
#include <QWidget>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "app/list_document.h"
#include "app/list_file_commands.h"
#include "transfer/drag_list.h"
#include "gui/transfer/local_file_url.h"

QString PrivateDragMimeType() {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(kPrivateDragFormatName));
}

QMimeData* MakeDragMimeData(const std::vector<std::string>& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << LocalFileUrl(path);
    data->setUrls(urls);
    data->setData(PrivateDragMimeType(), QByteArray(1, '\0'));
    return data;
}

bool AcceptsFileDrop(const QMimeData* data) {
    if (!data || data->hasFormat(PrivateDragMimeType())) return false;
    return !DroppedFilePaths(data).empty();
}

std::vector<std::string> DroppedFilePaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (std::string path = LocalFilePath(url); !path.empty()) paths.push_back(std::move(path));
    return paths;
}

int RunDragOut(CListDocument& doc, int dragOutMode, int withFileMode, QWidget* source, const DragRunner& runner) {
    if (dragOutMode == 2 || doc.iGetSelectedCount() == 0) return 0;
    const std::vector<std::string> paths = DragFileList(doc, withFileMode);
    if (paths.empty()) return 0;
    const Qt::DropAction allowed = dragOutMode == 1 ? Qt::CopyAction : Qt::MoveAction;
    QMimeData* data = MakeDragMimeData(paths);
    if (runner) {
        runner(source, data, allowed);
        delete data;
    } else {
        // Under X11 the receiving program asks for the data after exec() has returned, so the
        // drag and its data must outlive it: the platform frees a drag once the receiver says it
        // is finished, and what it has not freed goes when the next drag starts (or with the
        // source widget).
        static QPointer<QDrag> previous;
        if (previous) previous->deleteLater();
        auto* drag = new QDrag(source);
        drag->setMimeData(data);
        previous = drag;
        drag->exec(allowed, allowed);
    }
    // A move's receiver may have taken some files or none; only lines whose files are gone go.
    return dragOutMode == 0 ? RemoveMissingLines(doc, 1) : 0;
}
