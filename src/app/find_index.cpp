#include "app/find_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "app/find_word_table.h"
#include "store/sect_info.h"

namespace {

constexpr uint16_t kNoFolder = 0xFFFF;
constexpr std::size_t kSlotWords = (CSectInfo::kMaxSlots + 63) / 64;

std::string_view FieldText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

// What finding sees of a row, as one number: a row handed out for writing whose name and folder
// are as they were built needs no second look. 0 for a deleted row.
uint32_t FindKey(const MediaRow& row) {
    if (!IsLiveRow(row)) return 0;
    const std::size_t name = std::hash<std::string_view>{}(FieldText(row.sFileName, sizeof row.sFileName));
    const std::size_t folder = std::hash<std::string_view>{}(FieldText(row.sDirectory, sizeof row.sDirectory));
    const uint64_t mixed = (static_cast<uint64_t>(name) * 0x9E3779B97F4A7C15ull) ^ folder;
    return static_cast<uint32_t>(mixed ^ (mixed >> 32)) | 1u;
}

bool TestBit(const uint64_t* bits, int n) { return (bits[n >> 6] >> (n & 63)) & 1; }
void SetBit(uint64_t* bits, int n) { bits[n >> 6] |= uint64_t{1} << (n & 63); }

}  // namespace

struct CFindIndex::BoxIndex {
    bool needsBuild = true;
    bool overflow = false;  // too many rows handed out to list: compare every row at the next sync
    int builtSlots = 0;
    FindWordTable names;    // numbers are slots
    FindWordTable folders;  // numbers are folder numbers
    std::vector<uint16_t> folderOfSlot;  // kNoFolder for deleted rows
    std::vector<uint32_t> keyOfSlot;     // FindKey of each row as built
    int folderCount = 0;
    // Rows changed since the build: marked here and listed once each, looked at in the store.
    std::vector<uint64_t> changedBits;
    std::vector<uint16_t> changed;

    void Build(const CSectInfo& store, int box) {
        const int slots = store.iGetSlotCount(box);
        FindWordTableBuilder nameWords, folderWords;
        nameWords.Reserve(static_cast<std::size_t>(slots));
        std::unordered_map<std::string_view, uint16_t> folderNumber;
        std::string_view lastFolder;
        folderOfSlot.assign(static_cast<std::size_t>(slots), kNoFolder);
        keyOfSlot.assign(static_cast<std::size_t>(slots), 0);
        folderCount = 0;
        for (int slot = 0; slot < slots; ++slot) {
            const MediaRow* row = store.pGetRow(box, slot);
            if (!row || !IsLiveRow(*row)) continue;
            keyOfSlot[static_cast<std::size_t>(slot)] = FindKey(*row);
            ForEachFoldedWord(FieldText(row->sFileName, sizeof row->sFileName),
                              [&](std::string_view word) { nameWords.Add(word, static_cast<uint16_t>(slot)); });
            const std::string_view folder = FieldText(row->sDirectory, sizeof row->sDirectory);
            // Rows of one folder mostly stand together: the last folder is tried first.
            if (slot > 0 && folderOfSlot[static_cast<std::size_t>(slot) - 1] != kNoFolder && folder == lastFolder) {
                folderOfSlot[static_cast<std::size_t>(slot)] = folderOfSlot[static_cast<std::size_t>(slot) - 1];
                continue;
            }
            auto [it, isNew] = folderNumber.try_emplace(folder, static_cast<uint16_t>(folderCount));
            if (isNew) {
                for (const std::string& word : FoldedWords(folder)) folderWords.Add(word, it->second);
                ++folderCount;
            }
            folderOfSlot[static_cast<std::size_t>(slot)] = it->second;
            lastFolder = folder;
        }
        names = nameWords.Finish();
        folders = folderWords.Finish();
        builtSlots = slots;
        changedBits.assign(kSlotWords, 0);
        changed.clear();
        changed.shrink_to_fit();
        needsBuild = false;
        overflow = false;
    }

    // After an overflow: the rows whose name or folder differ from the build, found by comparing
    // every row; when they are too many to look at row by row, the box is built again.
    void Rescan(const CSectInfo& store, int box) {
        changedBits.assign(kSlotWords, 0);
        changed.clear();
        overflow = false;
        const int slots = store.iGetSlotCount(box);
        for (int slot = 0; slot < slots; ++slot) {
            const MediaRow* row = store.pGetRow(box, slot);
            const uint32_t key = row ? FindKey(*row) : 0;
            if (slot < builtSlots && key == keyOfSlot[static_cast<std::size_t>(slot)]) continue;
            if (static_cast<int>(changed.size()) >= kMaxPendingRows) {
                Build(store, box);
                return;
            }
            SetBit(changedBits.data(), slot);
            changed.push_back(static_cast<uint16_t>(slot));
        }
    }

    void Change(int slot) {
        if (needsBuild || slot < 0 || slot >= CSectInfo::kMaxSlots) return;
        if (TestBit(changedBits.data(), slot)) return;
        if (static_cast<int>(changed.size()) >= kMaxPendingRows) {
            overflow = true;
            return;
        }
        SetBit(changedBits.data(), slot);
        changed.push_back(static_cast<uint16_t>(slot));
    }

    // Rows handed out for writing but given back with the name and folder they were built with
    // (a renumbering, a rewritten time) are no longer looked at row by row.
    void DropUnchanged(const CSectInfo& store, int box) {
        std::size_t kept = 0;
        for (uint16_t slot : changed) {
            const MediaRow* row = store.pGetRow(box, slot);
            if (slot < builtSlots && row && FindKey(*row) == keyOfSlot[slot]) {
                changedBits[slot >> 6] &= ~(uint64_t{1} << (slot & 63));
                continue;
            }
            changed[kept++] = slot;
        }
        changed.resize(kept);
    }

    std::size_t MemoryBytes() const {
        return sizeof(*this) + names.MemoryBytes() + folders.MemoryBytes() +
               folderOfSlot.capacity() * sizeof(uint16_t) + keyOfSlot.capacity() * sizeof(uint32_t) + changedBits.capacity() * sizeof(uint64_t) +
               changed.capacity() * sizeof(uint16_t);
    }
};

CFindIndex::CFindIndex(CSectInfo& store) : m_store(store) { m_store.SetWatcher(this); }

CFindIndex::~CFindIndex() { m_store.SetWatcher(nullptr); }

CFindIndex::BoxIndex* CFindIndex::IndexOf(int box) {
    if (box < 0 || box >= static_cast<int>(m_boxes.size())) return nullptr;
    return m_boxes[static_cast<std::size_t>(box)].get();
}

void CFindIndex::OnRowChanged(int box, int slot) {
    if (BoxIndex* index = IndexOf(box)) index->Change(slot);
}

void CFindIndex::OnBoxChanged(int box) {
    if (box < 0) {
        for (auto& index : m_boxes)
            if (index) index->needsBuild = true;
    } else if (BoxIndex* index = IndexOf(box)) {
        index->needsBuild = true;
    }
}

void CFindIndex::Sync() {
    const std::size_t boxes = static_cast<std::size_t>(std::max(m_store.iGetSectMax(), 0));
    if (m_boxes.size() != boxes) m_boxes.resize(boxes);
    const CSectInfo& store = m_store;
    for (std::size_t box = 0; box < boxes; ++box) {
        auto& index = m_boxes[box];
        if (!store.pGetSect(static_cast<int>(box))) {
            index.reset();  // no box here: nothing to keep
            continue;
        }
        if (!index) index = std::make_unique<BoxIndex>();
        if (index->needsBuild)
            index->Build(store, static_cast<int>(box));
        else if (index->overflow)
            index->Rescan(store, static_cast<int>(box));
        else if (!index->changed.empty())
            index->DropUnchanged(store, static_cast<int>(box));
    }
}

FindResult CFindIndex::Find(const FindQuery& query, std::span<const int> boxOrder) {
    Sync();
    FindResult result;
    result.countOfBox.assign(m_boxes.size(), 0);
    if (query.IsEmpty()) return result;
    std::vector<bool> seen(m_boxes.size(), false);
    auto visit = [&](int box) {
        if (box < 0 || box >= static_cast<int>(m_boxes.size()) || seen[static_cast<std::size_t>(box)]) return;
        seen[static_cast<std::size_t>(box)] = true;
        if (m_boxes[static_cast<std::size_t>(box)]) MatchBox(box, query, result);
    };
    for (int box : boxOrder) visit(box);
    for (int box = 0; box < static_cast<int>(m_boxes.size()); ++box) visit(box);
    return result;
}

void CFindIndex::MatchBox(int box, const FindQuery& query, FindResult& result) {
    const BoxIndex& index = *m_boxes[static_cast<std::size_t>(box)];
    const CSectInfo& store = m_store;
    // Three bit sets over the slots: the rows every word so far matched, this word's rows, and
    // the folders this word begins a word of.
    m_scratch.assign(kSlotWords * 3, 0);
    uint64_t* all = m_scratch.data();
    uint64_t* word = all + kSlotWords;
    uint64_t* folderHits = word + kSlotWords;
    const std::size_t builtWords = (static_cast<std::size_t>(index.builtSlots) + 63) / 64;
    bool first = true, any = true;
    for (const std::string& w : query.words) {
        std::fill(word, word + builtWords, 0);
        index.names.MarkPrefix(w, word);
        if (query.inFolders) {
            std::fill(folderHits, folderHits + (static_cast<std::size_t>(index.folderCount) + 63) / 64, 0);
            if (index.folders.MarkPrefix(w, folderHits)) {
                for (int slot = 0; slot < index.builtSlots; ++slot) {
                    const uint16_t folder = index.folderOfSlot[static_cast<std::size_t>(slot)];
                    if (folder != kNoFolder && TestBit(folderHits, folder)) SetBit(word, slot);
                }
            }
        }
        any = false;
        for (std::size_t i = 0; i < builtWords; ++i) {
            all[i] = first ? word[i] : (all[i] & word[i]);
            any = any || all[i] != 0;
        }
        first = false;
        if (!any) break;
    }
    // Changed rows count as they are in the store now, not as they were built.
    for (std::size_t i = 0; i < builtWords; ++i) all[i] &= ~index.changedBits[i];
    for (uint16_t slot : index.changed) {
        const MediaRow* row = store.pGetRow(box, slot);
        if (row && RowMatchesQuery(*row, query)) SetBit(all, slot);
    }
    const std::size_t words = (static_cast<std::size_t>(store.iGetSlotCount(box)) + 63) / 64;
    const std::size_t before = result.rows.size();
    for (std::size_t i = 0; i < words; ++i) {
        for (uint64_t bits = all[i]; bits != 0; bits &= bits - 1)
            result.rows.push_back(FoundRow{box, static_cast<int>(i * 64 + std::countr_zero(bits))});
    }
    result.countOfBox[static_cast<std::size_t>(box)] = static_cast<int>(result.rows.size() - before);
}

std::size_t CFindIndex::MemoryBytes() const {
    std::size_t total = sizeof(*this) + m_boxes.capacity() * sizeof(m_boxes[0]) + m_scratch.capacity() * sizeof(uint64_t);
    for (const auto& index : m_boxes)
        if (index) total += index->MemoryBytes();
    return total;
}

int CFindIndex::iGetPendingRows() const {
    int pending = 0;
    for (const auto& index : m_boxes)
        if (index) pending += static_cast<int>(index->changed.size());
    return pending;
}
