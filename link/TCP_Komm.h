#pragma once
// Modbus/TCP half of the device link: the request built by MakeProtocol goes
// out in an MBAP frame on the connection of the selected gateway or module,
// and the reply is judged in the connection's client callback, which leaves
// its verdict in DataAvailable for the waiting sender.
//
// One connection is open at a time (opening one closes the others) and stays
// open between requests. A peer's close frees the slot; the next request
// connects again.

namespace kolv {

// Values of DataAvailable.
enum ReplyState : int {
    ReplyPending = 0,         // no verdict yet (set before each request)
    ReplyOk = 1,              // complete reply of the request's unit id and function code
    ReplyDisconnected = -4,   // the peer closed the connection (or it was closed meanwhile)
    ReplyInvalid = -7,        // read failed, incomplete, or of another unit or function
    ReplyTargetFailed = -11,  // exception 0x0B: the gateway's target device did not respond
};
extern int DataAvailable;  // ReplyState of the reply being awaited

// Connection table: one slot per gateway or module index (shared by both).
inline constexpr int NumTCPSlots = 256;
inline constexpr int AllTCPSlots = 257;  // CloseTCPConnection: every slot
extern unsigned TCP_Handle[NumTCPSlots];
extern int TCP_Connection[NumTCPSlots];  // 1 = the slot's connection is open

// The slot in use: GatewayIndex on LinkGateway, OstraIndex otherwise.
extern int GatewayIndex;
extern int OstraIndex;
// Port of the gateways (setting, default 502); the module listens on 502.
extern int TCPPort;
inline constexpr int DefaultTCPPort = 502;
inline constexpr int OstraboxTCPPort = 502;

// The link connects to the gateway's stored address GatewayIP[GatewayIndex]
// (network/Gateway.h) or to the module's OstraDev[OstraIndex].IP
// (network/Ostrabox.h); an empty address: no target (the connect fails with
// its error panel).

// Results of the device search behind a gateway, filled by the client
// callback when a function-8 probe is answered.
inline constexpr int MaxTCPDevices = 247;
extern unsigned char Search_Result;                   // 1 once a device answered
extern int SearchIndex;                               // next free entry of the gateway's row
extern int DevicesTCP[NumTCPSlots][MaxTCPDevices];    // unit ids per gateway slot, 0 = free

// Wait for one reply, seconds.
inline constexpr double TCPReplyTimeout = 2.0;

// Set once a connect error has been shown, cleared by the next request that
// succeeds (TCPDataTransmission): while it is set, a request without
// messages fails quietly.
extern bool TCPOutageShown;

// Makes sure the selected gateway's or module's connection is open (every
// other slot is closed); 1 when it is, 0 after an error panel ((8,11)
// gateway, (8,2) module, shown whatever the caller's flag). The connect
// blocks (up to 5 s) without processing events.
int InitTCPConnection();
// Closes the connection in a slot; 257 closes all. Only open slots are
// touched. Returns 1. A request waiting on a slot closed meanwhile ends as
// ReplyDisconnected.
int CloseTCPConnection(int slot);
// Turns the RTU request in SendBuffer into the Modbus/TCP frame in place;
// SndLen += 4, RecLen += 4.
void MakeTCPProtocol();
// Removes the 6 header bytes of the reply in RecBuffer (RecLen unchanged).
void DecodeTCPProtocol();
// Drains input left from an earlier reply, then writes SndLen bytes of
// SendBuffer to the selected connection (time-out 2000 ms); the next reply
// that arrives is judged against this request. Returns the bytes written or
// a negative error (nothing is written when the slot is not connected);
// below 1 with showErrors set: Error (8,13).
int SendTCPRequest(int showErrors);
// Writes the request prepared in SendBuffer (Modbus/TCP frame) now, ahead of
// the TCPDataTransmission that will take it up, so that the reply is on its
// way while the caller works; no message. The next TCPDataTransmission of
// exactly this request waits for that reply instead of sending; any other
// request first closes the connection (the dropped request's reply cannot
// pass for its own). 1 when written; 0 when the selected slot is not
// connected or the write failed (nothing stays pending).
int SendTCPRequestAhead();
// True while a request written by SendTCPRequest still awaits its verdict
// (for at most 2.0 s, or RecTimeout when that is longer). Read and Write
// start nothing meanwhile, so a callback running during the wait of the
// search behind a gateway cannot overwrite the probe. A request written ahead
// does not count until its exchange takes it up.
bool TCPReplyAwaited();
// Stops waiting for the reply to the request SendTCPRequest wrote: a reply
// that arrives later is read and dropped, not judged.
void StopTCPWait();
// Ends the request TCPDataTransmission is waiting for (its connect or its
// reply) at once and quietly: it returns 0 without a message; the connection
// stays as it is. For a window that closes while its refresh waits. Nothing
// when no request is under way.
void CancelTCPRequest();
// One request and its reply with up to 3 sends; 1 success, 0 failure.
// Opens the connection first when it is closed; that connect waits in the
// event loop like the reply (timers, clicks and the close button of a
// window go on meanwhile). A failed connect shows (8,11) or (8,2) with
// showErrors set; without it (a window's refresh) only when no connect error
// has been shown since the last request that succeeded: one message per
// outage, then quiet failures until the device answers again.
int TCPDataTransmission(int showErrors, int noReply);
// Client callback of every connection InitTCPConnection makes.
int ClientTCPCB(unsigned handle, int event, int error, void* callbackData);

}  // namespace kolv
