/*
 * Converts between the box pane's line order and the iOrder stored in each box, and searches boxes
 * by name in pane order.
 */
#include "store/box_pane_order.h"

#include <algorithm>
#include <cstring>

#include "store/sect_info.h"

std::vector<int> BoxesInPaneOrder(CSectInfo& store) {
    std::vector<int> order;
    const int count = store.iGetSectCount();
    for (int p = 0; p < count; ++p) {
        int box = -1;
        // An order value that reaches a box already listed is skipped, so a box counted twice
        // appears only once.
        if (store.pFindSectByOrder(p, &box) && std::find(order.begin(), order.end(), box) == order.end())
            order.push_back(box);
    }
    // The second pass appends every present box the first pass missed, in table order.
    for (int box = 0; box < store.iGetSectMax(); ++box)
        if (store.pGetSect(box) && std::find(order.begin(), order.end(), box) == order.end()) order.push_back(box);
    return order;
}

void StorePaneOrder(CSectInfo& store, const std::vector<int>& paneOrder) {
    for (std::size_t line = 0; line < paneOrder.size(); ++line) store.SetSectOrder(paneOrder[line], static_cast<int>(line));
}

int FindBoxByName(CSectInfo& store, const std::vector<int>& paneOrder, std::string_view name) {
    for (int box : paneOrder) {
        const SectHeader* header = store.pGetSect(box);
        // The name field may lack a terminating zero, so strnlen bounds the name by the field's
        // size.
        if (header && std::string_view(header->sName, strnlen(header->sName, sizeof header->sName)) == name) return box;
    }
    return -1;
}
