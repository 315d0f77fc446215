#pragma once
// Serial ports by number, as the program knows them ("COM1".."COM16").
// Each call returns a negative error code on failure. Every call blocks
// without processing user-interface events.
//
// The machine's backend (rs232_termios.cpp):
// - OpenComConfig: -2 port outside 1..16, -4 a setting it cannot take
//   (baud 300..115200 of the standard rates, parity 0..4, 5..8 data bits,
//   1 or 2 stop bits), -6 no device for the name, -7 the device cannot be
//   opened (busy, in use by another program or port, no permission). The
//   device name "COMk" selects port k's device; any other name the port
//   number's. The port is opened exclusively; opening an open port reopens
//   it. The time-out starts at 5 s.
// - ComRd waits up to the time-out for the first byte; once the reply has
//   begun, the whole count may take its wire time (11 bits a character at
//   the port's baud rate) plus 50 ms and three characters, when that is
//   longer than the time-out. Returns the bytes read (0 for none), -8 when
//   the device went away with nothing read.
// - ComWrt waits up to the time-out plus the wire time for room in the
//   queue; returns the bytes queued.
// - ComSetEscape: 3 set RTS, 4 clear RTS, 5 set DTR, 6 clear DTR; a port
//   without modem lines (a pseudo-terminal) ignores them.
// - SetCTSMode: 0 no handshake, 1 RTS/CTS.
// The serial waits are in real time, not on rt::clock().

#include <string>
#include <vector>

// Parity codes of OpenComConfig.
enum { COM_PARITY_NONE = 0, COM_PARITY_ODD = 1, COM_PARITY_EVEN = 2, COM_PARITY_MARK = 3, COM_PARITY_SPACE = 4 };

// Error results.
enum {
    COM_ERR_UNKNOWN = -1,
    COM_ERR_INVALID_PORT = -2,      // port number outside 1..16
    COM_ERR_NOT_OPEN = -3,          // port not opened
    COM_ERR_PARAMETER = -4,         // a setting the device does not take
    COM_ERR_NO_PORT = -6,           // no serial port found for the name
    COM_ERR_CANNOT_OPEN = -7,       // the device exists but cannot be opened (busy, permissions)
    COM_ERR_IO = -8,                // read or write failed on an open port
};

// ComSetEscape codes.
enum { COM_SETRTS = 3, COM_CLRRTS = 4 };

int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
// Read and write time-out of the port in seconds; 0 makes ComRd return at
// once with what has arrived.
int SetComTime(int port, double timeoutSeconds);
// 0: no hardware handshake.
int SetCTSMode(int port, int mode);
int FlushInQ(int port);
int FlushOutQ(int port);
// Queues count bytes; returns the number queued or a negative error.
int ComWrt(int port, const char* buffer, int count);
// Reads up to count bytes; returns the number read (0 when nothing came
// within the time-out) or a negative error.
int ComRd(int port, char* buffer, int count);
// Bytes still waiting to go on the wire, or a negative error.
int GetOutQLen(int port);
int ComSetEscape(int port, int escapeCode);

namespace rt {

// What the calls above do for one port. The default backend drives the
// machine's serial devices; tests install a recording fake.
class ComBackend {
public:
    virtual ~ComBackend() = default;
    virtual int open(int port, const std::string& deviceName, long baudRate, int parity, int dataBits,
                     int stopBits, int inputQueueSize, int outputQueueSize) = 0;
    virtual int close(int port) = 0;
    virtual int setTimeout(int port, double seconds) = 0;
    virtual int setCtsMode(int port, int mode) = 0;
    virtual int flushIn(int port) = 0;
    virtual int flushOut(int port) = 0;
    virtual int write(int port, const char* buffer, int count) = 0;
    virtual int read(int port, char* buffer, int count) = 0;
    virtual int outQueueLength(int port) = 0;
    virtual int escape(int port, int code) = 0;
};

// nullptr restores the machine's serial devices.
void setComBackend(ComBackend* backend);
ComBackend& comBackend();

// The device path that "COMn" stands for: $KOLVDESK_COMn when set, else the
// n-th of /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS* in that order; empty when
// there is none.
std::string comDevicePath(int port);

// The serial devices under devDir in the order "COMn" counts them:
// ttyUSB*, then ttyACM*, then ttyS*, each group in natural order (ttyUSB2
// before ttyUSB10). A ttyS node whose sysDir entry reports no UART (type 0)
// is left out.
std::vector<std::string> serialDevices(const std::string& devDir, const std::string& sysDir);

}  // namespace rt
