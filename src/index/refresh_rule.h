// What a refresh does with one line of the list, judged from its row and the file system as it
// is now. A line goes only when the file is known to be gone: a drive or network share that is
// away, or a status that cannot be read, must never cost the rows of its files.
#pragma once

#include "store/media_row.h"

enum class RefreshVerdict {
    kUnchanged,    // same size and last-write time: the row is left alone
    kChanged,      // the file is probed again into its row
    kGone,         // the folder is there but the file is not, or is empty, or is no regular file
    kUnreachable,  // the folder is missing or the file cannot be examined: the line is kept
};

RefreshVerdict JudgeRowFile(const MediaRow& row);

// True when the row's file is known to be gone: absent from a folder that is there. A missing
// folder (a drive that is away) or a status that cannot be read proves nothing.
bool RowFileIsGone(const MediaRow& row);

// After a changed file failed to be probed again: kGone when the file could be read (the probe
// refused what it holds now) or is gone, kUnreachable when it cannot be examined or read.
RefreshVerdict JudgeFailedRebuild(const MediaRow& row);
