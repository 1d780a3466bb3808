// What an indexing run tells the outside world, as three small interfaces: the progress window,
// the status line and the media list. The window layer implements them; the engine never knows
// about windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Codes of a progress notice (the value's meaning is given per code).
enum ProgressCode : int {
    kProgressTotal = 0,          // value: the total count; the position goes back to 0
    kProgressCaption = 1,        // text: the caption (copied by the receiver)
    kProgressPosition = 2,       // value: the position
    kProgressClose = 3,          // the run is over
    kProgressDisableCancel = 4,
    kProgressEnableCancel = 5,
    kProgressMode = 6,           // value 0: busy mode (moving block, no percentage); 1: progress mode
};

// The progress window. Called from the worker; a window implementation posts each notice to its
// own thread.
class IndexProgressSink {
public:
    virtual ~IndexProgressSink() = default;
    // `text` is used with kProgressCaption only.
    virtual void OnProgress(int code, int64_t value, std::string_view text) = 0;
};

// The main window's status line.
class IndexStatusSink {
public:
    virtual ~IndexStatusSink() = default;
    virtual void ShowStatus(const std::string& text) = 0;
};

// The media list of the current box, as the run needs it. Line numbers are list positions; a
// line refers to its row by slot.
class IndexListSink {
public:
    virtual ~IndexListSink() = default;
    virtual int iGetLineCount() const = 0;
    // The slot of the line's row, or -1.
    virtual int iGetLineSlot(int line) const = 0;
    // line -1 appends a line for the row in `slot`; otherwise line `line` is rewritten from it.
    virtual int ShowRow(int box, int slot, int line) = 0;
    // Appends a line for each row in `rowSlots`, in order; a list view hears of them as one group.
    virtual void AppendRows(int box, const std::vector<int>& rowSlots) {
        for (int slot : rowSlots) ShowRow(box, slot, -1);
    }
    // Deletes the line together with its row (the row's name is cleared in the store).
    virtual void DeleteLine(int line) = 0;
    // Around a whole run, so a list view can stop redrawing meanwhile.
    virtual void BeginRun() {}
    virtual void EndRun() {}
};
