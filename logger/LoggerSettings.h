#pragma once
// The logger settings of the main configuration panel: the logger mode,
// the logged power intervals and mean values, the min/max-logger slots and
// the logger reset. Each change goes into Konf and redraws the panel.

namespace kolv {

// Control callbacks of PnlMain (EVENT_COMMIT).
int CmSelLoggerMode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelLoggerMeas(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelMeanLogMeas(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelMM(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ResetLoggerKonf(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

void RegisterLoggerSettingsCallbacks();

}  // namespace kolv
