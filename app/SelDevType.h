#pragma once
// The main-panel boxes that say what kind of device the configuration is for:
// rated current 1 A / 5 A, basic or extended model, Ethernet module fitted,
// bus interface module fitted. Each adapts Konf, stores the settings file and
// redraws the main panel.

namespace kolv {

// Main-panel boxes.
enum : int {
    MainRated1A = 12,
    MainRated5A = 3,
    MainExtendedModel = 150,
    MainEthernetModule = 151,
    MainBusModule = 152,
};

// Control callbacks (EVENT_COMMIT); return 0.
int CmSelI(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelDeviceType(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelModuleType(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The record after a switch of model (0 basic, 1 extended); the digital
// outputs are left to the main panel's revalidation.
void ChangeDeviceType(int devType);
// The record after the bus interface module was fitted (1) or removed (0).
void ChangeBusModule(int module);

void RegisterSelDevTypeCallbacks();

}  // namespace kolv
