/*
 * Builds the path list for a drag from the selected lines, in their order. Lines without a row or
 * with a row that is not live are skipped; with withFileMode 0, each path is followed by its
 * related files.
 */
#include "transfer/drag_list.h"

#include "app/list_document.h"
#include "fileops/related_files.h"
#include "store/media_row.h"
#include "store/row_path.h"

std::vector<std::string> DragFileList(const CListDocument& doc, int withFileMode) {
    std::vector<std::string> paths;
    for (int line : doc.GetSelectedLines()) {
        const MediaRow* row = doc.pGetLineRow(line);
        if (!row || !IsLiveRow(*row)) continue;
        std::string path = RowFullPath(*row);
        paths.push_back(path);
        if (withFileMode != 0) continue;
        for (std::string& related : FindRelatedFiles(path)) paths.push_back(std::move(related));
    }
    return paths;
}
