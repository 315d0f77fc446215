#pragma once
// The main configuration panel (PnlMain): ActivateObjects decides what is
// visible, dimmed and offered; ShowAll writes every control from Konf; the
// editors change one field of Konf each. The brightness and version popups
// (Brightness.cpp) open from the main menu.
//
// The computing parts (the recording-time estimate, the fields adapted to a
// new network type) are separate functions so they are testable without a
// panel.

#include <cstdint>
#include <string>

#include "app/DeviceConfig.h"
#include "app/Kolv.h"  // MainPanel, LanguageFile

namespace kolv {

// ---- control tables of PnlMain ------------------------------------------------
extern const int lint_ctrl[5];   // Logger bits 10..14
extern const int mean_ctrl[9];   // mean-value slot rings
extern const int lmean_ctrl[9];  // Mean_Log bits 0..8
extern const int mm_ctrl[9];     // min/max-logger slot rings
extern const int lmm_ctrl[9];    // min/max-logger slot in use
// Items of hidden ring 102 (mean values) and 101 (min/max logger) offered, by WiringClass.
extern const uint8_t (&MeanItemAvail)[3][54];
extern const uint8_t (&MinMaxItemAvail)[3][43];

inline constexpr int MainRingNetworkTypes = 5;
inline constexpr int MainRingSyncModes = 96;
inline constexpr int MainRingLoggerModes = 98;
inline constexpr int MainRingTariffs = 99;
inline constexpr int MainRingMinMax = 101;
inline constexpr int MainRingMeans = 102;
inline constexpr int MainRecordingTime = 154;
inline constexpr int MainTitleText = 113;

// Redraw what the panel offers, then every value, from Konf.
void ActivateObjects();
void ShowAll();
// After ShowAll: true when the fields the user reads and edits show what Konf
// holds (network type, transformers, address and serial settings, the
// outputs' functions and measurands, the sync interval). A value a control
// cannot show (outside its range or not among its ring's items, as in a
// hand-edited file) makes it false.
bool PanelShowsRecord();

// The recording-time text for a logger of record size S and N channels at an
// interval of T minutes in logger mode 1 or 2; "- - -" when no estimate can
// be made. Single precision, as the estimate has always been shown.
std::string RecordingTimeText(int ethernetLink, int loggerMode, int recordSize, int channels, int interval);

// The limit codes of both outputs checked against the wiring of Konf (after
// a network-type or model change): a quantity the wiring does not have is
// replaced by its counterpart, or switched off.
void AdaptDigoutsToModel();
// The dependent fields after a network-type change: output codes, mean
// slots (extended model) and display masks.
void AdaptToNetworkType();

// Editors of PnlMain (EVENT_COMMIT).
int CmSelSystem(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmCosPhiCorr(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelQMode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmUrPrim(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmUrSec(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmIrPrim(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmIrSec(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmReadDescr(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelDevBaudrate(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelDevParity(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelDeviceAddr(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelFreq(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmLockFreq(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// ---- brightness and version popups (Brightness.cpp) ------------------------------
extern int handle;  // the brightness popup while it is open, else 0
void CmDisplay(int menuBar, int menuItem, void* callbackData, int panel);
void CmGetVersionInfo(int menuBar, int menuItem, void* callbackData, int panel);
int CmSelBright(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmDisplayDone(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Registers every callback of this panel, the outputs and the two popups by name.
void RegisterMainPanelCallbacks();

}  // namespace kolv
