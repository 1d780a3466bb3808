// Turning one media file into a row of a box: probe it, copy what the probe found together with
// the file's size and times into a MediaRow, and store it.
#pragma once

#include <memory>

#include "store/fixed_field.h"
#include "store/sect_info.h"

// Why MakeMediaRow gave no row.
enum class RowRefusal { kNone, kTooLong, kUnreadable, kNotMedia };

// Probes directory/fileName into a row value without touching any store, so a worker thread can
// do the slow part while the store stays with its owner. addedOrder >= 0 goes to iAddedOrder.
// Null for no name, a name or folder too long for its field, an unreadable file or a probe
// failure; `why` (optional) tells which.
std::unique_ptr<MediaRow> MakeMediaRow(const char* fileName, const char* directory, int addedOrder,
                                       RowRefusal* why = nullptr);

// Probes directory/fileName and stores its row in `box`. addedOrder >= 0 goes to iAddedOrder.
// slot -1 asks for a new row (after a duplicate check); slot >= 0 rebuilds that slot's row.
// `directory` may end in one separator, which is dropped; nullptr means fileName is the whole
// path. Returns the slot, or -1: no name, a name or folder too long for its field (refused, not
// cut), a path the box already holds, an unreadable file or one that is not a regular file (a
// folder, pipe, device or socket), a probe failure or a full box.
int BuildMediaRow(CSectInfo& store, int box, const char* fileName, const char* directory, int addedOrder, int slot);
