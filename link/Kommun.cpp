// Serial link: opening and closing the port, the Modbus RTU frames, one
// exchange with retries and RS-485 direction control, the bus probe.

#include "link/Kommun.h"

#include <cstring>

#include "app/DeviceConfig.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "runtime/clock.h"
#include "runtime/rs232/rs232.h"

namespace kolv {

int CommType = LinkRS232;
int CommPort = DefaultCommPort;
int Baudrate = DefaultBaudrate;
int Parity = DefaultParity;
int RTSFlow = 1;
int RecTimeout = 200;
int AutoPortClose = 1;
int CommPortOpen = 0;
int DeviceAddr = 247;
int TCPDevAddr = 247;
int status = 0;

const long BaudTable[NumBaud] = {1200, 2400, 4800, 9600, 19200};

const char* const PortNames[NumPorts] = {"COM1",  "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7",  "COM8",
                                         "COM9",  "COM10", "COM11", "COM12", "COM13", "COM14", "COM15", "COM16"};

const float RTS_Timeout[NumBaud] = {0.10f, 0.05f, 0.02f, 0.01f, 0.01f};

// ParityIndex -> parity and stop bits (always 8 data bits).
const ParitySetting ParityTable[NumParity] = {
    {COM_PARITY_NONE, 2},
    {COM_PARITY_EVEN, 2},
    {COM_PARITY_ODD, 2},
    {COM_PARITY_NONE, 1},
};

unsigned char SendBuffer[LinkBufferSize];
unsigned char RecBuffer[LinkBufferSize];
int SndLen = 0;
int RecLen = 0;

int ValidCommPort(int port) { return (port >= 1 && port <= NumPorts) ? port : DefaultCommPort; }
int ValidBaudIndex(int index) { return (index >= 0 && index < NumBaud) ? index : DefaultBaudrate; }
int ValidParityIndex(int index) { return (index >= 0 && index < NumParity) ? index : DefaultParity; }

double WireTime(int count, long baud) { return baud > 0 ? count * 11.0 / static_cast<double>(baud) : 0.0; }

namespace {

// The settings a serial link needs, and those the port was opened with.
struct PortSettings {
    int port = 0;
    long baud = 0;
    int parity = 0;
    int stopBits = 0;
    bool operator==(const PortSettings&) const = default;
};

bool portKnown = false;   // openedWith describes the open port
PortSettings openedWith;
int timeoutSet = -1;      // RecTimeout the open port was given

PortSettings neededSettings(int port) {
    if (CommType == LinkRS232) return {port, 9600, COM_PARITY_EVEN, 1};
    const ParitySetting& p = ParityTable[Parity];
    return {port, BaudTable[Baudrate], p.parity, p.stopBits};
}

long currentBaud() {
    if (portKnown) return openedWith.baud;
    return CommType == LinkRS232 ? 9600 : BaudTable[ValidBaudIndex(Baudrate)];
}

// Polls the output queue until it is empty; gives up on a queue error or
// after twice the wire time of count bytes plus one second.
int waitUntilSent(int port, int count) {
    const double deadline = Timer() + 2.0 * WireTime(count, currentBaud()) + 1.0;
    for (;;) {
        const int n = GetOutQLen(port);
        if (n < 0) return 0;
        if (n == 0) return 1;
        if (Timer() >= deadline) return 0;
        Delay(0.001);
    }
}

bool crcMatches(const unsigned char* frame, int len) {
    if (len < 4) return false;
    const uint16_t crc = FrameCRC(frame, len - 2);
    return frame[len - 2] == (crc & 0xFF) && frame[len - 1] == (crc >> 8);
}

void putCRC(unsigned char* frame, int len) {
    const uint16_t crc = FrameCRC(frame, len);
    frame[len] = static_cast<unsigned char>(crc & 0xFF);
    frame[len + 1] = static_cast<unsigned char>(crc >> 8);
}

// Length and CRC are right; a read reply must also carry function 3 and the
// byte count of the request. On a bus the reply must come from the address
// asked: a slow meter's late reply must not pass for the next meter's. (A
// point-to-point request goes to 0xFF, whatever the meter's own address.)
bool replyFits() {
    if (!crcMatches(RecBuffer, RecLen)) return false;
    if (CommType == LinkRS485 && RecBuffer[0] != SendBuffer[0]) return false;
    if (SendBuffer[1] == 0x03) return RecBuffer[1] == 0x03 && RecBuffer[2] == RecLen - 5;
    return true;
}

unsigned char addressByte(int kind, int broadcast) {
    switch (CommType) {
        case LinkRS485:
            if (kind == KindWrite && broadcast) return 0;
            return static_cast<unsigned char>(DeviceAddr);
        case LinkGateway:
            if (kind == KindWrite && broadcast) return 0;
            return static_cast<unsigned char>(TCPDevAddr);
        case LinkOstrabox:
            if (kind == KindRead) return 0xFF;
            return broadcast ? 0 : static_cast<unsigned char>(TCPDevAddr);
        default:
            return 0xFF;
    }
}

}  // namespace

uint16_t CRC16(uint16_t crc, uint16_t byte) {
    crc ^= static_cast<uint16_t>(byte & 0xFF);
    for (int i = 0; i < 8; ++i) {
        const bool out = crc & 1;
        crc >>= 1;
        if (out) crc ^= 0xA001;
    }
    return crc;
}

uint16_t FrameCRC(const unsigned char* data, int len) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < len; ++i) crc = CRC16(crc, data[i]);
    return crc;
}

int InitInterface(int port) {
    if (CommType == LinkGateway || CommType == LinkOstrabox) return InitTCPConnection();

    // Settings from an edited INI file that lie outside their tables.
    CommPort = ValidCommPort(CommPort);
    Baudrate = ValidBaudIndex(Baudrate);
    Parity = ValidParityIndex(Parity);
    port = ValidCommPort(port);

    const PortSettings need = neededSettings(port);
    if (CommPortOpen) {
        if (!portKnown || openedWith == need) {
            if (portKnown && timeoutSet != RecTimeout) {
                SetComTime(port, RecTimeout / 1000.0);
                timeoutSet = RecTimeout;
            }
            CommPortOpen = 1;
            return 1;
        }
        // Opened with other settings (RS-232 and RS-485 differ): open anew.
        CloseCom(openedWith.port);
        CommPortOpen = 0;
        portKnown = false;
    }

    status = OpenComConfig(port, PortNames[port - 1], need.baud, need.parity, 8, need.stopBits, 512, 512);
    if (status == COM_ERR_INVALID_PORT || status == COM_ERR_NO_PORT || status == COM_ERR_CANNOT_OPEN) {
        Error(0, 0);
        return 0;
    }
    if (status != 0) {
        Error(0, 1);
        return 0;
    }
    SetComTime(port, RecTimeout / 1000.0);
    if (CommType == LinkRS485) SetCTSMode(port, 0);
    openedWith = need;
    portKnown = true;
    timeoutSet = RecTimeout;
    CommPortOpen = 1;
    return 1;
}

void CloseInterface() {
    if (CommType == LinkGateway || CommType == LinkOstrabox) return;
    if (!AutoPortClose) return;
    CommPortOpen = 0;
    portKnown = false;
    CloseCom(CommPort);
}

int WaitUntilSent() { return waitUntilSent(CommPort, SndLen); }

int MakeProtocol(int kind, const DeviceConfig& record, int telegram, int /*showErrors*/, int broadcast) {
    SndLen = 0;
    RecLen = 0;
    if (kind == KindRead) {
        if (telegram < 0 || telegram >= NumReadTelegrams || telegram == ReadUnused10) return 0;
        const int count = ReadCount(telegram);
        // A logger block beyond MaxLogBlock would overrun RecBuffer and LoggerData.
        if (count < 1 || (telegram == ReadLogBlock && count > MaxLogBlock)) return 0;
        const int start = ReadStart(telegram);
        SendBuffer[0] = addressByte(kind, 0);
        SendBuffer[1] = 0x03;
        if (telegram == ReadLogBlock) {
            SendBuffer[2] = static_cast<unsigned char>(start >> 8);
            SendBuffer[3] = static_cast<unsigned char>(start & 0xFF);
            SendBuffer[4] = 0x00;
            SendBuffer[5] = static_cast<unsigned char>(count & 0xFF);
        } else {
            std::memcpy(SendBuffer + 2, Rtel[telegram], 4);
        }
        putCRC(SendBuffer, 6);
        SndLen = 8;
        RecLen = 2 * count + 5;
        return 1;
    }
    if (kind == KindWrite) {
        if (telegram < 0 || telegram >= NumWriteTelegrams) return 0;
        const unsigned char* st = Stel[telegram];
        SendBuffer[0] = addressByte(kind, broadcast);
        SendBuffer[1] = 0x10;
        std::memcpy(SendBuffer + 2, st, 5);
        if (FillWriteData(record, telegram, SendBuffer + 7) != st[4]) return 0;
        const int frameLength = st[5];
        putCRC(SendBuffer, frameLength);
        SndLen = frameLength + 2;
        RecLen = 8;
        return 1;
    }
    return 0;
}

int DataTransmission(int showErrors, int noReply) {
    if (SndLen < 1 || SndLen > LinkBufferSize || RecLen < 0 || RecLen > LinkBufferSize) return 0;
    const bool rts = CommType == LinkRS485 && RTSFlow;
    const float rtsDelay = RTS_Timeout[ValidBaudIndex(Baudrate)];
    const char* out = reinterpret_cast<const char*>(SendBuffer);
    char* in = reinterpret_cast<char*>(RecBuffer);

    for (int attempt = 1;; ++attempt) {
        FlushInQ(CommPort);
        FlushOutQ(CommPort);
        int n = 0;
        // A request that could not be written or did not drain fails like a
        // missing reply.
        const bool sent = ComWrt(CommPort, out, SndLen) == SndLen && WaitUntilSent();
        if (sent) {
            if (rts) {
                Delay(rtsDelay);
                ComSetEscape(CommPort, COM_CLRRTS);
            }
            if (noReply) return 1;
            n = ComRd(CommPort, in, RecLen);
            if (n < 0) n = 0;
            if (rts) ComSetEscape(CommPort, COM_SETRTS);
        }
        if (n != RecLen) {
            if (attempt == 4) {
                if (showErrors) Error(0, n == 0 ? 2 : 4);
                return 0;
            }
            Delay(CommType == LinkRS232 ? 0.6 : 0.05);
            continue;
        }
        if (!replyFits()) {
            if (attempt == 4) {
                if (showErrors) Error(0, 4);
                return 0;
            }
            continue;  // at once
        }
        return 1;
    }
}

int Diagnose(int port, int address) {
    SendBuffer[0] = static_cast<unsigned char>(address);
    SendBuffer[1] = 0x08;
    SendBuffer[2] = 0x00;
    SendBuffer[3] = 0x00;
    SendBuffer[4] = 0xAA;
    SendBuffer[5] = 0x55;
    putCRC(SendBuffer, 6);
    SndLen = 8;
    RecLen = 8;
    const bool rts = CommType == LinkRS485 && RTSFlow;

    // A late reply to the previous probe must not count for this one.
    FlushInQ(port);
    if (ComWrt(port, reinterpret_cast<const char*>(SendBuffer), 8) != 8 || !waitUntilSent(port, 8)) return 0;
    if (rts) {
        Delay(RTS_Timeout[ValidBaudIndex(Baudrate)]);
        ComSetEscape(port, COM_CLRRTS);
    }
    const int n = ComRd(port, reinterpret_cast<char*>(RecBuffer), 8);
    if (rts) ComSetEscape(port, COM_SETRTS);
    return n == 8 && crcMatches(RecBuffer, 8) && std::memcmp(RecBuffer, SendBuffer, 6) == 0;
}

}  // namespace kolv
