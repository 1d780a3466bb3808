/*
 * Formats the status line after an export, choosing the message by whether the folder could be
 * shown.
 */
#include "app/export_feedback.h"

#include <vector>
#include <cstdio>

std::string ExportDoneText(const std::string& path, bool folderShown) {
    const char* format = folderShown ? kExportDoneFormat : kExportFolderNotShownFormat;
    std::vector<char> text(path.size() + 128);
    std::snprintf(text.data(), text.size(), format, path.c_str());
    return text.data();
}
