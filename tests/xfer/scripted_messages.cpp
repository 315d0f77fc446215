/*
 * Stands in for the message panels without a user: each call is logged, and questions take their
 * answers from the front of queues in one shared script. The progress window shows nothing but
 * checks that opens and closes alternate. A test fills the script before the transfer runs and
 * reads the log, counters and faults afterwards.
 */
#include "tests/xfer/scripted_messages.h"

#include "link/Messages.h"
#include "runtime/clock.h"

namespace xfertest {
Script& script() {
    static Script s;
    return s;
}
// Leaves messageLog() as it is; a test that needs an empty log has to clear that separately.
void resetScript() { script() = Script{}; }
}  // namespace xfertest

namespace kolv {

int pHandle = 0;

std::vector<MessageCall>& messageLog() {
    static std::vector<MessageCall> log;
    return log;
}

int Error(int heading, int text) {
    messageLog().push_back({"Error", heading, text, 0.0});
    return 1;
}

int Warnung(int heading, int text) {
    messageLog().push_back({"Warnung", heading, text, 0.0});
    auto& q = xfertest::script().warnAnswers;
    if (q.empty()) {
        ++xfertest::script().unscripted;
        return 0;
    }
    const int a = q.front();
    q.pop_front();
    return a;
}

int Logger_Warnung() {
    messageLog().push_back({"Logger_Warnung", 0, 0, 0.0});
    auto& q = xfertest::script().loggerAnswers;
    if (q.empty()) {
        ++xfertest::script().unscripted;
        return 0;
    }
    const int a = q.front();
    q.pop_front();
    return a;
}

void TransferWindow(int operation, double value, double delay) {
    Delay(delay);
    messageLog().push_back({"TransferWindow", operation, 0, value});
    auto& s = xfertest::script();
    if (operation == 0) {
        if (s.panelOpen) s.panelFaults += "open while open; ";
        s.panelOpen = true;
        ++s.opens;
        pHandle = 1;
    } else if (operation == 1) {
        if (!s.panelOpen) s.panelFaults += "close while closed; ";
        s.panelOpen = false;
        ++s.closes;
        pHandle = 0;
    }
}

}  // namespace kolv
