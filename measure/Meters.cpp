// The energy meters window.

#include "measure/Meters.h"

#include <cmath>
#include <cstdlib>

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "measure/MeasDisp.h"
#include "measure/WindowCommon.h"
#include "runtime/files/fmt.h"
#include "runtime/ui/userint.h"

namespace kolv {

int anzfakt = 1;

const MeterRow mdisp[NumMeters] = {
    // value, unit, reset box, set box
    {3, 53, 21, 12},   // 0 active incoming, tariff 1
    {7, 35, 25, 16},   // 1 active incoming, tariff 2
    {4, 51, 22, 13},   // 2 active outgoing, tariff 1
    {8, 36, 26, 17},   // 3 active outgoing, tariff 2
    {5, 50, 23, 14},   // 4 reactive inductive, tariff 1
    {9, 41, 27, 18},   // 5 reactive inductive, tariff 2
    {6, 49, 24, 15},   // 6 reactive capacitive, tariff 1
    {10, 43, 28, 19},  // 7 reactive capacitive, tariff 2
};

const int mname[NameSlots][2] = {{55, 44}, {58, 48}, {56, 45}, {54, 42}, {52, 40}};

namespace {

const char* const UnitWh[4] = {"Wh", "kWh", "MWh", "GWh"};
const char* const UnitVarh[4] = {"varh", "kvarh", "Mvarh", "Gvarh"};

// The meter resolution is not a meter's: the corrupted-reply message.
inline constexpr int ErrBadReplyHeading = 1, ErrBadReplyText = 4;

void TimerOn(int panel, double interval) {
    SetCtrlAttribute(panel, MTR_TIMER, ATTR_ENABLED, 1);
    SetCtrlAttribute(panel, MTR_TIMER, ATTR_INTERVAL, interval);
}

int Ticked(int panel, int box) {
    int value = 0;
    GetCtrlVal(panel, box, &value);
    return value;
}

// The window cannot open: the link closes, the main panel comes back.
void GiveUp(int panel) {
    DiscardPanel(panel);
    CloseInterface();
    ShowMainPanel(0);
}

}  // namespace

int MeterNameItem(int slot, int devType, uint8_t dispMode) {
    if ((slot == 3 || slot == 4) && devType == 1 && (dispMode & 0x80)) return slot + 2;
    return slot;
}

bool MeterUnit(int e, int* q, int* d) {
    if (e < -9 || e > 9) return false;
    const int prefix = e > 0 ? (e + 2) / 3 : 0;
    *q = prefix;
    *d = std::abs(e - 3 * prefix);
    return true;
}

double MeterMaximum(int d) { return 99999999.0 / std::pow(10.0, d); }

uint32_t MeterCount(double value, int factor) {
    const double x = value * factor;
    if (!(x > 0.0)) return 0;  // also NaN
    if (x >= 4294967295.0) return 4294967295u;
    // A typed 1.15 at two decimals is 114.99999999999999 in binary: allow a
    // few units in the last place before truncating toward zero.
    return static_cast<uint32_t>(std::floor(x * (1.0 + 1e-12)));
}

void InitMetersDisp() {
    const int panel = meterdisp;

    // 1. The names of the meters from ring 59.
    for (int k = 0; k < NameSlots; ++k) {
        char name[256] = "";
        GetLabelFromIndex(panel, MTR_NAMES, MeterNameItem(k, Lese.DevType(), Lese.DispMode()), name);
        SetCtrlVal(panel, mname[k][0], name);
        SetCtrlVal(panel, mname[k][1], name);
    }

    // 2. The device's address in the title on a bus or behind a gateway.
    TitleWithDeviceAddress(panel);

    // 3. The meter resolution; without it the window does not open. A
    // resolution the unit table does not cover is a corrupted reply.
    status = Read(Lese, ReadMeterScale, 1);
    if (!LiveWindowOpen(panel)) return;
    int q = 0, d = 0;
    if (status && !MeterUnit(MeterScale, &q, &d)) {
        status = 0;
        Error(ErrBadReplyHeading, ErrBadReplyText);
    }
    if (!status) {
        GiveUp(panel);
        return;
    }

    // 4.
    anzfakt = 1;
    for (int i = 0; i < d; ++i) anzfakt *= 10;

    // 5. An input switches the tariff: the command would be overruled.
    SetCtrlAttribute(panel, MTR_TARIFF, ATTR_DIMMED, (Lese.EnergyControl() & 0x40) ? 1 : 0);

    // 6. The maximum limits what may be typed; a count beyond it is shown
    // as it is (the fields do not coerce).
    for (int i = 0; i < NumMeters; ++i) {
        SetCtrlVal(panel, mdisp[i].unit, i < 4 ? UnitWh[q] : UnitVarh[q]);
        SetCtrlAttribute(panel, mdisp[i].value, ATTR_MAX_VALUE, MeterMaximum(d));
        SetCtrlAttribute(panel, mdisp[i].value, ATTR_PRECISION, d);
    }

    // 7.
    SetCtrlAttribute(panel, MTR_TIMER, ATTR_ENABLED, 1);
    SetCtrlAttribute(panel, MTR_TIMER, ATTR_INTERVAL, 0.0);
    SetActiveCtrl(panel, MTR_CLOSE);
}

int CmReadMeters(int panel, int control, int event, void*, int, int) {
    SetCtrlAttribute(panel, control, ATTR_INTERVAL, MetersRefreshInterval);
    if (event != EVENT_TIMER_TICK) return 1;

    SetCtrlAttribute(panel, MTR_TIMER, ATTR_ENABLED, 0);
    SetCtrlVal(panel, MTR_LED, 1);

    // 3. A meter whose set box is ticked keeps what the user typed.
    const int ok = Read(Lese, ReadMeters, 0);
    if (!LiveWindowOpen(panel)) return 1;  // closed while the read waited
    if (ok) {
        for (int i = 0; i < NumMeters; ++i)
            if (!Ticked(panel, mdisp[i].set))
                SetCtrlVal(panel, mdisp[i].value, static_cast<double>(Meters[i]) / anzfakt);
    }

    // 4.
    status = Read(Lese, ReadDevStatus, 0);
    if (!LiveWindowOpen(panel)) return 1;
    if (status) {
        const int tariff2 = (DevStatus & StatusTariff2) ? 1 : 0;
        SetCtrlVal(panel, MTR_TARIFF2, tariff2);
        SetCtrlVal(panel, MTR_TARIFF1, 1 - tariff2);
    }

    // 5.
    SetCtrlVal(panel, MTR_LED, 0);
    SetCtrlAttribute(panel, MTR_TIMER, ATTR_ENABLED, 1);
    return status;
}

// The commands below leave everything as it is while a refresh waits for its
// reply (the link would refuse their request without a word).

int CmMeterReset(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || RequestPending()) return 0;
    SetCtrlAttribute(panel, MTR_TIMER, ATTR_ENABLED, 0);
    ResetMeter = 0;
    for (int i = 0; i < NumMeters; ++i) {
        if (Ticked(panel, mdisp[i].reset)) ResetMeter |= static_cast<uint16_t>(1u << i);
        SetCtrlVal(panel, mdisp[i].reset, 0);
    }
    Write(Lese, WriteResetMeter, 1, 0);
    if (!LiveWindowOpen(panel)) return 0;
    TimerOn(panel, MetersResetInterval);
    return 0;
}

int CmMeterSet(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || RequestPending()) return 0;
    SetCtrlAttribute(panel, MTR_TIMER, ATTR_ENABLED, 0);

    // 2. All eight counts up to date, so the write leaves the others as they
    // are. When that fails the user is told, and the ticked boxes and typed
    // values stay for another try.
    const int ok = Read(Lese, ReadMeters, 1);
    if (!LiveWindowOpen(panel)) return 0;
    if (ok) {
        for (int i = 0; i < NumMeters; ++i) {
            if (Ticked(panel, mdisp[i].set)) {
                double value = 0.0;
                GetCtrlVal(panel, mdisp[i].value, &value);
                Meters[i] = MeterCount(value, anzfakt);
            }
            SetCtrlVal(panel, mdisp[i].set, 0);
        }
        Write(Lese, WriteMeters, 1, 0);
        if (!LiveWindowOpen(panel)) return 0;
    }
    TimerOn(panel, MetersSetInterval);
    return 0;
}

int CmToggleTariff(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || RequestPending()) return 0;
    SetCtrlAttribute(panel, MTR_TIMER, ATTR_ENABLED, 0);

    // The tariff in use, read just before, decides the other one; a failed
    // read is reported and nothing is sent.
    const int ok = Read(Lese, ReadDevStatus, 1);
    if (!LiveWindowOpen(panel)) return 0;
    if (ok) {
        if (DevStatus & StatusTariff2)
            DevStatus = static_cast<uint16_t>(DevStatus & ~StatusTariffChoice);
        else
            DevStatus = static_cast<uint16_t>(DevStatus | StatusTariffChoice);
        DevStatus = static_cast<uint16_t>(DevStatus | StatusTariffCommand);
        Write(Lese, WriteDevStatus, 1, 0);
        if (!LiveWindowOpen(panel)) return 0;
    }
    TimerOn(panel, MetersSetInterval);
    return 0;
}

int CmMeterDone(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    CloseLiveWindow(panel, panel, MTR_TIMER);
    return 0;
}

void RegisterMetersCallbacks() {
    RT_REGISTER_CALLBACK(CmReadMeters);
    RT_REGISTER_CALLBACK(CmMeterReset);
    RT_REGISTER_CALLBACK(CmMeterSet);
    RT_REGISTER_CALLBACK(CmToggleTariff);
    RT_REGISTER_CALLBACK(CmMeterDone);
}

}  // namespace kolv
