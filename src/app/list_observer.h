// What the list document tells a view that follows it (a table model in the window). "Begin"
// notices come before the lines change and "End" notices after, as item models need; line
// numbers are list positions at the time of the notice.
#pragma once

#include <vector>

class ListDocumentObserver {
public:
    virtual ~ListDocumentObserver() = default;
    // Every line may have changed (a box was shown, the list was emptied).
    virtual void OnBeginReset() {}
    virtual void OnEndReset() {}
    // Lines first..last (inclusive) are about to appear / have appeared.
    virtual void OnBeginInsertLines(int first, int last) { (void)first, (void)last; }
    virtual void OnEndInsertLines() {}
    // Lines first..last (inclusive) are about to go / have gone.
    virtual void OnBeginRemoveLines(int first, int last) { (void)first, (void)last; }
    virtual void OnEndRemoveLines() {}
    // The texts of lines first..last changed (a rewritten row, a rename, a mode switch).
    virtual void OnLinesChanged(int first, int last) { (void)first, (void)last; }
    // The lines are about to be reordered / were reordered: newLineOfOld[i] is where the line
    // that stood at i now stands.
    virtual void OnBeginReorder() {}
    virtual void OnEndReorder(const std::vector<int>& newLineOfOld) { (void)newLineOfOld; }
    // Selection or focus changed by the document itself (not by SetSelection's caller).
    virtual void OnSelectionChanged() {}
    // The column mode was applied (titles, widths and column 0's texts follow it).
    virtual void OnColumnModeChanged(bool simple) { (void)simple; }
};
