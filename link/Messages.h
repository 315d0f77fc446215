#pragma once
// Error, warning, logger-warning and progress panels. Each message is a pair of
// indexes (heading, text) into the message rings of the resource.

#include <string>
#include <vector>

namespace kolv {

// 1 when the user has answered the message.
int Error(int heading, int text);
// 1 when the user chose yes, else 0.
int Warnung(int heading, int text);
// 0 cancel, 1 OK keeping the logger, 2 OK resetting the logger.
int Logger_Warnung();
// operation 0 open, 1 close, 2 set value (percent); waits delay seconds first.
void TransferWindow(int operation, double value, double delay);

extern int pHandle;  // handle of the open progress panel

// STAND-IN until the panels are built on the user-interface model: every call
// is only recorded here, Warnung answers no and Logger_Warnung cancel.
struct MessageCall {
    std::string function;  // "Error", "Warnung", "Logger_Warnung", "TransferWindow"
    int heading = 0;       // TransferWindow: the operation
    int text = 0;
    double value = 0.0;    // TransferWindow only
    bool operator==(const MessageCall&) const = default;
};
std::vector<MessageCall>& messageLog();

}  // namespace kolv
