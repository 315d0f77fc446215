#pragma once
// Stand-ins for the main panel's digital-output calls, until the main panel is in the tree.

#include <utility>
#include <vector>

namespace kolvtest {

struct MainPanelRecord {
    int adaptDigouts = 0;
    std::vector<std::pair<int, int>> digoutSel;  // SetupDigoutSel (k, f)
};
MainPanelRecord& mainPanel();

}  // namespace kolvtest
