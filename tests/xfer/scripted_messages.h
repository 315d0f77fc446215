#pragma once
// Message panels with scripted answers for the transfer tests: every call is
// recorded like the stand-in does; Warnung and Logger_Warnung take their
// answers from queues; the progress panel's opens and closes are checked.

#include <deque>
#include <string>

namespace xfertest {

struct Script {
    std::deque<int> warnAnswers;    // Warnung: 1 yes, 0 no
    std::deque<int> loggerAnswers;  // Logger_Warnung: 0 cancel, 1 keep, 2 reset
    int unscripted = 0;             // questions asked beyond the script
    bool panelOpen = false;
    int opens = 0, closes = 0;
    std::string panelFaults;        // "close while closed", "open while open"
};
Script& script();
void resetScript();

}  // namespace xfertest
