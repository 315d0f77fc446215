// The search for the unit addresses that answer behind the selected gateway,
// and the user's choice of them.

#include <cstring>

#include "app/MainPanel.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/SelComm.h"
#include "runtime/clock.h"
#include "runtime/rs232/rs232.h"
#include "runtime/tcp/tcp.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {

// Probes unit addresses one at a time over the selected gateway's connection, pumping
// user-interface events while each reply is awaited. The search flag therefore covers the whole
// run, and other page code reads it through the getter. Search and tick list share one row of
// DevicesTCP: the search clears it first, and adopting the ticks overwrites it.
bool searchRunning = false;
constexpr int ErrGatewayTimeout[2] = {9, 16};

}  // namespace

bool GatewaySearchRunning() { return searchRunning; }

// ---- the devices behind a gateway ----------------------------------------------

int TCPDiagnose(int address) {
    // The sixth byte, 6, counts what follows it: unit, function 8, two subfunction bytes and two
    // data bytes. An echo has the same 12 bytes, hence RecLen.
    const unsigned char probe[12] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x06, static_cast<unsigned char>(address),
                                     0x08, 0x00, 0x00, 0xAA, 0x55};
    std::memcpy(SendBuffer, probe, sizeof probe);
    SndLen = 12;
    RecLen = 12;
    return SendTCPRequest(0);
}

void SearchGatewayDevices() {
    // Events handled during the wait could start a second search, which would reset SearchIndex
    // and the row.
    if (searchRunning) return;
    searchRunning = true;
    if (CommPortOpen) {
        CommPortOpen = 0;
        CloseCom(CommPort);
    }
    if (InitTCPConnection() && GatewayIndex >= 0 && GatewayIndex < NumTCPSlots) {
        SetCtrlAttribute(handle, GwSearchAddr, ATTR_VISIBLE, 1);
        SetTCPDisconnectMode(TCP_Handle[GatewayIndex], TCP_DISCONNECT_AUTO);
        SetWaitCursor(1);
        std::memset(DevicesTCP[GatewayIndex], 0, sizeof DevicesTCP[GatewayIndex]);
        SearchIndex = 0;
        const double wait = RecTimeout / 1000.0;
        for (int a = 1; a <= Last_Device; ++a) {
            // Must precede the send, or a fast reply's state would be overwritten and the wait
            // would run out.
            DataAvailable = ReplyPending;
            SetCtrlVal(handle, GwSearchAddr, a);
            if (SearchIndex < MaxTCPDevices) {
                TCPDiagnose(a);
                const double start = Timer();
                while (DataAvailable == ReplyPending && Timer() - start < wait) ProcessSystemEvents();
            }
            // One silent address ends the search: silence at 7 leaves 8 onwards unprobed.
            if (DataAvailable == ReplyPending) {
                StopTCPWait();
                Error(ErrGatewayTimeout[0], ErrGatewayTimeout[1]);
                break;
            }
        }
        // A late echo must not be credited once the search is over.
        StopTCPWait();
        SetCtrlAttribute(handle, GwSearchAddr, ATTR_VISIBLE, 0);
        SetWaitCursor(0);
    }
    DisplayDevSelect();
    searchRunning = false;
}

int AdoptDevSelect() {
    if (GatewayIndex < 0 || GatewayIndex >= NumTCPSlots) return 0;
    int list[MaxBusDevices];
    const int ticked = CollectDevTicks(list);
    for (int i = 0; i < MaxTCPDevices; ++i) DevicesTCP[GatewayIndex][i] = i < MaxBusDevices ? list[i] : 0;
    // With nothing ticked the row is still replaced, but TCPDevAddr keeps its previous address.
    if (ticked > 0) TCPDevAddr = list[0];
    return ticked > 0 ? list[0] : 0;
}

}  // namespace kolv
