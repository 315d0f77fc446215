#pragma once
// Configuration transfer between the program and the device: read the
// device's configuration into Lese, send Konf to the device with its checks,
// receive the device's configuration into Konf, restart the measuring
// interval.

#include "link/Messages.h"

namespace kolv {

struct DeviceConfig;

// Messages (heading, text).
struct TransferMessage {
    int heading, text;
};
inline constexpr TransferMessage WarnSendConfig{0, 0};
inline constexpr TransferMessage ErrRated5A{4, 8};
inline constexpr TransferMessage ErrRated1A{4, 7};
inline constexpr TransferMessage ErrDeviceType{7, 8};
inline constexpr TransferMessage WarnRefreshFirmware{4, 4};
inline constexpr TransferMessage WarnCosPhiFirmware{5, 5};
inline constexpr TransferMessage WarnUnbIFirmware{6, 6};
inline constexpr TransferMessage WarnMinMaxLogger{7, 7};

// The answers of the logger warning (LoggerWarnChoice) come with the message panels.
// Progress panel operations of TransferWindow.
enum TransferOperation : int { TransferOpen = 0, TransferClose = 1, TransferProgress = 2 };

// Reads the device's identification and configuration block into Lese over
// the open interface, with the progress panel. 1 when read, 0 after a failed
// read (the link has shown its error).
int LeseKonfiguration();

// Menu callbacks: Send, Receive.
void CmSendConfig(int menuBar, int menuItem, void* callbackData, int panel);
void CmRecFromDev(int menuBar, int menuItem, void* callbackData, int panel);
// Control callback: restarts the device's measuring interval on commit; returns 0.
int CmRestartInterval(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The basic model's view of a record: bit 7 of Freq and DispMode cleared,
// no mean-value slots, network types 19 and 20 as 3 and 4.
void NormaliseBasicModel(DeviceConfig& record);

}  // namespace kolv
