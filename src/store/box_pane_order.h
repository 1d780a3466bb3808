// The order in which the box pane lists the boxes. It travels in each box's iOrder: written from
// the pane's lines before every save, read back after a load.
#pragma once

#include <string_view>
#include <vector>

class CSectInfo;

// Box positions in pane order: the box whose iOrder is 0, then 1, ... up to the box count. Boxes
// that no order value reaches (an order counted twice, or out of range in a damaged file) follow
// in table order, so no box is ever out of sight.
std::vector<int> BoxesInPaneOrder(CSectInfo& store);

// Writes each box's line in `paneOrder` into its iOrder.
void StorePaneOrder(CSectInfo& store, const std::vector<int>& paneOrder);

// The first box in pane order whose name is exactly `name`, or -1.
int FindBoxByName(CSectInfo& store, const std::vector<int>& paneOrder, std::string_view name);
