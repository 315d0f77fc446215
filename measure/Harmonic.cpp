// The harmonics window.

#include "measure/Harmonic.h"

#include "app/DeviceConfig.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "measure/WindowCommon.h"
#include "runtime/rs232/rs232.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

int HarmType = HarmVoltageItem;
int Harm_Netz = 0;

const char* const HarmRowLabels[6][6] = {
    {"U", "Umax", "", "", "", ""},                              // voltage, wiring class 0
    {"U12", "U12max", "U23", "U23max", "U31", "U31max"},        // voltage, 1
    {"U1", "U1max", "U2", "U2max", "U3", "U3max"},              // voltage, 2
    {"I", "Imax", "", "", "", ""},                              // current, 0
    {"I1", "I1max", "I2", "I2max", "I3", "I3max"},              // current, 1
    {"I1", "I1max", "I2", "I2max", "I3", "I3max"},              // current, 2
};
const int HarmPhaseColour[3] = {0xFF0000, 0x0000FF, 0x008000};
const int HarmDrawOrder[6] = {1, 0, 3, 2, 5, 4};

namespace {

constexpr int Orders = 14;  // orders 2..15
constexpr int ThdColumn = 15;
constexpr int SeriesSingle = 2, SeriesThreePhase = 6;

// The controls of the unbalance group in the order they are hidden.
const int UnbalanceGroup[5] = {HARM_UNB_MAX_UNIT, HARM_UNB_TITLE, HARM_UNB, HARM_UNB_MAX, HARM_UNB_UNIT};

bool VoltageWindow() { return HarmType == HarmVoltageItem; }
int SeriesCount() { return Harm_Netz == WiringBalanced ? SeriesSingle : SeriesThreePhase; }


// The telegrams of one refresh, in the order sent.
void RefreshTelegrams(int (&t)[4]) {
    const bool single = Harm_Netz == WiringBalanced;
    if (VoltageWindow()) {
        t[0] = ReadUnbTHDU;
        t[1] = ReadUnbTHDUmax;
        t[2] = single ? ReadHarmUSingle : ReadHarmU;
        t[3] = single ? ReadHarmUmaxSingle : ReadHarmUmax;
    } else {
        t[0] = ReadTHDI;
        t[1] = ReadTHDImax;
        t[2] = single ? ReadHarmISingle : ReadHarmI;
        t[3] = single ? ReadHarmImaxSingle : ReadHarmImax;
    }
}

// Harmonic words and THD words of series s (even: present values, odd: maxima).
const uint16_t* SeriesHarmonics(int s) {
    if (VoltageWindow()) return s % 2 == 0 ? Harm_U : Harm_Umax;
    return s % 2 == 0 ? Harm_I : Harm_Imax;
}
const uint16_t* SeriesThd(int s) {
    if (VoltageWindow()) return s % 2 == 0 ? THDU : THDUmax;
    return s % 2 == 0 ? THDI : THDImax;
}

}  // namespace

double HarmAxisTop(float largest) {
    for (double top : {2.5, 5.0, 10.0, 25.0, 50.0})
        if (largest < static_cast<float>(top)) return top;
    return 100.0;
}

void HarmBarX(int h, int slot, double& x1, double& x2) {
    x1 = h - 0.41 + 0.3 * slot;
    x2 = h - 0.19 + 0.3 * slot;
}

void InitHarmDisp(int menuItem) {
    const int panel = harmonics;
    // 1.
    HarmType = menuItem;
    Harm_Netz = Netzart(Lese);
    const int series = SeriesCount();

    // 2. The unbalance group belongs to the voltages of a four-wire system.
    if (!(VoltageWindow() && Harm_Netz == WiringFourWire))
        for (int c : UnbalanceGroup) SetCtrlAttribute(panel, c, ATTR_VISIBLE, 0);

    // 3. Row labels, empty ones included.
    const int set = 3 * (VoltageWindow() ? 0 : 1) + Harm_Netz;
    for (int r = 1; r <= 6; ++r) SetTableRowAttribute(panel, HARM_TABLE, r, ATTR_LABEL_TEXT, HarmRowLabels[set][r - 1]);

    // 4.
    SetCtrlAttribute(panel, HARM_TABLE, ATTR_VISIBLE_ROWS, series);
    SetCtrlAttribute(panel, HARM_TABLE, ATTR_VISIBLE_COLUMNS, ThdColumn);

    // 5.
    if (CommType < LinkGateway) {
        FlushOutQ(CommPort);
        FlushInQ(CommPort);
    }

    // 6. The timer runs as loaded; the first tick comes at once.
    SetCtrlAttribute(panel, HARM_TIMER, ATTR_INTERVAL, 0.0);
}

int CmReadHarmonics(int panel, int control, int event, void*, int, int) {
    // 1.
    SetCtrlAttribute(panel, control, ATTR_INTERVAL, HarmRefreshInterval);
    if (event != EVENT_TIMER_TICK) return 1;

    // 2.
    SetCtrlAttribute(panel, HARM_TIMER, ATTR_ENABLED, 0);
    SetCtrlVal(panel, HARM_LED, 1);

    // 3. Each telegram only after the one before succeeded. Over a network
    // link the wait for a reply runs the event loop: when the window was
    // closed meanwhile, nothing more is sent and nothing of it touched.
    int telegrams[4];
    RefreshTelegrams(telegrams);
    for (int t : telegrams) {
        status = Read(Lese, t, 0);
        if (!LiveWindowOpen(panel)) return status;
        if (!status) break;
    }

    // 4. A failed refresh keeps what the window shows.
    if (status) {
        // 5. The table, largest harmonic value first.
        const int series = SeriesCount();
        SetCtrlAttribute(panel, HARM_TABLE, ATTR_DIMMED, 1);
        float m = 0.0f;
        float value[6][Orders] = {};
        for (int n = 0; n < series; ++n) {
            const int s = HarmDrawOrder[n];
            const int p = s / 2;
            const uint16_t* words = SeriesHarmonics(s);
            for (int h = 2; h <= 15; ++h) {
                const float v = static_cast<float>(words[Orders * p + h - 2]) / 10.0f;
                value[s][h - 2] = v;
                if (m < v) m = v;
                SetTableCellAttribute(panel, HARM_TABLE, MakePoint(h - 1, s + 1), ATTR_CTRL_VAL,
                                      static_cast<double>(v));
            }
            SetTableCellAttribute(panel, HARM_TABLE, MakePoint(ThdColumn, s + 1), ATTR_CTRL_VAL,
                                  static_cast<double>(static_cast<float>(SeriesThd(s)[p]) / 10.0f));
        }

        // 6.
        SetAxisRange(panel, HARM_GRAPH, VAL_NO_CHANGE, 0.0, 0.0, VAL_MANUAL, 0.0, HarmAxisTop(m));

        // 7. The bars: with one phase it takes the middle slot.
        SetCtrlAttribute(panel, HARM_GRAPH, ATTR_DIMMED, 1);
        DeleteGraphPlot(panel, HARM_GRAPH, VAL_ALL_PLOTS, VAL_IMMEDIATE_DRAW);
        for (int n = 0; n < series; ++n) {
            const int s = HarmDrawOrder[n];
            const int p = s / 2;
            const int slot = series == SeriesSingle ? 1 : p;
            const int colour = s % 2 == 1 ? HarmMaxColour : HarmPhaseColour[p];
            for (int h = 2; h <= 15; ++h) {
                const float v = value[s][h - 2];
                if (!(v > HarmSmallestDrawn)) continue;
                double x1 = 0, x2 = 0;
                HarmBarX(h, slot, x1, x2);
                PlotRectangle(panel, HARM_GRAPH, x1, 0.0, x2, v, colour, colour);
            }
        }

        // 8.
        if (VoltageWindow() && Harm_Netz == WiringFourWire) {
            SetCtrlVal(panel, HARM_UNB, static_cast<double>(static_cast<float>(UnbU) / 10.0f));
            SetCtrlVal(panel, HARM_UNB_MAX, static_cast<double>(static_cast<float>(UnbUmax) / 10.0f));
        }

        // 9.
        SetCtrlAttribute(panel, HARM_TABLE, ATTR_DIMMED, 0);
        SetCtrlAttribute(panel, HARM_GRAPH, ATTR_DIMMED, 0);
    }

    // 10.
    SetCtrlAttribute(panel, HARM_TIMER, ATTR_ENABLED, 1);
    SetCtrlVal(panel, HARM_LED, 0);
    return status;
}

int ResetHarmonics(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // A reset clicked while a refresh waits for its reply would not be sent
    // (one request at a time): leave everything as it is.
    if (RequestPending()) return 0;
    SetCtrlAttribute(panel, HARM_TIMER, ATTR_ENABLED, 0);
    ResetMinMax[0] = VoltageWindow() ? HarmResetVoltage : HarmResetCurrent;
    status = Write(Lese, WriteResetMinMax, 1, 0);
    SetCtrlAttribute(panel, HARM_TIMER, ATTR_ENABLED, 1);
    SetCtrlAttribute(panel, HARM_TIMER, ATTR_INTERVAL, HarmResetInterval);
    return 0;
}

int CmPrintHarmValues(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    PrintLiveWindow(GetActivePanel(), HARM_DATE, HARM_TIME, HARM_PRINT);
    return 0;
}

int CmCloseHarmonics(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    CloseLiveWindow(panel, harmonics, HARM_TIMER);
    return 0;
}

void RegisterHarmonicCallbacks() {
    RT_REGISTER_CALLBACK(CmReadHarmonics);
    RT_REGISTER_CALLBACK(ResetHarmonics);
    RT_REGISTER_CALLBACK(CmPrintHarmValues);
    RT_REGISTER_CALLBACK(CmCloseHarmonics);
}

}  // namespace kolv
