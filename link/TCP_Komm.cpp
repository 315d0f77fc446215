// STAND-IN for the Modbus/TCP link until the connection handling is built:
// connecting and exchanging always fail (return 0). The frame conversions
// MakeTCPProtocol and DecodeTCPProtocol are the real ones.

#include "link/TCP_Komm.h"

#include <cstring>

#include "link/Kommun.h"

namespace kolv {

int DataAvailable = ReplyPending;

int InitTCPConnection() { return 0; }  // stand-in: no connection

int CloseTCPConnection(int) { return 1; }  // stand-in: nothing is open

int TCPDataTransmission(int, int) {  // stand-in: no connection
    DataAvailable = ReplyPending;
    return 0;
}

void MakeTCPProtocol() {
    if (SndLen < 2 || SndLen + 4 > LinkBufferSize) return;
    unsigned char rtu[LinkBufferSize];
    std::memcpy(rtu, SendBuffer, SndLen);
    std::memset(SendBuffer, 0, 5);
    SendBuffer[5] = static_cast<unsigned char>(SndLen - 2);
    std::memcpy(SendBuffer + 6, rtu, SndLen - 2);
    SndLen += 4;
    RecLen += 4;
}

void DecodeTCPProtocol() {
    if (RecLen <= 6 || RecLen > LinkBufferSize) return;
    std::memmove(RecBuffer, RecBuffer + 6, RecLen - 6);
}

}  // namespace kolv
