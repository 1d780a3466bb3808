// The index behind finding across every box as the person types: per box, the folded words of
// the file names and of the folders, sorted, each with the slots (or folders) that hold it, so a
// word typed is a binary search and a walk over the words it begins. It follows the store as
// its watcher: a changed row is looked at from the store itself until the box is built again,
// so a query always sees the rows as they are. Used on the store's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/find_query.h"
#include "store/store_watcher.h"

class CSectInfo;

// One found file: its box (a store position) and slot.
struct FoundRow {
    int box;
    int slot;
    bool operator==(const FoundRow&) const = default;
};

struct FindResult {
    std::vector<FoundRow> rows;    // in the order of `boxOrder`, each box's rows by slot
    std::vector<int> countOfBox;   // by store position; 0 for boxes without a match
};

class CFindIndex : public StoreWatcher {
public:
    // Follows `store` from now on (as its watcher) until destroyed.
    explicit CFindIndex(CSectInfo& store);
    ~CFindIndex() override;
    CFindIndex(const CFindIndex&) = delete;
    CFindIndex& operator=(const CFindIndex&) = delete;

    // Builds every box that is new or changed too much to be followed row by row, and stops
    // looking row by row at rows given back unchanged. Find does it too; the window calls it
    // after loading and after long runs, so a keystroke rarely waits.
    void Sync();
    // The live rows the query matches. `boxOrder` lists box positions in the order the person
    // sees them; boxes it leaves out follow in store order. An empty query finds nothing.
    FindResult Find(const FindQuery& query, std::span<const int> boxOrder = {});

    // What the index holds in memory now, in bytes (the rows themselves not counted).
    std::size_t MemoryBytes() const;
    // Rows looked at from the store on each query, over every box.
    int iGetPendingRows() const;

    void OnRowChanged(int box, int slot) override;
    void OnBoxChanged(int box) override;

    // More changed rows than this in one box and the box is built again instead.
    static constexpr int kMaxPendingRows = 8192;

private:
    struct BoxIndex;
    BoxIndex* IndexOf(int box);
    void MatchBox(int box, const FindQuery& query, FindResult& result);

    CSectInfo& m_store;
    std::vector<std::unique_ptr<BoxIndex>> m_boxes;  // by store position
    std::vector<uint64_t> m_scratch;                 // bit sets reused by each query
};
