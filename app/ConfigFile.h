#pragma once
// Configuration files "*.Ko0": two tab-separated text lines (column titles,
// values), every field followed by a tab, CR LF line ends. The number of
// columns gives the variant:
//   25  basic model
//   31  extended model
//   32  extended model with the min/max logger (the Ostrabox link)
// Numbers use '.' whatever the locale; the description is Windows-1252, at
// most 47 bytes, its line feeds stored as the byte 0x01.

#include <string>

namespace kolv {

struct DeviceConfig;

// Texts of the main panel that the title and value lines take.
struct MainPanelTexts {
    std::string date;         // control 108, "dd.mm.yyyy"
    std::string time;         // control 107, "hh:mm:ss"
    std::string uPrim;        // value of control 130
    std::string iPrim;        // value of control 118
    std::string digout1;      // value of control 19
    std::string digout2;      // value of control 104
    std::string limit1Label;  // label of control 23
    std::string limit2Label;  // label of control 45
    std::string pulseLabel;   // label of control 25
    std::string description;  // value of control 113
    std::string address;      // value of control 124
    std::string commByte;     // value of control 120
};
// Those texts as the main panel (MainPanel) shows them now.
MainPanelTexts CurrentMainPanelTexts();
// The text of the main panel's description box (control 91), Windows-1252.
std::string DescriptionBoxText();

// File dialog buttons.
inline constexpr int FileSelectSave = 1;  // VAL_SAVE_BUTTON
inline constexpr int FileSelectLoad = 3;  // VAL_LOAD_BUTTON

inline constexpr int ConfigColumnsBasic = 25;
inline constexpr int ConfigColumnsExt = 31;
inline constexpr int ConfigColumnsExtMinMax = 32;
inline constexpr int ConfigMaxLine = 999;  // characters read per line

// Path of the configuration file last chosen in either dialog (empty at start).
extern char filename[260];

// Loads a configuration file into record (the only caller passes Konf). The
// file is parsed into a copy that replaces record only when the whole file
// was read; then the link type follows column 21 (LinkOstrabox when its bit 6
// is set, else LinkRS232) and "Kolv.ini" is written. 1 when loaded; 0 after
// Error ErrFileOpen (cannot open) or ErrFileFormat (a line missing, a title
// line that is not 25, 31 or 32 columns), with nothing changed.
int OpenConfigFile(const char* path, DeviceConfig& record);

// Columns of the variant written for record on a link.
int ConfigFileColumns(const DeviceConfig& record, int linkType);
// The title and the value line of record, without line ends.
std::string ConfigTitleLine(int columns, const MainPanelTexts& texts);
std::string ConfigValueLine(const DeviceConfig& record, int columns, const MainPanelTexts& texts,
                            const std::string& description);
// Writes record to path (atomically: a failed write leaves the old file). 1
// when written; 0 after Error ErrFileOpen.
int WriteConfigFile(const char* path, const DeviceConfig& record, int linkType, const MainPanelTexts& texts,
                    const std::string& description);

// Menu callbacks: New, Open, Save.
void CmFileNew(int menuBar, int menuItem, void* callbackData, int panel);
void CmFileOpen(int menuBar, int menuItem, void* callbackData, int panel);
void CmSaveToFile(int menuBar, int menuItem, void* callbackData, int panel);

}  // namespace kolv
