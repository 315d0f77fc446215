#pragma once
// The mean-value window: the device's power intervals and, on the extended
// model, their trends and extremes and the nine configurable mean-value slots
// with their trends, maxima and minima, refreshed every 5.0 s; resets of
// chosen extremes; printing. Also the tables the window shares with the main
// panel and the device logger, and CmSelMean, with which the main panel
// chooses the quantity of a slot.
//
// PnlMeanExt (extended model) is fitted under the hidden menu bar; PnlMeanBasic
// (basic model) keeps its own position and shows only the 15 interval values.
// Neither has a panel callback.

#include <cstdint>

namespace kolv {

// pmgr[w][m]: 1 when a device of WiringClass w offers MeanValueCode m (0..64).
inline constexpr int MeanCodeCount = 65;
extern const uint8_t (&pmgr)[3][MeanCodeCount];

// mt1[m]: the name of MeanValueCode m for each WiringClass (empty where the
// wiring has no name for it) and its ScaleGroup. Row 46 carries only the group
// of the per-phase powers (codes 50..64), which have no row of their own.
struct MeanValueName {
    const char* name[3];
    int group;
};
inline constexpr int MeanNameRows = 47;
inline constexpr int MeanPhasePowerRow = 46;
extern const MeanValueName mt1[MeanNameRows];

inline constexpr int MeanSlots = 9;
inline constexpr uint8_t MeanSlotUnused = 255;

// Whether MeanValueCode m exists for WiringClass w. Codes past the table
// (65..254, only from a device or a file) exist nowhere.
bool MeanCodeAvailable(int w, int m);

// Control tables of PnlMeanExt: element i shows element i of the array named.
extern const int pdsp[25];   // PowerInt, five intervals per quantity
extern const int ptrnd[5];   // PowerIntTrnd
extern const int pmm[10];    // PowerIntMinMax: largest, then smallest
extern const int mval[18];   // AvgTrend: means, then trends
extern const int mmm[18];    // AvgMinMax: maxima, then minima
extern const int slotName[9];  // the name of slot k
struct PowerLabel {
    int control;
    int group;  // ScaleGroup of the unit
};
extern const PowerLabel lint[5];  // power quantity q with its unit
extern const int headerCtrl[5][3];  // header r, each in three controls
extern const int pres[10];   // reset boxes of the power quantities: word 1, then word 2
extern const int mres[18];   // reset boxes of the slots: word 1, then word 2
// The 15 value controls of PnlMeanBasic (PowerInt[0..14]).
extern const int adsp[15];

enum MeanExtControl : int {
    MEANX_PRINT = 4,    // hidden while printing
    MEANX_TIME = 60,    // shown only while printing
    MEANX_DATE = 64,
    MEANX_LED = 99,     // on while a refresh reads
    MEANX_TIMER = 162,  // PollTimer, CmReadAverageKolt
};
enum MeanBasicControl : int {
    MEANB_P_CAPTION = 20,
    MEANB_Q_CAPTION = 6,
    MEANB_S_CAPTION = 5,
    MEANB_LED = 12,
    MEANB_TIMER = 29,  // PollTimer, CmReadAverage
};
// Ring 6 of the background panel: headers (items 0..4), power quantities
// (items 5..11), per-phase power names by item value.
inline constexpr int BkgndMeanTexts = 6;
inline constexpr double MeanRefreshInterval = 5.0;
inline constexpr double MeanResetInterval = 2.0;

// Mean_Skal[k] and [9 + k]: ScaleGroup of slot k, set by InitMeanDisp.
extern int Mean_Skal[18];
// OR of the mean-value reset words sent since start-up (cleared at start-up):
// where a smallest value above the largest has been reset, it is a number,
// elsewhere "----".
extern unsigned short ResetMinMaxSave[3];

// What a largest- or smallest-value row shows after CheckMeas:
// - its number, when the smallest value is not above the largest;
// - with the smallest value above the largest (the device has recorded no
//   extreme since its own reset): "----" when CheckMeas did not mark it and
//   this program has not sent the row's reset bit (ResetMinMaxSave), its
//   number when the bit has been sent; a marked frequency row shows "----" in
//   the normal colour, any other marked row keeps its red mark.
enum class MinMaxShow { Number, Dashes, DashesNormal };
MinMaxShow MinMaxRule(bool smallestAboveLargest, bool resetSaved, bool marked, bool frequency);

// Sets up the loaded panel meandisp from Lese and starts its timer.
void InitMeanDisp();
// The text and ScaleGroup InitMeanDisp gives slot code m (not 255) for
// WiringClass w on a record with the given DispMode and Freq bytes; the
// per-phase names come from ring 6 of bkgnd.
struct MeanSlotText {
    char text[64];
    int group;
};
MeanSlotText MeanSlotLabel(int bkgnd, int m, int w, uint8_t dispMode, uint8_t freq);

int CmReadAverage(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmReadAverageKolt(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ResetMeanValues(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmResAllMean(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmPrintMeanValues(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmMeanDone(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// A slot ring of the main panel: the slot's code in Konf.
int CmSelMean(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

void RegisterMeanValCallbacks();

}  // namespace kolv
