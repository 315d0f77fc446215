#pragma once
// The energy meters window (PnlMeters): the device's eight energy meters with
// the unit and decimals of the device's meter resolution, the tariff in use;
// reset and set of chosen meters, tariff switch. Refreshed every 5.0 s.

#include <cstdint>

#include "app/Shell.h"

namespace kolv {

// Control ids of PnlMeters besides the meter rows below.
enum MetersControl : int {
    MTR_RESET = 29,      // reset button, CmMeterReset
    MTR_SET = 30,        // set button, CmMeterSet
    MTR_TARIFF = 31,     // tariff button, CmToggleTariff; dimmed when an input switches the tariff
    MTR_CLOSE = 32,      // close button, CmMeterDone; the active control on opening
    MTR_TARIFF2 = 37,    // LED on while tariff 2 runs
    MTR_TARIFF1 = 38,    // LED on while tariff 1 runs
    MTR_LED = 39,        // on while a refresh reads the device
    MTR_TIMER = 47,      // PollTimer, CmReadMeters
    MTR_NAMES = 59,      // hidden ring: the meter names
};
inline constexpr double MetersRefreshInterval = 5.0;
inline constexpr double MetersResetInterval = 2.0;
inline constexpr double MetersSetInterval = 1.0;

// DevStatus bits: read, the tariff in use; written, the tariff command and
// the tariff it chooses.
inline constexpr uint16_t StatusTariff2 = 0x0004;
inline constexpr uint16_t StatusTariffChoice = 0x0400;
inline constexpr uint16_t StatusTariffCommand = 0x0800;

// One row per meter: value (numeric, display and entry), unit text, reset
// box, set box. Meters 0..3 count active energy, 4..7 reactive energy; the
// even meters are tariff 1, the odd ones tariff 2.
struct MeterRow {
    int value, unit, reset, set;
};
inline constexpr int NumMeters = 8;
extern const MeterRow mdisp[NumMeters];

// Name slots: slot k is shown in both controls of mname[k]; it takes item k
// of ring 59, slots 3 and 4 items 5 and 6 on an extended device showing
// reactive energy as incoming/outgoing.
inline constexpr int NameSlots = 5;
extern const int mname[NameSlots][2];
// The ring item slot k shows.
int MeterNameItem(int slot, int devType, uint8_t dispMode);

// The unit prefix index q (Wh, kWh, MWh, GWh) and decimals d of a meter
// resolution e (one count = 10^e Wh): q = ceil(e / 3) for e > 0, else 0;
// d = |e - 3q|. false for e outside -9..9, which the unit table does not
// cover.
bool MeterUnit(int e, int* q, int* d);
// Largest value a meter field takes as typed input at d decimals.
double MeterMaximum(int d);
// The count sent for a typed value: value x factor, truncated toward zero
// after allowing for binary rounding (1.15 x 100 gives 115), held to
// 0..4294967295.
uint32_t MeterCount(double value, int factor);

// 10^decimals: counts / anzfakt is the shown value.
extern int anzfakt;

// Sets up the loaded panel meterdisp: names, title, the meter resolution
// read from the device (the window closes again when that fails), units,
// ranges; the first refresh follows at once.
void InitMetersDisp();

// Timer callback of PollTimer: reads the meters and the tariff in use.
int CmReadMeters(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Reset button: resets the ticked meters.
int CmMeterReset(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Set button: sets the ticked meters to the typed values.
int CmMeterSet(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Tariff button: switches to the other tariff.
int CmToggleTariff(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Close button: closes the link and returns to the main panel.
int CmMeterDone(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Registers the callbacks PnlMeters binds by name.
void RegisterMetersCallbacks();

}  // namespace kolv
