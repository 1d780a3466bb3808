#include "store/row_path.h"

std::string RowFullPath(const MediaRow& row) {
    std::string path(row.sDirectory, strnlen(row.sDirectory, sizeof row.sDirectory));
    path += kPathSeparator;
    path.append(row.sFileName, strnlen(row.sFileName, sizeof row.sFileName));
    return path;
}
