#pragma once
// A serial port that accepts every call; fuzz targets override write/read to
// play the device.
#include <string>

#include "runtime/rs232/rs232.h"

namespace fuzz {

class NullPort : public rt::ComBackend {
public:
    int open(int, const std::string&, long, int, int, int, int, int) override { return 0; }
    int close(int) override { return 0; }
    int setTimeout(int, double) override { return 0; }
    int setCtsMode(int, int) override { return 0; }
    int flushIn(int) override { return 0; }
    int flushOut(int) override { return 0; }
    int write(int, const char*, int count) override { return count; }
    int read(int, char*, int) override { return 0; }
    int outQueueLength(int) override { return 0; }
    int escape(int, int) override { return 0; }
};

}  // namespace fuzz
