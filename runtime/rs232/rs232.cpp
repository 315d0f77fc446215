#include "runtime/rs232/rs232.h"

#include "runtime/ui/model.h"

// Dispatch of the serial calls to the installed backend. The machine's own
// backend lives in rs232_termios.cpp.

namespace rt {
ComBackend& systemComBackend();

namespace {
ComBackend* installed = nullptr;
}

void setComBackend(ComBackend* backend) { installed = backend; }
ComBackend& comBackend() { return installed ? *installed : systemComBackend(); }

}  // namespace rt

int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize) {
    return rt::comBackend().open(port, deviceName ? deviceName : "", baudRate, parity, dataBits, stopBits,
                                 inputQueueSize, outputQueueSize);
}
int CloseCom(int port) { return rt::comBackend().close(port); }
int SetComTime(int port, double timeoutSeconds) { return rt::comBackend().setTimeout(port, timeoutSeconds); }
int SetCTSMode(int port, int mode) { return rt::comBackend().setCtsMode(port, mode); }
int FlushInQ(int port) { return rt::comBackend().flushIn(port); }
int FlushOutQ(int port) { return rt::comBackend().flushOut(port); }
// Both block until done or timed out: what changed before is shown first.
int ComWrt(int port, const char* buffer, int count) {
    rt::ui::flushView();
    return rt::comBackend().write(port, buffer, count);
}
int ComRd(int port, char* buffer, int count) {
    rt::ui::flushView();
    return rt::comBackend().read(port, buffer, count);
}
int GetOutQLen(int port) { return rt::comBackend().outQueueLength(port); }
int ComSetEscape(int port, int escapeCode) { return rt::comBackend().escape(port, escapeCode); }
