// The pane order of the boxes as it travels in their iOrder.
#include <gtest/gtest.h>

#include <vector>

#include "store/box_pane_order.h"
#include "store/sect_info.h"

namespace {

TEST(BoxPaneOrder, BoxesComeInOrderOfTheirOrderValues) {
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    for (int i = 0; i < 4; ++i) store.iAddSect();
    // With box 1 deleted, the rest are listed by ascending order value: box 2 (0), box 3 (1), box
    // 0 (2).
    store.iDeleteSect(1);
    store.SetSectOrder(0, 2);
    store.SetSectOrder(2, 0);
    store.SetSectOrder(3, 1);
    EXPECT_EQ(BoxesInPaneOrder(store), (std::vector<int>{2, 3, 0}));
}

TEST(BoxPaneOrder, BoxesNoOrderValueReachesFollowInTableOrder) {
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    for (int i = 0; i < 4; ++i) store.iAddSect();
    store.SetSectOrder(0, 1);
    store.SetSectOrder(1, 1);   // counted twice
    store.SetSectOrder(2, 77);  // out of range
    store.SetSectOrder(3, 0);
    // Box 3 takes place 0 and box 0 place 1. Box 1 repeats place 1 and box 2's value is out of
    // range, so both follow in table order.
    EXPECT_EQ(BoxesInPaneOrder(store), (std::vector<int>{3, 0, 1, 2}));
}

TEST(BoxPaneOrder, StoredOrderComesBackAndNamesAreFoundInPaneOrder) {
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    for (const char* name : {"a", "b", "a"}) store.SetSectName(name, store.iAddSect());
    StorePaneOrder(store, {2, 0, 1});
    const std::vector<int> pane = BoxesInPaneOrder(store);
    EXPECT_EQ(pane, (std::vector<int>{2, 0, 1}));
    // Two boxes are named "a". The match comes from walking the pane list, which reaches box 2
    // first.
    EXPECT_EQ(FindBoxByName(store, pane, "a"), 2);
    EXPECT_EQ(FindBoxByName(store, pane, "b"), 1);
    EXPECT_EQ(FindBoxByName(store, pane, "c"), -1);
    EXPECT_EQ(FindBoxByName(store, pane, "A"), -1) << "box names match exactly";
}

}  // namespace
