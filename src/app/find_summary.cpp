/*
 * Builds the texts the window shows after a find, all read from the list document: the count of
 * its lines in each box, a status sentence made from those counts, and a name cell with the line's
 * box name in front.
 */
#include "app/find_summary.h"

#include <algorithm>
#include <cstdint>

#include "app/list_document.h"
#include "store/sect_info.h"

std::vector<int> FoundCountOfBox(const CListDocument& doc) {
    // Sized to every store position, so a box with no found line reads 0.
    std::vector<int> counts(static_cast<std::size_t>(std::max(doc.Store().iGetSectMax(), 0)), 0);
    for (int line = 0; line < doc.iGetLineCount(); ++line) {
        const int box = doc.iGetLineBox(line);
        // Lines whose box lies outside the store's positions are not counted.
        if (box >= 0 && box < static_cast<int>(counts.size())) ++counts[static_cast<std::size_t>(box)];
    }
    return counts;
}

std::string FoundSummaryText(const std::vector<int>& countOfBox) {
    int64_t lines = 0;
    int boxes = 0;
    for (int n : countOfBox) {
        lines += n;
        // Example: counts {3,0,2} give 5 files in 2 boxes.
        boxes += n > 0 ? 1 : 0;
    }
    return std::to_string(lines) + "개의 파일을 찾았습니다. (미디어 박스 " + std::to_string(boxes) + "개)";
}

std::string FoundNameText(const CListDocument& doc, int line) {
    const SectHeader* header = doc.Store().pGetSect(doc.iGetLineBox(line));
    const std::string name = doc.GetItemText(line, listcol::kName);
    if (!header) return name;
    return "[" + std::string(header->sName) + "] " + name;
}
