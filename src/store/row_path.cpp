/*
 * Builds a row's paths from its stored folder and name fields, joined with the platform separator,
 * keeping every byte.
 */
#include "store/row_path.h"

std::string RowFullPath(const MediaRow& row) { return RowSiblingPath(row, RowFileName(row)); }

std::string RowSiblingPath(const MediaRow& row, std::string_view name) {
    std::string path(RowFolder(row));
    path += kPathSeparator;
    path += name;
    return path;
}

std::string RowFolderPath(const MediaRow& row) { return OpenableFolder(RowFolder(row)); }
