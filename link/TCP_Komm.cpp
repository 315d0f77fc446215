// Modbus/TCP link: the connection table, the MBAP frame, one exchange with
// its re-sends, and the client callback that collects and judges a reply.

#include "link/TCP_Komm.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "link/Kommun.h"
#include "link/Messages.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "runtime/clock.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/userint.h"
#include "runtime/tcp/tcp.h"

namespace kolv {

int DataAvailable = ReplyPending;

unsigned TCP_Handle[NumTCPSlots];
int TCP_Connection[NumTCPSlots];

int GatewayIndex = 0;
int OstraIndex = 0;
int TCPPort = DefaultTCPPort;

unsigned char Search_Result = 0;
int SearchIndex = 0;
int DevicesTCP[NumTCPSlots][MaxTCPDevices];

namespace {

constexpr unsigned ConnectTimeoutMs = 5000;
constexpr unsigned WriteTimeoutMs = 2000;
constexpr int MbapHeader = 6;
constexpr int ExceptionLength = 9;  // MBAP header, unit id, function | 0x80, exception code
constexpr int MaxAdu = 260;         // longest Modbus/TCP frame
constexpr int MaxSends = 3;

// Messages of the link (heading, text).
struct Msg {
    int heading, text;
};
constexpr Msg ErrGatewayConnect{8, 11};
constexpr Msg ErrModuleConnect{8, 2};
constexpr Msg ErrTcpWrite{8, 13};
constexpr Msg ErrTcpReply{8, 14};
constexpr Msg ErrGatewayTimeout{9, 16};
constexpr Msg ErrTargetFailed{10, 2};

void show(Msg m) { Error(m.heading, m.text); }

bool gatewayLink() { return CommType == LinkGateway; }

// The slot of the selected gateway or module, -1 when the index lies outside the table.
int selectedSlot() {
    const int slot = gatewayLink() ? GatewayIndex : OstraIndex;
    return (slot >= 0 && slot < NumTCPSlots) ? slot : -1;
}

// The open slot whose connection has this handle, or -1.
int slotOf(unsigned handle) {
    for (int s = 0; s < NumTCPSlots; ++s)
        if (TCP_Connection[s] == 1 && TCP_Handle[s] == handle) return s;
    return -1;
}

// The reply being collected: armed by SendTCPRequest for the slot it wrote
// to, disarmed once judged or when the sender stops waiting. Bytes arriving
// while nothing is armed are read and dropped.
struct Collector {
    bool armed = false;
    int slot = -1;
    int have = 0;         // reply bytes in RecBuffer so far
    double sentAt = 0.0;  // Timer() when the request went out
};
Collector collector;

void disarm() { collector = Collector{}; }

// A request written ahead of the exchange that takes it up (SendTCPRequestAhead):
// its frame as sent, so that only the same request can take it up.
struct Ahead {
    bool valid = false;
    int slot = -1;
    int sndLen = 0, recLen = 0;
    double sentAt = 0.0;
    unsigned char frame[LinkBufferSize];
};
Ahead ahead;

// Reads and drops whatever is there now, at most DrainBytes or DrainSeconds
// at a time: a peer that sends without end cannot hold the program here (the
// rest comes with the next data-ready event). False when the peer has closed
// the connection (or it broke).
constexpr int DrainBytes = 64 * 1024;
constexpr double DrainSeconds = 0.02;

bool drainInput(unsigned handle) {
    unsigned char scratch[LinkBufferSize];
    const double start = Timer();
    for (int dropped = 0; dropped < DrainBytes && Timer() - start < DrainSeconds;) {
        const int n = ClientTCPRead(handle, scratch, sizeof scratch, 0);
        if (n <= 0) return n == TCP_ERR_TIMEOUT;
        dropped += n;
    }
    return true;
}

// Length of the frame being collected: the MBAP header's when it is
// plausible, else the length the request expects.
int frameLength() {
    if (collector.have < MbapHeader) return MbapHeader;
    const int length = (RecBuffer[4] << 8) | RecBuffer[5];
    if (length >= 2 && MbapHeader + length <= MaxAdu) return MbapHeader + length;
    return std::clamp(RecLen, MbapHeader + 1, MaxAdu);
}

// The verdict on a complete frame of n bytes in RecBuffer, for slot s.
void judge(int n, int s) {
    const unsigned char function = SendBuffer[7];
    if (n == RecLen && RecBuffer[6] == SendBuffer[6] && RecBuffer[7] == function) {
        DataAvailable = ReplyOk;
        if (function == 0x08) {  // a device probe of the search behind a gateway
            Search_Result = 1;
            if (SearchIndex >= 0 && SearchIndex < MaxTCPDevices) DevicesTCP[s][SearchIndex++] = SendBuffer[6];
        }
        return;
    }
    if (n == ExceptionLength && RecBuffer[7] == static_cast<unsigned char>(function + 0x80)) {
        // 0x0B: the gateway's target did not answer. Any other code leaves
        // the verdict open, so the sender runs into its time-out.
        if (RecBuffer[8] == 0x0B) DataAvailable = ReplyTargetFailed;
        return;
    }
    DataAvailable = ReplyInvalid;
}

void receive(unsigned handle, int s) {
    if (!collector.armed || collector.slot != s) {
        drainInput(handle);
        return;
    }
    const unsigned firstTimeout = static_cast<unsigned>(std::clamp(RecTimeout, 0, 60000));
    for (bool first = true;; first = false) {
        const int want = frameLength() - collector.have;
        if (want <= 0) break;
        const int n = ClientTCPRead(handle, RecBuffer + collector.have, want, first ? firstTimeout : 0);
        if (n <= 0) {
            if (first) {  // a failed read
                DataAvailable = ReplyInvalid;
                disarm();
            }
            return;  // the rest comes with a later event
        }
        collector.have += n;
    }
    const int n = collector.have;
    disarm();
    judge(n, s);
}

}  // namespace

bool TCPReplyAwaited() {
    if (!collector.armed || ahead.valid) return false;
    const double wait = std::max(TCPReplyTimeout, RecTimeout / 1000.0);
    return Timer() - collector.sentAt < wait;
}

bool TCPOutageShown = false;

namespace {

// Set by CancelTCPRequest, cleared when a request starts.
bool cancelRequested = false;

void showConnectError() {
    show(gatewayLink() ? ErrGatewayConnect : ErrModuleConnect);
    TCPOutageShown = true;
}

// Makes sure the selected slot's connection is open, every other slot
// closed; no message. inLoop: the connect waits in the event loop (a
// request's connect), so anything may happen meanwhile; a connection made
// for a selection changed meanwhile is dropped. 1 when open, 0 when not.
int openSelected(bool inLoop) {
    const int slot = selectedSlot();
    const bool selectedOpen = slot >= 0 && TCP_Connection[slot] == 1;
    // Usually no other slot is open: counted first (a loop without exits the
    // compiler vectorises), closed only when there is one.
    int open = 0;
    for (int s = 0; s < NumTCPSlots; ++s) open += TCP_Connection[s] == 1;
    if (open > (selectedOpen ? 1 : 0))
        for (int s = 0; s < NumTCPSlots; ++s)
            if (s != slot && TCP_Connection[s] == 1) CloseTCPConnection(s);
    if (selectedOpen) return 1;
    if (slot < 0) return 0;

    const bool gateway = gatewayLink();
    const std::string host = gateway ? std::string(GatewayIP[slot], strnlen(GatewayIP[slot], sizeof GatewayIP[slot]))
                                     : std::string(OstraDev[slot].IP, strnlen(OstraDev[slot].IP, sizeof OstraDev[slot].IP));
    const int port = gateway ? TCPPort : OstraboxTCPPort;
    if (host.empty() || port < 1 || port > 65535) return 0;
    unsigned handle = 0;
    const int result = inLoop ? rt::connectTCPInLoop(&handle, static_cast<unsigned>(port), host.c_str(), ClientTCPCB,
                                                     nullptr, ConnectTimeoutMs, [] { return cancelRequested; })
                              : ConnectToTCPServer(&handle, static_cast<unsigned>(port), host.c_str(), ClientTCPCB,
                                                   nullptr, ConnectTimeoutMs);
    if (result < 0) return 0;
    if (selectedSlot() != slot || gatewayLink() != gateway || TCP_Connection[slot] == 1) {
        // Another link chosen, or the slot connected, while this one waited.
        DisconnectFromTCPServer(handle);
        return TCP_Connection[slot] == 1 && selectedSlot() == slot ? 1 : 0;
    }
    TCP_Handle[slot] = handle;
    TCP_Connection[slot] = 1;
    SetTCPDisconnectMode(handle, TCP_DISCONNECT_AUTO);
    return 1;
}

// The connect of one request: a failure is shown when the caller asks for
// messages, and otherwise only as the first of an outage.
int connectForRequest(int showErrors) {
    const int slotBefore = selectedSlot();
    const int typeBefore = CommType;
    if (openSelected(true)) return cancelRequested ? 0 : 1;
    if (cancelRequested || rt::quitRequested()) return 0;  // the window or the program ended meanwhile
    const bool sameLink = selectedSlot() == slotBefore && CommType == typeBefore;
    if (sameLink && (showErrors || !TCPOutageShown)) showConnectError();
    return 0;
}

}  // namespace

int InitTCPConnection() {
    if (openSelected(false)) return 1;
    showConnectError();
    return 0;
}

int CloseTCPConnection(int slot) {
    const int first = slot == AllTCPSlots ? 0 : slot;
    const int last = slot == AllTCPSlots ? NumTCPSlots - 1 : slot;
    if (first < 0 || last >= NumTCPSlots) return 1;
    for (int s = first; s <= last; ++s) {
        if (ahead.valid && ahead.slot == s) ahead.valid = false;
        if (TCP_Connection[s] != 1) continue;
        DisconnectFromTCPServer(TCP_Handle[s]);
        TCP_Connection[s] = 0;
        if (collector.armed && collector.slot == s) {
            // closed under a waiting request (a ring changed during the wait)
            disarm();
            DataAvailable = ReplyDisconnected;
        }
    }
    return 1;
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

namespace {

// Drops a request written ahead that nobody took up: its connection is
// closed, so its reply (whenever it comes) cannot pass for another request's
// (every frame carries transaction 0).
void dropAhead() {
    if (!ahead.valid) return;
    const int slot = ahead.slot;
    ahead.valid = false;
    CloseTCPConnection(slot);
}

// Takes up the request written ahead when it is exactly the one in
// SendBuffer, on the selected slot's connection, and its reply is still
// awaited or already judged; the time it was sent into *sentAt. Any other
// request drops it.
bool takeAhead(double* sentAt) {
    if (!ahead.valid) return false;
    const int slot = selectedSlot();
    const bool same = slot == ahead.slot && TCP_Connection[slot] == 1 && SndLen == ahead.sndLen &&
                      RecLen == ahead.recLen && std::memcmp(SendBuffer, ahead.frame, SndLen) == 0;
    const bool live = (collector.armed && collector.slot == slot) || DataAvailable != ReplyPending;
    if (!same || !live) {
        dropAhead();
        return false;
    }
    ahead.valid = false;
    *sentAt = ahead.sentAt;
    return true;
}

// SendTCPRequest; drained: the caller has just dropped the connection's
// stale input itself.
int sendRequest(int showErrors, bool drained) {
    dropAhead();
    const int slot = selectedSlot();
    int n = TCP_ERR_INVALID_HANDLE;
    disarm();
    if (SndLen < MbapHeader + 2 || SndLen > LinkBufferSize) {
        n = TCP_ERR_BAD_ARGUMENT;
    } else if (slot >= 0 && TCP_Connection[slot] == 1) {
        if (!drained) drainInput(TCP_Handle[slot]);
        collector.armed = true;
        collector.slot = slot;
        collector.sentAt = Timer();
        n = ClientTCPWrite(TCP_Handle[slot], SendBuffer, static_cast<std::size_t>(SndLen), WriteTimeoutMs);
        if (n < 1) disarm();
    }
    if (n < 1 && showErrors) show(ErrTcpWrite);
    return n;
}

}  // namespace

int SendTCPRequest(int showErrors) { return sendRequest(showErrors, false); }

int SendTCPRequestAhead() {
    if (SndLen < MbapHeader + 2 || SndLen > LinkBufferSize || RecLen < 0 || RecLen > LinkBufferSize) return 0;
    const int slot = selectedSlot();
    if (slot < 0 || TCP_Connection[slot] != 1) return 0;
    if (!drainInput(TCP_Handle[slot])) {  // closed by the peer: the exchange connects anew
        CloseTCPConnection(slot);
        return 0;
    }
    DataAvailable = ReplyPending;
    const int n = sendRequest(0, true);
    if (n != SndLen) {
        // Part of a frame on the wire: the exchange starts on a new connection.
        if (n >= 1) CloseTCPConnection(slot);
        disarm();
        return 0;
    }
    ahead.valid = true;
    ahead.slot = slot;
    ahead.sndLen = SndLen;
    ahead.recLen = RecLen;
    ahead.sentAt = collector.sentAt;
    std::memcpy(ahead.frame, SendBuffer, static_cast<std::size_t>(SndLen));
    return 1;
}

void StopTCPWait() { disarm(); }

void CancelTCPRequest() { cancelRequested = true; }

int TCPDataTransmission(int showErrors, int noReply) {
    if (SndLen < MbapHeader + 2 || SndLen > LinkBufferSize || RecLen < 0 || RecLen > LinkBufferSize) return 0;
    cancelRequested = false;
    double sentAhead = 0.0;
    bool sent = takeAhead(&sentAhead);  // the first send done already
    for (int invalid = 0;;) {
        double start = sentAhead;
        if (!sent) {
            if (!connectForRequest(showErrors)) return 0;  // nothing is written
            // Stale input (the rest of an earlier reply) must not pass for this
            // request's reply; a close the loop has not delivered yet shows here
            // too: connect anew before sending (a new connection holds nothing).
            const int slot = selectedSlot();
            if (!drainInput(TCP_Handle[slot])) {
                CloseTCPConnection(slot);
                if (!connectForRequest(showErrors)) return 0;
            }

            DataAvailable = ReplyPending;
            const int n = sendRequest(showErrors, true);
            start = Timer();
            if (n != SndLen) {
                if (n >= 1 && showErrors) show(ErrTcpWrite);  // short write (none: shown by SendTCPRequest)
                CloseTCPConnection(AllTCPSlots);
                return 0;
            }
        }
        sent = false;
        if (noReply) {
            disarm();
            TCPOutageShown = false;
            return 1;
        }

        // The loop sleeps until the reply's callback has run or the time is up.
        ProcessSystemEventsUntil(TCPReplyTimeout - (Timer() - start),
                                 [] { return DataAvailable != ReplyPending || cancelRequested; });
        disarm();
        if (cancelRequested) return 0;  // a late reply is dropped before the next send

        switch (DataAvailable) {
            case ReplyPending:  // time-out, or an exception other than 0x0B
                if (showErrors) show(gatewayLink() ? ErrGatewayTimeout : ErrTcpReply);
                CloseTCPConnection(AllTCPSlots);
                return 0;
            case ReplyOk:
                TCPOutageShown = false;
                return 1;
            case ReplyDisconnected:
                return 0;
            case ReplyTargetFailed:
                if (showErrors) show(ErrTargetFailed);
                return 0;
            default:  // ReplyInvalid
                if (++invalid == MaxSends) {
                    if (showErrors) show(ErrTcpReply);
                    CloseTCPConnection(AllTCPSlots);
                    return 0;
                }
                break;  // send the same request again
        }
    }
}

int ClientTCPCB(unsigned handle, int event, int /*error*/, void* /*callbackData*/) {
    const int s = slotOf(handle);
    if (s < 0) {
        // Not a connection of the table (any more): let it go.
        DisconnectFromTCPServer(handle);
        return 0;
    }
    switch (event) {
        case TCP_DISCONNECT:
            TCP_Connection[s] = 0;
            if (ahead.slot == s) ahead.valid = false;
            DataAvailable = ReplyDisconnected;
            if (collector.slot == s) disarm();
            DisconnectFromTCPServer(handle);  // frees the handle whatever the mode
            break;
        case TCP_DATAREADY:
            receive(handle, s);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace kolv
