/*
 * Keys each row of a box by a 64-bit FNV-1a hash of its directory, the platform separator and its
 * file name. A multimap goes from key to slot, and each slot's key is also stored, so a slot can
 * be removed without hashing its row again. Find builds the index lazily on first use. Before each
 * lookup it re-inserts every slot noted by Touch, then checks each key match with the path
 * matcher, since different paths can share a key. Invalidate drops everything until the next Find.
 */
#include "store/row_path_index.h"

#include <cstring>

#include "platform/paths.h"
#include "store/row_path.h"

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

uint64_t Mix(uint64_t hash, std::string_view bytes) {
    for (char c : bytes) {
#if defined(_WIN32)
        // ASCII letters are folded only on Windows, so there a path's key does not depend on
        // letter case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
        hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    }
    return hash;
}

// A key of 0 marks a slot with no entry in m_hashOfSlot, so a hash that lands on 0 is moved to 1.
uint64_t Finish(uint64_t hash) { return hash == 0 ? 1 : hash; }

}  // namespace

uint64_t PathKey(std::string_view path) { return Finish(Mix(kFnvOffset, path)); }

uint64_t RowPathKey(const MediaRow& row) {
    uint64_t hash = Mix(kFnvOffset, std::string_view(row.sDirectory, strnlen(row.sDirectory, sizeof row.sDirectory)));
    const char separator = kPathSeparator;
    // Because FNV folds bytes one at a time, hashing the separator between the two fields gives
    // the same key as PathKey of the joined path.
    hash = Mix(hash, std::string_view(&separator, 1));
    return Finish(Mix(hash, std::string_view(row.sFileName, strnlen(row.sFileName, sizeof row.sFileName))));
}

void RowPathIndex::Invalidate() {
    m_built = false;
    m_slotsByHash.clear();
    m_hashOfSlot.clear();
    m_touchedFlag.clear();
    m_touched.clear();
}

void RowPathIndex::Build(const RowSlots& rows) {
    Invalidate();
    const auto count = static_cast<std::size_t>(rows.size());
    m_hashOfSlot.assign(count, 0);
    m_touchedFlag.assign(count, 0);
    m_slotsByHash.reserve(count);
    for (int slot = 0; slot < rows.size(); ++slot) Insert(rows[slot], slot);
    m_built = true;
}

void RowPathIndex::Remove(int slot) {
    const auto index = static_cast<std::size_t>(slot);
    // A slot past the table, or one whose key is 0 (a deleted row), has no entry to erase.
    if (index >= m_hashOfSlot.size() || m_hashOfSlot[index] == 0) return;
    auto [first, last] = m_slotsByHash.equal_range(m_hashOfSlot[index]);
    // Several slots can share one key, so only this slot's entry is erased.
    for (auto it = first; it != last; ++it) {
        if (it->second == slot) {
            m_slotsByHash.erase(it);
            break;
        }
    }
    m_hashOfSlot[index] = 0;
}

void RowPathIndex::Insert(const MediaRow& row, int slot) {
    const auto index = static_cast<std::size_t>(slot);
    if (index >= m_hashOfSlot.size()) {
        m_hashOfSlot.resize(index + 1, 0);
        m_touchedFlag.resize(index + 1, 0);
    }
    // The tables are grown before this check so they cover every slot. A non-live row keeps key 0
    // and stays out of the map.
    if (!IsLiveRow(row)) return;
    const uint64_t key = RowPathKey(row);
    m_hashOfSlot[index] = key;
    m_slotsByHash.emplace(key, slot);
}

void RowPathIndex::Update(const RowSlots& rows, int slot) {
    if (!m_built) return;
    Remove(slot);
    // A slot at or past the end of rows is only removed.
    if (slot < rows.size()) Insert(rows[slot], slot);
}

void RowPathIndex::Touch(int slot) {
    if (!m_built || slot < 0) return;
    const auto index = static_cast<std::size_t>(slot);
    if (index >= m_touchedFlag.size()) m_touchedFlag.resize(index + 1, 0);
    if (m_touchedFlag[index]) return;
    m_touchedFlag[index] = 1;
    m_touched.push_back(slot);
}

int RowPathIndex::Find(const RowSlots& rows, std::string_view path) {
    const RowPathMatcher matcher(path);
    if (!matcher.valid()) return -1;
    if (!m_built) Build(rows);
    for (int slot : m_touched) {
        // The flag is cleared before Update, so a later Touch notes the slot again.
        m_touchedFlag[static_cast<std::size_t>(slot)] = 0;
        Update(rows, slot);
    }
    m_touched.clear();
    int found = -1;
    auto [first, last] = m_slotsByHash.equal_range(PathKey(path));
    for (auto it = first; it != last; ++it) {
        const int slot = it->second;
        // Multimap order is unspecified, so the lowest matching slot is kept; matches at slots 7
        // and 3 give 3.
        if ((found < 0 || slot < found) && slot < rows.size() && matcher.Matches(rows[slot])) found = slot;
    }
    return found;
}
