// Stand-ins for the main panel's digital-output calls (the waiting part of
// app/ShellCalls.h), recorded for the tests.

#include "mainpanel_standin.h"

#include "app/DeviceConfig.h"
#include "app/ShellCalls.h"

namespace kolvtest {
MainPanelRecord& mainPanel() {
    static MainPanelRecord r;
    return r;
}
}  // namespace kolvtest

namespace kolv {

int DigoutFunc(int k) {
    const uint8_t b = Konf.Digout(k);
    return b < 0x40 ? 3 : b < 0x80 ? 2 : 0;
}
void SetupDigoutSel(int k, int f) { kolvtest::mainPanel().digoutSel.emplace_back(k, f); }
void AdaptDigoutsToModel() { ++kolvtest::mainPanel().adaptDigouts; }

}  // namespace kolv
