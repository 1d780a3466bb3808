// What a refresh does with one line of the list, judged from its row and the file system as it
// is now. A line goes only when the file is known to be gone: a drive or network share that is
// away, or a status that cannot be read, must never cost the rows of its files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/media_row.h"

class CSectInfo;

enum class RefreshVerdict {
    kUnchanged,    // same size and last-write time: the row is left alone
    kChanged,      // the file is probed again into its row
    kGone,         // the folder is there but the file is not, or is empty, or is no regular file
    kUnreachable,  // the folder is missing or the file cannot be examined: the line is kept
};

// What a judgement knows beyond one row. A drive mounted on a folder leaves that folder behind,
// empty, when it is unmounted; a missing file in such a folder is not known to be gone.
struct RefreshContext {
    // Live rows of the box per folder, as stored.
    std::unordered_map<std::string, int> rowsInFolder;
    // Whether a folder is a mount point now; null asks the file system (IsMountPoint).
    std::function<bool(const std::string& folder)> isMountPoint;

    int RowsIn(std::string_view folder) const;
};

// The live rows of `box` counted per folder; read on the thread that owns the store.
RefreshContext MakeRefreshContext(const CSectInfo& store, int box);

// A missing file in an empty folder counts as unreachable when that folder is a mount point, or
// when the box holds several rows in it (a mount point that was: its drive is away).
RefreshVerdict JudgeRowFile(const MediaRow& row, const RefreshContext& context);

// True when the row's file is known to be gone: absent from a folder that is there (and not an
// empty mount folder as above). A missing folder (a drive that is away) or a status that cannot
// be read proves nothing.
bool RowFileIsGone(const MediaRow& row, const RefreshContext& context);

// After a changed file failed to be probed again: kGone when the file could be read (the probe
// refused what it holds now) or is gone, kUnreachable when it cannot be examined or read.
RefreshVerdict JudgeFailedRebuild(const MediaRow& row, const RefreshContext& context);
