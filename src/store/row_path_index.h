// A hash index from full paths to the slots of one box, so the duplicate check that runs for
// every file added does not scan the whole box. It is built on the first lookup and kept up to
// date by the store. Rows handed out for writing (CSectInfo::pGetRow) are noted and hashed again
// before the next lookup, so a row renamed in place is still found under its new path.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/media_row.h"
#include "store/row_slots.h"

class RowPathIndex {
public:
    // The slot of the first live row whose path is `path` by the platform's rule, or -1.
    int Find(const RowSlots& rows, std::string_view path);
    // The row in `slot` was stored, replaced or deleted.
    void Update(const RowSlots& rows, int slot);
    // The row in `slot` may be written by whoever asked for it.
    void Touch(int slot);
    // Rows were loaded or freed: start over at the next lookup.
    void Invalidate();

private:
    void Build(const RowSlots& rows);
    void Remove(int slot);
    void Insert(const MediaRow& row, int slot);

    bool m_built = false;
    std::unordered_multimap<uint64_t, int> m_slotsByHash;
    std::vector<uint64_t> m_hashOfSlot;  // 0: not in the index (deleted row)
    std::vector<uint8_t> m_touchedFlag;
    std::vector<int> m_touched;
};

// The key of a path by the platform's file-name rule (letters folded on Windows); never 0.
uint64_t PathKey(std::string_view path);
uint64_t RowPathKey(const MediaRow& row);
