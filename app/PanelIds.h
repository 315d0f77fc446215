#pragma once
// Resource ids of the panels and menu bars in "MainPan.uir".

namespace kolv {

enum PanelId : int {
    PnlAbout = 1,
    PnlBackground = 2,
    PnlInterface = 3,
    PnlMacEntry = 4,
    PnlBrightness = 5,
    PnlDispMode = 6,
    PnlError = 7,
    PnlLogInterval = 8,
    PnlVersion = 9,
    PnlHarmonics = 10,
    PnlBusy = 11,
    PnlMeanExt = 12,
    PnlMeanBasic = 13,
    PnlProfile = 14,
    PnlLoggerWarn = 15,
    PnlLogger = 16,
    PnlLoggerOstra = 17,
    PnlMain = 18,
    PnlMeas = 19,
    PnlMeters = 20,
    PnlMinMax = 21,
    PnlPassword = 23,
    PnlLogMinMax = 25,
    PnlSimulation = 26,
    PnlLastLogTime = 27,
    PnlProgress = 28,
    PnlWarning = 29,
};

enum MenuBarId : int { LoggerMenuBar = 1, MainMenuBar = 2 };

// The resource file every panel and menu bar comes from.
inline constexpr const char* UirFile = "MainPan.uir";

}  // namespace kolv
