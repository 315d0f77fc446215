// The three settings files: defaults, readers and writers.

#include "app/INI_File.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/DeviceConfig.h"
#include "app/Kolv.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "runtime/files/files.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {

// Defaults of the values the files hold.
constexpr int DefModule = 1;
// ReadINIFile accepts only 100 and 500 for this item and falls back to this value for any other
// number.
constexpr int DefRatedI = 500;
constexpr int DefDevType = 0;
constexpr int DefRatedU = 500;
constexpr int DefCommPort = 1;
constexpr int DefCommType = LinkRS232;
// An index, not a rate: the reader checks it against 0..NumBaud - 1. Parity is handled the same
// way.
constexpr int DefBaudrate = 3;
constexpr int DefParity = 0;
// Shared by DeviceAddr of Kolv.ini and TCPDevAddr of KolvTCP.ini.
constexpr int DefDevAddr = 247;
constexpr int DefRTSFlow = 1;
constexpr int DefAutoClose = 1;
constexpr int DefTimeout = 200;
constexpr int DefTCPPort = 502;

// An integer item: a value outside lo..hi (or not an integer) gives def, a
// missing item leaves the global as it was.
void getRanged(IniText ini, const char* section, const char* tag, int& global, int lo, int hi, int def) {
    // The value lands in a local first, so the global changes only on the two results handled
    // below; any other result leaves it alone. With lo 1, hi 65535 and def 200, an item of 0 gives
    // 200, not 1.
    int v = 0;
    const int r = Ini_GetInt(ini, section, tag, &v);
    if (r == 1)
        global = (v >= lo && v <= hi) ? v : def;
    else if (r == INI_ERR_NOT_INTEGER)
        global = def;
}

// An integer item cut into lo..hi (counts).
void getClamped(IniText ini, const char* section, const char* tag, int& global, int lo, int hi) {
    // Unlike getRanged, an item that is not an integer leaves the global alone, and a number too
    // large still counts as "as many as fit": with lo 0, a value above hi gives hi and -3 gives 0.
    int v = 0;
    const int r = Ini_GetInt(ini, section, tag, &v);
    if (r == 1) global = v < lo ? lo : (v > hi ? hi : v);
}

// A string item copied into its fixed slot, cut to the slot.
template <std::size_t N>
void getText(IniText ini, const char* section, const char* tag, char (&slot)[N]) {
    // The return for a missing item comes before the memset, so the slot then keeps its text. An
    // item that is present replaces the whole slot: zeroing first removes the rest of a longer old
    // text and supplies the closing NUL, since at most N - 1 characters are copied. In a slot of
    // 16, a text of 20 characters keeps its first 15.
    std::string s;
    if (!rt::iniGetString(ini, section, tag, s)) return;
    const std::size_t n = s.size() < N - 1 ? s.size() : N - 1;
    std::memset(slot, 0, N);
    std::memcpy(slot, s.data(), n);
}

// The slot's text, never beyond the slot even without a NUL.
template <std::size_t N>
std::string slotText(const char (&slot)[N]) {
    return std::string(slot, ::strnlen(slot, N));
}

// N is deduced from the array type, so the slot itself must be passed; a plain char pointer does
// not compile here.
template <std::size_t N>
void putText(IniText ini, const char* section, const char* tag, const char (&slot)[N]) {
    Ini_PutString(ini, section, tag, slotText(slot).c_str());
}

template <std::size_t N>
void clearSlot(char (&slot)[N]) {
    std::memset(slot, 0, N);
}

// Tags count from 1 while the arrays count from 0: i = 0 gives "DevAddr1". The number also keeps
// the list apart from the plain "DevAddr" item in the same section.
std::string devAddrTag(int i) { return "DevAddr" + std::to_string(i + 1); }

// Reads the file into ini. A file that exists but cannot be taken (it does
// not parse, cannot be read or is too large) is kept as "<name>.bak", so
// writing the defaults over it loses nothing.
bool readInto(IniText ini, const std::string& path) {
    const int r = Ini_ReadFromFile(ini, path.c_str());
    if (r < 0) {
        // The name on disk may differ in case from the one asked for, so the backup is made from
        // the spelling that exists.
        const std::string real = rt::findCaseInsensitive(path);
        std::string data;
        // A file with a syntax error is copied and stays in place until a writer replaces it. If
        // its content cannot be read, or the error is another one, the file is renamed instead. A
        // missing file is no regular file, so it leaves no backup.
        if (r == INI_ERR_SYNTAX && rt::readWholeFile(real, data)) {
            rt::writeFileAtomic(real + ".bak", data);
        } else if (rt::isRegularFile(real)) {
            std::rename(real.c_str(), (real + ".bak").c_str());  // unreadable: moved aside whole
        }
    }
    return r >= 0;
}

// A settings file that cannot be written keeps its old content; the user
// is told once in a run (the first file that failed, and why), so he knows
// his settings are not kept, without a message at every later save.
void writeOut(IniText ini, const char* name) {
    const std::string path = IniPath(name);
    // The write stands first in the condition, so it is tried at each save even after the message
    // has been shown; the flag silences only the message.
    if (Ini_WriteToFile(ini, path.c_str()) < 0 && !IniWriteFailureShown) {
        IniWriteFailureShown = true;
        const std::string text = "The settings cannot be saved in\n\"" + path + "\":\n" + rt::iniWriteError() +
                                 "\n\nChanged settings are kept only until Kolvdesk ends.";
        MessagePopup("Kolvdesk", text.c_str());
    }
    // Takes over ini: callers must not use or dispose of it after this call.
    Ini_Dispose(ini);
}

}  // namespace

bool IniWriteFailureShown = false;

std::string IniPath(const char* name) { return rt::userFile(name); }

// ---- Kolv.ini ---------------------------------------------------------------

void LoadINIDefault() {
    // Sets only what Kolv.ini holds. The four Konf fields are part of a larger configuration,
    // which KolvMain makes anew with InitNeueDatei once the files have been read.
    Language = DefaultLanguage;
    Konf.setModule(DefModule);
    Konf.setRatedI(DefRatedI);
    Konf.setDevType(DefDevType);
    Konf.setRatedU(DefRatedU);
    CommPort = DefCommPort;
    CommType = DefCommType;
    Baudrate = DefBaudrate;
    Parity = DefParity;
    DeviceAddr = DefDevAddr;
    RTSFlow = DefRTSFlow;
    AutoPortClose = DefAutoClose;
    RecTimeout = DefTimeout;
    for (int& a : Devices485) a = 0;
}

int ReadINIFile() {
    IniText ini = Ini_New(1);
    if (!readInto(ini, IniPath(IniFileName))) {
        // No global has been touched yet, so the caller keeps whatever was set before, normally
        // the defaults.
        Ini_Dispose(ini);
        return 0;
    }
    getRanged(ini, "Options", "Language", Language, 0, NumLanguages - 1, DefaultLanguage);

    // Konf is reached through setters, so getRanged works on locals. They start from the current
    // fields, which lets a missing item keep its value here too.
    int module = Konf.Module(), ratedI = Konf.RatedI(), devType = Konf.DevType(), ratedU = Konf.RatedU();
    getRanged(ini, "Options", "Module", module, 0, 1, DefModule);
    getRanged(ini, "Options", "RatedI", ratedI, 100, 500, DefRatedI);
    // The range check above lets through numbers between the two ratings: 250 passes it and
    // becomes 500 here.
    if (ratedI != 100 && ratedI != 500) ratedI = DefRatedI;
    getRanged(ini, "Options", "DevType", devType, 0, 1, DefDevType);
    getRanged(ini, "Options", "RatedU", ratedU, 1, 32767, DefRatedU);
    // The limits checked above keep the four values within 16 bits, so the casts lose nothing.
    Konf.setModule(static_cast<int16_t>(module));
    Konf.setRatedI(static_cast<int16_t>(ratedI));
    Konf.setDevType(static_cast<int16_t>(devType));
    Konf.setRatedU(static_cast<int16_t>(ratedU));

    getRanged(ini, "Interface", "COMPort", CommPort, 1, NumPorts, DefCommPort);
    getRanged(ini, "Interface", "COMType", CommType, LinkRS232, LinkOstrabox, DefCommType);
    getRanged(ini, "Interface", "Baudrate", Baudrate, 0, NumBaud - 1, DefBaudrate);
    getRanged(ini, "Interface", "Parity", Parity, 0, NumParity - 1, DefParity);
    getRanged(ini, "Interface", "DevAddr", DeviceAddr, 1, MaxBusDevices, DefDevAddr);
    getRanged(ini, "Interface", "RTSFlow", RTSFlow, 0, 1, DefRTSFlow);
    getRanged(ini, "Interface", "AutoClose", AutoPortClose, 0, 1, DefAutoClose);
    getRanged(ini, "Interface", "Timeout", RecTimeout, 1, 65535, DefTimeout);
    // Entries may be 0, unlike DeviceAddr, whose range starts at 1.
    for (int i = 0; i < MaxBusDevices; ++i)
        getRanged(ini, "Interface", devAddrTag(i).c_str(), Devices485[i], 0, MaxBusDevices, 0);
    Ini_Dispose(ini);
    return 1;
}

int NewINIFile() {
    // Starts from an empty text and does not read the old file, so an item that is not put here
    // disappears from Kolv.ini at the next save.
    IniText ini = Ini_New(1);
    Ini_PutInt(ini, "Options", "Language", Language);
    Ini_PutInt(ini, "Options", "Module", Konf.Module());
    Ini_PutInt(ini, "Options", "RatedI", Konf.RatedI());
    Ini_PutInt(ini, "Options", "DevType", Konf.DevType());
    Ini_PutInt(ini, "Options", "RatedU", Konf.RatedU());
    Ini_PutInt(ini, "Interface", "COMPort", CommPort);
    Ini_PutInt(ini, "Interface", "COMType", CommType);
    Ini_PutInt(ini, "Interface", "Baudrate", Baudrate);
    Ini_PutInt(ini, "Interface", "Parity", Parity);
    Ini_PutInt(ini, "Interface", "DevAddr", DeviceAddr);
    Ini_PutInt(ini, "Interface", "RTSFlow", RTSFlow);
    Ini_PutInt(ini, "Interface", "AutoClose", AutoPortClose);
    Ini_PutInt(ini, "Interface", "Timeout", RecTimeout);
    for (int i = 0; i < MaxBusDevices; ++i) Ini_PutInt(ini, "Interface", devAddrTag(i).c_str(), Devices485[i]);
    writeOut(ini, IniFileName);
    return 1;
}

// ---- KolvTCP.ini ------------------------------------------------------------

void LoadINIDefaultTCP() {
    NumGateways = 0;
    TCPPort = DefTCPPort;
    GatewayIndex = 0;
    TCPDevAddr = DefDevAddr;
    // Clears every slot, not just those in use, so a gateway added later starts without old text
    // or addresses.
    for (int g = 0; g < NumTCPSlots; ++g) {
        clearSlot(GatewayIP[g]);
        clearSlot(GatewayMAC[g]);
        clearSlot(GatewayName[g]);
        for (int& a : DevicesTCP[g]) a = 0;
    }
}

int ReadINIFileTCP() {
    IniText ini = Ini_New(0);
    if (!readInto(ini, IniPath(IniFileNameTCP))) {
        Ini_Dispose(ini);
        return 0;
    }
    // Must be read before the loop below, which takes its bound from it; the clamp keeps that loop
    // inside the slot arrays.
    getClamped(ini, "TCPComm", "NumGate", NumGateways, 0, NumTCPSlots);
    getRanged(ini, "TCPComm", "TCPPort", TCPPort, 1, 65535, DefTCPPort);
    getRanged(ini, "TCPComm", "Gateway", GatewayIndex, 0, NumTCPSlots - 1, 0);
    getRanged(ini, "TCPComm", "DevAddr", TCPDevAddr, 1, MaxBusDevices, DefDevAddr);
    // Only the first NumGateways slots are read; those above keep their content, which is why the
    // defaults are loaded first.
    for (int g = 0; g < NumGateways; ++g) {
        const std::string section = "Gateway" + std::to_string(g + 1);
        getText(ini, section.c_str(), "GatewayIP", GatewayIP[g]);
        getText(ini, section.c_str(), "GatewayMAC", GatewayMAC[g]);
        getText(ini, section.c_str(), "GatewayName", GatewayName[g]);
        for (int i = 0; i < MaxBusDevices; ++i)
            getRanged(ini, section.c_str(), devAddrTag(i).c_str(), DevicesTCP[g][i], 0, MaxBusDevices, 0);
    }
    // The selection must name a known gateway (or the first slot when none is known).
    if (GatewayIndex >= (NumGateways > 0 ? NumGateways : 1)) GatewayIndex = 0;
    Ini_Dispose(ini);
    return 1;
}

int NewINIFileTCP() {
    IniText ini = Ini_New(1);
    // With sorting off, the file keeps the order of the puts: the common section first, then the
    // gateways by number.
    Ini_DisableSorting(ini);
    // The count is cut before it is written, so "NumGate" matches the sections that follow and the
    // loop stays inside the arrays.
    const int n = NumGateways < 0 ? 0 : (NumGateways > NumTCPSlots ? NumTCPSlots : NumGateways);
    Ini_PutInt(ini, "TCPComm", "NumGate", n);
    Ini_PutInt(ini, "TCPComm", "TCPPort", TCPPort);
    Ini_PutInt(ini, "TCPComm", "Gateway", GatewayIndex);
    Ini_PutInt(ini, "TCPComm", "DevAddr", TCPDevAddr);
    for (int g = 0; g < n; ++g) {
        const std::string section = "Gateway" + std::to_string(g + 1);
        putText(ini, section.c_str(), "GatewayIP", GatewayIP[g]);
        putText(ini, section.c_str(), "GatewayMAC", GatewayMAC[g]);
        putText(ini, section.c_str(), "GatewayName", GatewayName[g]);
        for (int i = 0; i < MaxBusDevices; ++i) Ini_PutInt(ini, section.c_str(), devAddrTag(i).c_str(), DevicesTCP[g][i]);
    }
    writeOut(ini, IniFileNameTCP);
    return 1;
}

// ---- KolvDEV.ini ------------------------------------------------------------

void LoadDevINIDefault() {
    NumOstra = 0;
    OstraIndex = 0;
    for (int i = 0; i < MaxOstraRecords; ++i) {
        clearSlot(MACOstra[i]);
        clearSlot(IPOstra[i]);
        clearSlot(GatewayOstra[i]);
        clearSlot(SubOstra[i]);
        clearSlot(DHCPOstra[i]);
        clearSlot(NameOstra[i]);
    }
}

int ReadDevINIFile() {
    IniText ini = Ini_New(0);
    if (!readInto(ini, IniPath(IniFileNameDevRead))) {
        Ini_Dispose(ini);
        return 0;
    }
    // Every section but the Ostrabox one is a module.
    int n = Ini_NumberOfSections(ini) - 1;
    // A file with the Ostrabox section and three modules has 4 sections and gives 3. An empty file
    // gives -1, which becomes 0.
    NumOstra = n < 0 ? 0 : (n > MaxOstraRecords ? MaxOstraRecords : n);
    // NumOstra has to be set first, as it forms the upper limit. With no module the range is 0..0.
    getRanged(ini, "Ostrabox", "OstraIx", OstraIndex, 0, (NumOstra > 0 ? NumOstra : 1) - 1, 0);
    for (int i = 0; i < NumOstra; ++i) {
        // Module sections count from 0 ("Device0"), while gateway sections count from 1.
        // NewDevINIFile must use the same numbering.
        const std::string section = "Device" + std::to_string(i);
        getText(ini, section.c_str(), "MAC", MACOstra[i]);
        getText(ini, section.c_str(), "IP", IPOstra[i]);
        getText(ini, section.c_str(), "Gateway", GatewayOstra[i]);
        getText(ini, section.c_str(), "SubMask", SubOstra[i]);
        getText(ini, section.c_str(), "DHCP", DHCPOstra[i]);
        getText(ini, section.c_str(), "Name", NameOstra[i]);
    }
    // Still needed after the range check: a missing item leaves the old index, which may lie
    // beyond the modules just read.
    if (OstraIndex >= (NumOstra > 0 ? NumOstra : 1)) OstraIndex = 0;
    Ini_Dispose(ini);
    return 1;
}

int NewDevINIFile() {
    IniText ini = Ini_New(1);
    Ini_DisableSorting(ini);
    Ini_PutInt(ini, "Ostrabox", "OstraIx", OstraIndex);
    const int n = NumOstra < 0 ? 0 : (NumOstra > MaxOstraRecords ? MaxOstraRecords : NumOstra);
    for (int i = 0; i < n; ++i) {
        const std::string section = "Device" + std::to_string(i);
        putText(ini, section.c_str(), "MAC", MACOstra[i]);
        putText(ini, section.c_str(), "IP", IPOstra[i]);
        putText(ini, section.c_str(), "Gateway", GatewayOstra[i]);
        putText(ini, section.c_str(), "SubMask", SubOstra[i]);
        putText(ini, section.c_str(), "DHCP", DHCPOstra[i]);
        putText(ini, section.c_str(), "Name", NameOstra[i]);
    }
    writeOut(ini, IniFileNameDev);
    return 1;
}

// ---- start-up ---------------------------------------------------------------

namespace {
// The two slots may differ in length, so the text is cut to the destination and always ends with a
// NUL.
template <std::size_t N, std::size_t M>
void copySlot(char (&dst)[N], const char (&src)[M]) {
    const std::string s = slotText(src);
    std::memset(dst, 0, N);
    std::memcpy(dst, s.data(), s.size() < N - 1 ? s.size() : N - 1);
}
}  // namespace

// Defaults come before each read because the readers leave missing items alone. After a failed
// read the globals still hold those defaults, and these are what the writer saves.
void InitINIFiles() {
    LoadINIDefault();
    if (!ReadINIFile()) NewINIFile();
    LoadINIDefaultTCP();
    if (!ReadINIFileTCP()) NewINIFileTCP();
    LoadDevINIDefault();
    if (!ReadDevINIFile()) {
        NewDevINIFile();
    } else {
        // Runs only after a successful read; otherwise no module is known and the records are left
        // as they are.
        for (int i = 0; i < NumOstra && i < MaxOstraRecords; ++i) {
            copySlot(OstraDev[i].IP, IPOstra[i]);
            copySlot(OstraDev[i].MAC, MACOstra[i]);
            copySlot(OstraDev[i].Name, NameOstra[i]);
            copySlot(OstraDev[i].SubMask, SubOstra[i]);
            copySlot(OstraDev[i].DHCP, DHCPOstra[i]);
        }
    }
}

}  // namespace kolv
