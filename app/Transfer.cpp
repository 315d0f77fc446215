// Configuration transfer: LeseKonfiguration, Send, Receive, restart of the
// measuring interval.

#include "app/Transfer.h"

#include <bit>
#include <cstring>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/MainPanel.h"
#include "app/SelDevType.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "runtime/clock.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {
// The bus-interface-module check box of the main panel is ticked.
bool ModuleBoxTicked() {
    int ticked = 0;
    GetCtrlVal(MainPanel, MainBusModule, &ticked);
    return ticked != 0;
}
}  // namespace

namespace {

constexpr int EventCommit = 1;  // EVENT_COMMIT
constexpr int ShowErrors = 1;
constexpr int NoBroadcast = 0;
constexpr int MinMaxLoggerVersion = 120;  // SecondVersion from which the module link carries the min/max logger

void progress(double percent) { TransferWindow(TransferProgress, percent, 0.0); }

// Both 0 and 255 count as an unused slot, so nine slots holding a mix of the two give false.
bool anyMinMaxInUse(const DeviceConfig& r) {
    for (int k = 0; k < 9; ++k)
        if (r.MinMaxLogger()[k] != 255 && r.MinMaxLogger()[k] != 0) return true;
    return false;
}

// Whether the device's logger no longer matches the configuration sent.
bool loggerChanged(const DeviceConfig& konf, const DeviceConfig& lese) {
    // For device type 0 just bits 10 and 11 of Logger are compared; the other type compares bits
    // 10 to 14 and the mean values as well.
    if (lese.DevType() == 0) return (konf.Logger() & 0x0C00) != (lese.Logger() & 0x0C00);
    if ((konf.Logger() & 0x7C00) != (lese.Logger() & 0x7C00)) return true;
    // Slots switched off in konf are passed over, since their measurand does not matter.
    for (int k = 0; k < 9; ++k)
        if ((konf.Mean_Log() & (1u << k)) && konf.MeanMeas()[k] != lese.MeanMeas()[k]) return true;
    // The counts catch slots that are on in the device alone. With konf 0x003 and lese 0x007 the
    // loop can find no difference, but 2 against 3 does.
    return std::popcount(static_cast<unsigned>(konf.Mean_Log() & 0x1FF)) !=
           std::popcount(static_cast<unsigned>(lese.Mean_Log() & 0x1FF));
}

}  // namespace

// Brings r to what the basic model holds: bit 7 of Freq and DispMode cleared and the nine mean
// values set to 255. Network types 19 and 20 become 3 and 4 in the low five bits of System while
// the upper three stay, so 0xB3 with type 19 becomes 0xA3.
void NormaliseBasicModel(DeviceConfig& r) {
    r.setFreq(static_cast<uint8_t>(r.Freq() & 0x7F));
    r.setDispMode(static_cast<uint8_t>(r.DispMode() & 0x7F));
    std::memset(r.MeanMeas(), 255, 9);
    const int net = r.NetworkType();
    if (net == 19 || net == 20)
        r.setSystem(static_cast<uint8_t>((r.System() & 0xE0) | (net == 19 ? 3 : 4)));
}

// Fills Lese from the device and returns 1, or 0 as soon as a read fails. The caller must have
// opened the interface and closes it afterwards. The device type decides which reads follow, so it
// has to be read before them.
int LeseKonfiguration() {
    TransferWindow(TransferOpen, 0.0, 0.0);
    int ok = Read(Lese, ReadDeviceInfo, ShowErrors);
    if (ok) {
        progress(14);
        ok = Read(Lese, ReadDevtype, ShowErrors);
        progress(28);
        if (ok) {
            if (Lese.DevType() == 1) {
                ok = Read(Lese, ReadExtProbe, ShowErrors);
                if (ok) {
                    const bool minMax = CommType == LinkOstrabox && Lese.SecondVersion() >= MinMaxLoggerVersion;
                    ok = Read(Lese, minMax ? ReadConfigExtMinMax : ReadConfigExt, ShowErrors);
                }
            } else {
                ok = Read(Lese, ReadConfig, ShowErrors);
            }
        }
        progress(100);
    }
    Delay(0.1);
    TransferWindow(TransferClose, 0.0, 0.0);
    if (!ok) return 0;

    RestoreInputData(Lese);
    // Lese is reused from one device to the next, so the fields the basic model does not use are
    // reset here.
    if (Lese.DevType() == 0) {
        std::memset(Lese.MeanMeas(), 255, 9);
        Lese.setMean_Log(0);
    }
    if (CommType == LinkOstrabox) {
        Lese.setCommByte(static_cast<uint8_t>(Lese.CommByte() | 0x40));
        // Without the min/max read these slots could hold old values; 255 makes anyMinMaxInUse see
        // them as unused once Lese is copied to Konf.
        if (Lese.SecondVersion() < MinMaxLoggerVersion) std::memset(Lese.MinMaxLogger(), 255, 9);
    }
    return 1;
}

// Compares Konf with a fresh reading of the device in Lese, settles the differences with the user,
// then writes Konf. Every refusal comes before the first Write, so the device keeps its
// configuration. Bits removed after an accepted warning stay removed from Konf even if a later
// question is refused.
void CmSendConfig(int, int, void*, int) {
    SetupInputData(Konf);
    if (!Warnung(WarnSendConfig.heading, WarnSendConfig.text)) {
        ShowAll();
        return;
    }
    if (!InitInterface(CommPort)) {
        ShowAll();
        return;
    }

    // The progress panel is closed once on every way out: LeseKonfiguration
    // closes its own, the send opens it again afterwards.
    bool panelOpen = false;
    auto closePanel = [&] {
        if (panelOpen) TransferWindow(TransferClose, 0.0, 0.0);
        panelOpen = false;
    };
    auto refuse = [&] {
        CloseInterface();
        closePanel();
    };
    auto finish = [&] {
        CloseInterface();
        Delay(0.1);
        closePanel();
        ShowAll();
    };

    if (!LeseKonfiguration()) {
        finish();
        return;
    }
    TransferWindow(TransferOpen, 0.0, 0.0);
    panelOpen = true;

    // Rated current and model must match the device.
    if (Konf.RatedI() == 500 && Lese.RatedI() == 100) {
        Error(ErrRated5A.heading, ErrRated5A.text);
        refuse();
        return;
    }
    if (Konf.RatedI() == 100 && Lese.RatedI() == 500) {
        Error(ErrRated1A.heading, ErrRated1A.text);
        refuse();
        return;
    }
    if (Konf.DevType() != Lese.DevType()) {
        Error(ErrDeviceType.heading, ErrDeviceType.text);
        refuse();
        return;
    }

    // Settings the device's firmware cannot take: removed when accepted.
    const int firmware = Lese.FirmwareVersion() / 100;
    const bool extended = Lese.DevType() == 1;
    if (extended && firmware < 2 && (Konf.Display() & 0xF0)) {
        if (!Warnung(WarnRefreshFirmware.heading, WarnRefreshFirmware.text)) {
            refuse();
            return;
        }
        Konf.setDisplay(static_cast<uint8_t>(Konf.Display() & 0x0F));
    }
    // Unlike the checks before and after it, this one covers both device types.
    if ((Konf.System() & 0x80) && firmware < 3) {
        if (!Warnung(WarnCosPhiFirmware.heading, WarnCosPhiFirmware.text)) {
            refuse();
            return;
        }
        Konf.setSystem(static_cast<uint8_t>(Konf.System() & 0x7F));
    }
    if (extended && (Konf.Freq() & 0x40) && firmware < 4) {
        if (!Warnung(WarnUnbIFirmware.heading, WarnUnbIFirmware.text)) {
            refuse();
            return;
        }
        Konf.setFreq(static_cast<uint8_t>(Konf.Freq() & ~0x40));
    }

    // The min/max logger travels only on the module link of the extended model.
    bool sendMinMax = false;
    if (extended && CommType == LinkOstrabox) {
        if (Lese.SecondVersion() >= MinMaxLoggerVersion) {
            sendMinMax = true;
        } else if (anyMinMaxInUse(Konf)) {
            if (!Warnung(WarnMinMaxLogger.heading, WarnMinMaxLogger.text)) {
                refuse();
                return;
            }
            sendMinMax = true;
        }
    }

    // A changed logger set-up invalidates the device's logger.
    bool resetLogger = false;
    // Cancel stops the send, LoggerWarnReset adds a logger reset after the configuration, and any
    // other answer sends without a reset.
    if (CommType != LinkOstrabox && loggerChanged(Konf, Lese)) {
        const int choice = Logger_Warnung();
        if (choice == LoggerWarnCancel) {
            refuse();
            return;
        }
        resetLogger = choice == LoggerWarnReset;
    }

    // These values are merged into Konf below, so a failed read must stop the send before anything
    // is written.
    const int okDisplay = Read(Lese, ReadDisplay, ShowErrors);
    progress(32);
    const int okComm = Read(Lese, ReadCommSettings, ShowErrors);
    progress(34);
    if (!okDisplay || !okComm) {
        finish();
        return;
    }

    // Taken over from the device.
    Konf.setImage(Konf.NetworkType() == Lese.NetworkType() ? Lese.Image() : 0);
    // The upper half comes from the configuration, the lower from the device: 0x35 and 0x12 give
    // 0x32.
    Konf.setDisplay(static_cast<uint8_t>((Konf.Display() & 0xF0) | (Lese.Display() & 0x0F)));
    if (CommType == LinkRS485) {
        Konf.setAddress(static_cast<uint8_t>(DeviceAddr & 0xFF));
        // Parity sits above the three baud rate bits: baud rate 3 with parity 1 gives 11.
        Konf.setCommByte(static_cast<uint8_t>(Baudrate + 8 * Parity));
    } else if (CommType == LinkGateway) {
        Konf.setAddress(Lese.Address());
        Konf.setCommByte(Lese.CommByte());
    }
    // A configuration without a valid bus address (a new one holds 0) keeps
    // the device's own.
    if (Konf.Address() < 1 || Konf.Address() > 247) Konf.setAddress(Lese.Address());
    // This must follow the assignments to CommByte above, which would overwrite bit 7.
    // CmRecFromDev reads the same bit back as module 0.
    if (!ModuleBoxTicked()) Konf.setCommByte(static_cast<uint8_t>(Konf.CommByte() | 0x80));

    if (!Write(Konf, WriteConfig, ShowErrors, NoBroadcast)) {
        finish();
        return;
    }
    // The extended part follows only after the basic part was written successfully, with a pause
    // of two seconds between them.
    if (extended) {
        progress(60);
        Delay(2.0);
        if (!Write(Konf, sendMinMax ? WriteConfigExtMinMax : WriteConfigExt, ShowErrors, NoBroadcast)) {
            finish();
            return;
        }
    }
    // The reset comes last, when the new set-up is in the device. Its result is not used: the
    // configuration has already been written.
    if (resetLogger) Write(Konf, WriteLoggerReset, ShowErrors, NoBroadcast);
    progress(100);
    finish();
}

// Replaces Konf with the device's configuration. The interface is closed before the result is
// tested, so a failed read leaves it closed and Konf, the settings file and the panel unchanged.
void CmRecFromDev(int, int, void*, int) {
    if (!InitInterface(CommPort)) return;
    const int ok = LeseKonfiguration();
    CloseInterface();
    if (!ok) return;
    // Module is derived before the copy so that Konf receives it too.
    Lese.setModule((Lese.CommByte() & 0x80) ? 0 : 1);
    Konf = Lese;
    // A basic device leaves no extended settings behind.
    if (Konf.DevType() == 0) NormaliseBasicModel(Konf);
    NewINIFile();
    ActivateObjects();
    ShowAll();
}

int CmRestartInterval(int, int, int event, void*, int, int) {
    if (event != EventCommit) return 0;
    if (InitInterface(CommPort)) {
        Write(Lese, WriteRestartInterval, ShowErrors, NoBroadcast);
        CloseInterface();
    }
    return 0;
}

}  // namespace kolv
