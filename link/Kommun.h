#pragma once
// Serial half of the device link: connection settings, link buffers, the
// Modbus RTU frame builder shared with the network link, one exchange with
// retries and RS-485 direction control, and the bus probe.

#include <cstdint>

namespace kolv {

struct DeviceConfig;

// Values of CommType.
enum LinkType : int { LinkRS232 = 0, LinkRS485 = 1, LinkGateway = 2, LinkOstrabox = 3 };

// Connection settings (set by the interface page, the toolbar rings and the INI files).
extern int CommType;       // LinkType
extern int CommPort;       // 1..16, device name PortNames[CommPort - 1]
extern int Baudrate;       // BaudIndex 0..4 (RS-485 only)
extern int Parity;         // ParityIndex 0..3 (RS-485 only)
extern int RTSFlow;        // drive RTS around each request on RS-485
extern int RecTimeout;     // receive time-out, milliseconds
extern int AutoPortClose;  // CloseInterface closes the serial port
extern int CommPortOpen;   // the serial port is open
extern int DeviceAddr;     // bus address 1..247 on RS-485
extern int TCPDevAddr;     // unit id behind the gateway; unit id of writes on the Ostrabox link
extern int status;         // result of the last OpenComConfig (also the window commands' step results)

// Defaults that an out-of-table setting falls back to.
inline constexpr int DefaultCommPort = 1;
inline constexpr int DefaultBaudrate = 3;  // 9600 baud
inline constexpr int DefaultParity = 0;

// Constant tables.
inline constexpr int NumBaud = 5;
inline constexpr int NumParity = 4;
inline constexpr int NumPorts = 16;
extern const long BaudTable[NumBaud];       // 1200 .. 19200
extern const char* const PortNames[NumPorts];  // "COM1" .. "COM16"
extern const float RTS_Timeout[NumBaud];    // seconds from end of transmission to releasing RTS
struct ParitySetting {
    int parity;    // COM_PARITY_* of the serial library
    int stopBits;
};
extern const ParitySetting ParityTable[NumParity];

// The setting when it lies in its table, else its default.
int ValidCommPort(int port);
int ValidBaudIndex(int index);
int ValidParityIndex(int index);

// Link buffers, shared by the serial and the network transport.
inline constexpr int LinkBufferSize = 512;
extern unsigned char SendBuffer[LinkBufferSize];
extern unsigned char RecBuffer[LinkBufferSize];
extern int SndLen;  // request bytes in SendBuffer
extern int RecLen;  // reply bytes expected

// Kinds of MakeProtocol.
inline constexpr int KindRead = 3;
inline constexpr int KindWrite = 10;

// Opens the link: a network link through InitTCPConnection, the serial port
// otherwise. 1 when usable, 0 after an error panel.
int InitInterface(int port);
// Closes the serial port when AutoPortClose is set; nothing on a network link.
void CloseInterface();
// Waits until the output queue of CommPort is empty. 1 when it drained, 0 on a
// queue error or when the queue did not drain within twice its wire time plus
// one second.
int WaitUntilSent();
// One step of the Modbus CRC (start with 0xFFFF, feed the frame bytes in order).
uint16_t CRC16(uint16_t crc, uint16_t byte);
// CRC of a whole frame part.
uint16_t FrameCRC(const unsigned char* data, int len);
// Builds the request for a ReadTelegram (kind 3) or WriteTelegram (kind 10) in
// SendBuffer and sets SndLen and RecLen. Returns 1 when a request was built,
// 0 when the telegram is refused (unknown number, telegram 10, a logger block
// outside 1..120 registers): then SndLen and RecLen are 0 and nothing may be sent.
int MakeProtocol(int kind, const DeviceConfig& record, int telegram, int showErrors, int broadcast);
// Sends SendBuffer on CommPort and receives the reply into RecBuffer, at most
// 4 attempts. 1 on success, 0 on failure (after Error when showErrors is set).
int DataTransmission(int showErrors, int noReply);
// One function-8 probe of a bus address; 1 when the reply echoes the probe.
int Diagnose(int port, int address);

// Wire time of count characters at a baud rate, 11 bits a character.
double WireTime(int count, long baud);

}  // namespace kolv
