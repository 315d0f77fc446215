#pragma once
// The main menu's window commands: each brings the device link up, reads the
// device configuration and only then replaces the main panel by its window.
//
// Every path that ends without a window after InitInterface succeeded closes
// the interface again. A window whose code is not in this build refuses with
// a message (after the configuration read, so the model checks still apply)
// and leaves the main panel as it was.

namespace kolv {

// Main menu items.
enum : int {
    MenuLoggerWithDevice = 24,
    MenuLoggerFileOnly = 25,  // logger without a device: only files
    MenuHarmonicsU = 27,
    MenuHarmonicsI = 29,
};

// Messages (heading, text).
struct WindowMessage {
    int heading, text;
};
inline constexpr WindowMessage ErrHarmonicsBasic{7, 10};  // harmonics need the extended model
inline constexpr WindowMessage WarnLoggerOffline{3, 3};   // go on without the device?

// Bit mask of the device logger's active channels in Lese.Logger().
inline constexpr unsigned LoggerActiveMask = 0x7C00;

// What opens a window once its panel is up: its initialiser, called with the
// menu item that chose the command (only the harmonics window uses it). A
// null initialiser marks a window not in this build: its command refuses.
struct WindowOpener {
    int panelId;
    const char* name;  // for the refusal message
    void (*init)(int menuItem);
};
// The windows by panel id (min/max, mean values, meters, harmonics, the
// loggers, the measurements).
extern WindowOpener WindowOpeners[];
extern const int NumWindowOpeners;
// The entry of panelId, or nullptr.
WindowOpener* FindWindowOpener(int panelId);

// The mean-value window of a device model (Lese DevType): the extended
// window (12) unless the model is basic (0, panel 13).
int MeanValuePanel(int devType);

// Menu callbacks (menu bar, menu item, callback data, panel).
void CmMeasDisplay(int menuBar, int menuItem, void* callbackData, int panel);
void CmMinMaxDisplay(int menuBar, int menuItem, void* callbackData, int panel);
void CmMeanValueDisplay(int menuBar, int menuItem, void* callbackData, int panel);
void CmMetersDisplay(int menuBar, int menuItem, void* callbackData, int panel);
void CmHarmonicsDisp(int menuBar, int menuItem, void* callbackData, int panel);
void CmLoggerAcquisition(int menuBar, int menuItem, void* callbackData, int panel);

// Registers the window commands and the help command with the resource's
// callback names.
void RegisterWindowCmdCallbacks();

}  // namespace kolv
