/*
 * Marks the list lines whose file names match the search words, and builds the search dialog's
 * status texts. RunSearch calls SearchList and then sorts the selected lines to the top.
 * ResetSearch clears the whole selection.
 */
#include "app/search_list.h"

#include <cstring>

#include "app/keyword.h"
#include "app/list_document.h"

int SearchList(CListDocument& doc, std::string_view text) {
    const CKeyWord searchWords(text, 0);
    if (searchWords.iGetCount() == 0) return 0;
    int count = 0;
    for (int line = 0; line < doc.iGetLineCount(); ++line) {
        const MediaRow* row = doc.pGetLineRow(line);
        if (!row) continue;
        // The name field may not end in a zero byte, so strnlen caps the length at the field's
        // size.
        const CKeyWord nameWords(std::string_view(row->sFileName, strnlen(row->sFileName, sizeof row->sFileName)), 0);
        if (MatchKeyWords(nameWords, searchWords, 0, 0, 0) > 0) {
            doc.SetSelected(line, true);
            doc.SetFocused(line, true);
            ++count;
        }
    }
    return count;
}

std::string RunSearch(CListDocument& doc, std::string_view text, int* found) {
    const int count = SearchList(doc, text);
    if (count > 0) doc.SortByMenu(MenuSort::kSelectedTop);
    if (found) *found = count;
    return std::to_string(count) + "개의 파일을 찾았습니다.(합계:" + std::to_string(doc.iGetSelectedCount()) + ")";
}

std::string ResetSearch(CListDocument& doc) {
    doc.ClearSelection();
    return " ";
}
