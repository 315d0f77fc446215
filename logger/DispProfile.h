#pragma once
// The load-profile window (panel 14): one day of the device logger's records
// drawn as curves over the time of day, one curve per ticked channel, stepped
// day by day back from the newest day, with zoom, a cursor read-out and
// printing. The state is shared with the module logger's profile.

#include <cstdint>
#include <vector>

namespace kolv {

inline constexpr int ProfRows = 23;        // channel rows of the panel
inline constexpr double ProfEmpty = 9e30;  // a sample without a record

enum ProfileCtrl : int {
    ProfZoom = 2,
    ProfRestore = 3,
    ProfPrev = 4,
    ProfNext = 5,
    ProfGraph = 6,
    ProfPrint = 7,
    ProfClose = 8,
    ProfStyleAll = 9,
    ProfStyleFirst = 11,
    ProfCursorTime = 15,
    ProfCursorY = 58,
    ProfCursorX = 59,
    ProfDate = 60,
};
extern const int MG_ctrl[ProfRows];    // channel check boxes, row 0 first
extern const int MVAL_ctrl[ProfRows];  // value read-outs

// Sized to profpoints samples when the window is set up.
extern std::vector<double> profx;
extern std::vector<double> profy[ProfRows];
extern int32_t sel_ix[ProfRows];
extern int32_t line_color[ProfRows];
extern int32_t Disp_Style;  // 1 all ticked channels, 0 the first one as bars
extern int32_t day_nr, lastday_nr, lastday_offs;
extern double gxmin, gxmax, gymin, gymax;
extern int32_t plothandle;

// Shared by both profiles: the arrays sized to profpoints; the graph's
// ranges, hour labels, curve colours and level cursors at set-up; a channel
// row shown with its name and unit, or hidden; the ticked channels into
// sel_ix (returns the first, -1 none); the y axis from gymin and gymax (the
// zero line kept, the top rounded up); the runs of non-empty samples drawn.
void SizeProfileArrays();
void SetUpProfileGraph();
void PlaceLevelCursors();
void ShowChannelRow(int row, const char* name, const char* unit);
void HideChannelRow(int row);
int TickedChannels(int channels);
void SetProfileYAxis();
void PlotProfile(int channels, int first, bool (*empty)(double));

// False (and a message) when the logger's interval gives fewer than two
// samples per day: such data cannot be drawn over a day.
bool ProfileIntervalDrawable();
void InitProfileDisplay();
void DisplayProfile();

int PrevProfile(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int NextProfile(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmPrintLog(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmCloseDisplay(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelDispStyle(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ZoomIn(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RestoreGraph(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ShowMeasurements(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int SelMGDisplay(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

void RegisterProfileCallbacks();

}  // namespace kolv
