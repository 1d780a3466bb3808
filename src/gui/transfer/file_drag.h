// Files in and out of the list by drag and drop. A drag of list lines carries the files as URLs
// and, beside them, the program's private format, by which the list's own drop target knows
// and refuses its own drags. Drag-Out Mode: 0 the drag moves the files (and the lines of files
// that left their place are removed afterwards), 1 copies them, 2 drags nothing.
#pragma once

#include <QString>
#include <qnamespace.h>
#include <functional>
#include <string>
#include <vector>

class CListDocument;
class QMimeData;
class QWidget;

// The registered name of the private format, and the MIME type that carries it (on Windows Qt
// maps this type to the clipboard format of that name).
inline constexpr const char* kPrivateDragFormatName = "TOVALUX_4A996793_2E56_4495_B5D5_D9955F6C5D89";
QString PrivateDragMimeType();

// The drag's data: the files as URLs and the private format's one zero byte.
QMimeData* MakeDragMimeData(const std::vector<std::string>& paths);

// The drop rule: data with local files, and not a drag of our own.
bool AcceptsFileDrop(const QMimeData* data);
// The local files of dropped data, in order.
std::vector<std::string> DroppedFilePaths(const QMimeData* data);

// Runs a drag with the data and the one action it allows; the action the drop took. The default
// is a QDrag from `source`; tests stand in for the receiving program.
using DragRunner = std::function<Qt::DropAction(QWidget* source, QMimeData* data, Qt::DropAction allowed)>;

// Drags the selected lines' files (and their related files by With-File Mode) out of the list.
// Nothing with Drag-Out Mode 2 or without a selection. After a move drag, whatever it ended
// with, the selected lines whose files are gone are removed. The number of lines removed.
int RunDragOut(CListDocument& doc, int dragOutMode, int withFileMode, QWidget* source,
               const DragRunner& runner = {});
