// Paths cross into Qt only here. A path is bytes and QString is Unicode, so a name that is not
// valid in the narrow encoding would change on its way through QString: the desktop would be
// asked to open a file that does not exist, and a dropped file would be lost. File URLs carry the
// path's bytes percent-encoded instead, which QUrl keeps as they are.
#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

// The file URL of a path, every byte kept.
QUrl LocalFileUrl(const std::string& path);

// The path a local file URL names, byte for byte; "" for a URL that names no local file.
std::string LocalFilePath(const QUrl& url);

// Narrow text for a label or text box: bytes that do not decode are shown escaped
// (display_text.h).
QString DisplayQString(std::string_view text);
// One name or list cell: control characters are shown escaped too.
QString DisplayNameQString(std::string_view text);
