#pragma once
// Stand-ins for the shell and the toolbar rings that the
// display-page editor, the model boxes and the simulation call (the calls of
// app/ShellCalls.h), so the editors can be driven without the whole shell.
//
// The background panel is a plain panel of a chosen width; the main panel is
// loaded from a test resource that holds only the controls these editors
// use (tests/dispmode/fixture).

#include <string>
#include <vector>

#include "mainpanel_standin.h"

namespace kolvtest {

struct ShellRecord {
    std::vector<int> shownPanels;    // ShowPanel arguments
    std::vector<int> mainPanelShown; // ShowMainPanel arguments
    int activateObjects = 0, showAll = 0;
    int toolbarHidden = 0, toolbarDiscarded = 0;
    int deviceAddrRings = 0, gatewayRings = 0;
    bool failShowPanel = false;      // ShowPanel fails as when the resource cannot be loaded
};
ShellRecord& shell();

// A fresh background panel (width x height), the main-panel stand-in and an
// empty record; the toolbar handle is set to 7.
void SetUpShell(int bkgndWidth = 1024, int bkgndHeight = 768);
void TearDownShell();

}  // namespace kolvtest
