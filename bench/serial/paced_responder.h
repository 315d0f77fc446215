#pragma once
// A meter stand-in on a pseudo-terminal for the serial figures, in a child
// process of its own. It answers Modbus RTU function 3 (every register holds
// its own address) and function 8 (the echo) for the units it is given and
// runs the line at the given baud rate both ways, 11 bits a character:
// - a request counts as heard when its last character would have crossed
//   the line: the moment its first byte arrived plus its wire time;
// - the reply starts as soon as the request is heard, and each of its
//   characters is handed over when its last bit would have arrived.
// It measures its own turnaround: how much later than that schedule each
// reply's last character actually left (the time it took to build the
// reply plus the lateness of its wake-ups). Where the machine allows it, the
// child runs with real-time priority, as a meter's UART keeps its pace
// whatever else the machine does. A pseudo-terminal hands a
// request over at once, so the request's wire time starts when the child
// has read its first byte: the child's wake-up after the write counts
// against the program, never for it.

#include <string>
#include <sys/types.h>
#include <vector>

namespace kolv::bench {

class PacedResponder {
public:
    PacedResponder(const std::vector<int>& units, long baud);
    ~PacedResponder();
    PacedResponder(const PacedResponder&) = delete;
    PacedResponder& operator=(const PacedResponder&) = delete;

    bool ready() const { return !path_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& ptyPath() const { return path_; }

    // What the responder measured since the last call.
    struct Turnaround {
        int replies = 0;
        double mean = 0, max = 0;  // seconds
        bool realTime = false;     // the stand-in ran with real-time priority
    };
    Turnaround take();

private:
    pid_t child_ = -1;
    int ask_ = -1, answer_ = -1;  // pipes to and from the child
    std::string path_, error_;
};

}  // namespace kolv::bench
