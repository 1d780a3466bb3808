/*
 * Builds the status line's box text from the current box's size and the list's line count.
 */
#include "app/box_summary.h"

#include <cstdio>

#include "app/format_text.h"
#include "app/list_document.h"
#include "index/index_engine.h"
#include "store/sect_info.h"

std::string BoxSummaryText(const CSectInfo& store, int lineCount) {
    const int64_t size = store.llGetSectSize(store.iGetCurSect(), 0);
    // A zero size or no lines gives the empty-box text even when the other value is positive.
    if (lineCount <= 0 || size <= 0) return kStatusEmptyBox;
    char text[160];
    std::snprintf(text, sizeof text, kStatusSummaryFormat, lineCount, FormatSize(size).c_str());
    return text;
}

std::string BoxSummaryText(const CListDocument& document) {
    return BoxSummaryText(document.Store(), document.iGetLineCount());
}
