#include "runtime/rs232/rs232.h"

// Placeholder until the termios backend lands: every port is missing.
namespace rt {
namespace {
class NoPorts : public ComBackend {
public:
    int open(int port, const std::string&, long, int, int, int, int, int) override {
        return (port < 1 || port > 16) ? COM_ERR_INVALID_PORT : COM_ERR_NO_PORT;
    }
    int close(int) override { return COM_ERR_NOT_OPEN; }
    int setTimeout(int, double) override { return COM_ERR_NOT_OPEN; }
    int setCtsMode(int, int) override { return COM_ERR_NOT_OPEN; }
    int flushIn(int) override { return COM_ERR_NOT_OPEN; }
    int flushOut(int) override { return COM_ERR_NOT_OPEN; }
    int write(int, const char*, int) override { return COM_ERR_NOT_OPEN; }
    int read(int, char*, int) override { return COM_ERR_NOT_OPEN; }
    int outQueueLength(int) override { return COM_ERR_NOT_OPEN; }
    int escape(int, int) override { return COM_ERR_NOT_OPEN; }
};
}  // namespace
ComBackend& systemComBackend() {
    static NoPorts backend;
    return backend;
}
std::string comDevicePath(int) { return {}; }
}  // namespace rt
