// What the store tells a follower that keeps something derived from its rows (the find index):
// which rows may have changed, and which boxes changed as a whole. Called on the thread that
// owns the store, at the moment of the change.
#pragma once

class StoreWatcher {
public:
    virtual ~StoreWatcher() = default;
    // The row in `slot` of `box` was stored, replaced or deleted, or was handed out for writing
    // (so its name or folder may change before the next look).
    virtual void OnRowChanged(int box, int slot) = 0;
    // Every row of `box` may be other than before: its rows were loaded or freed, or the box was
    // made or deleted. -1: every box.
    virtual void OnBoxChanged(int box) = 0;
};
