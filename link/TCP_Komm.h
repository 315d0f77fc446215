#pragma once
// Modbus/TCP half of the device link: the request built by MakeProtocol goes
// out in an MBAP frame on the connection of the selected gateway or module.

namespace kolv {

// Values of DataAvailable.
enum ReplyState : int {
    ReplyPending = 0,
    ReplyOk = 1,
    ReplyDisconnected = -4,
    ReplyInvalid = -7,
    ReplyTargetFailed = -11,
};
extern int DataAvailable;  // ReplyState of the reply being awaited

// Makes sure the selected gateway's or module's connection is open; 1 when it
// is, 0 after an error panel.
int InitTCPConnection();
// Closes the connection in a slot; 257 closes all. Returns 1.
int CloseTCPConnection(int slot);
// Turns the RTU request in SendBuffer into the Modbus/TCP frame in place;
// SndLen += 4, RecLen += 4.
void MakeTCPProtocol();
// Removes the 6 header bytes of the reply in RecBuffer (RecLen unchanged).
void DecodeTCPProtocol();
// One request and its reply with re-sends; 1 success, 0 failure.
int TCPDataTransmission(int showErrors, int noReply);

}  // namespace kolv
