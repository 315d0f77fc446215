// STAND-IN for the message panels: records each call and answers at once.
// To be replaced by the panels on the user-interface model.

#include "link/Messages.h"

#include "runtime/clock.h"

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
    return 0;  // no
}

int Logger_Warnung() {
    messageLog().push_back({"Logger_Warnung", 0, 0, 0.0});
    return 0;  // cancel
}

void TransferWindow(int operation, double value, double delay) {
    Delay(delay);
    messageLog().push_back({"TransferWindow", operation, 0, value});
}

}  // namespace kolv
