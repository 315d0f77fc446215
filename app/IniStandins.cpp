// STAND-IN for the INI files (see IniStandins.h). Weak definitions, so the
// real ones take over when they are linked.

#include "app/IniStandins.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/DeviceConfig.h"
#include "app/Kolv.h"
#include "app/Standins.h"
#include "link/Kommun.h"
#include "runtime/files/files.h"
#include "runtime/ini/ini.h"

// Moves the settings between globals and two INI files: one table of integer items drives both
// reading and writing of Kolv.ini, and a numbered loop fills the module arrays from KolvDEV.ini.
// Table rows without a pointer go through get and put, which reach the fields of Konf by tag.
// Readers leave all globals alone when the file cannot be read, so defaults have to be loaded
// first. The macro belongs on each public definition, since a second ordinary definition of the
// same function would stop the link.
#define KOLV_STANDIN __attribute__((weak))

namespace kolv {

namespace {

std::string path(const char* name) { return rt::userFile(name); }

struct IntItem {
    const char* section;
    const char* tag;
    int* global;  // nullptr: a field of Konf
};

// Konf fields of the Options section.
int get(const char* tag) {
    if (!std::strcmp(tag, "Module")) return Konf.Module();
    if (!std::strcmp(tag, "RatedI")) return Konf.RatedI();
    if (!std::strcmp(tag, "DevType")) return Konf.DevType();
    return Konf.RatedU();
}
void put(const char* tag, int v) {
    if (!std::strcmp(tag, "Module")) Konf.setModule(static_cast<int16_t>(v));
    else if (!std::strcmp(tag, "RatedI")) Konf.setRatedI(static_cast<int16_t>(v));
    else if (!std::strcmp(tag, "DevType")) Konf.setDevType(static_cast<int16_t>(v));
    else Konf.setRatedU(static_cast<int16_t>(v));
}

// Adding a row is enough to have an item both read and written, but its default must be set in
// LoadINIDefault.
const IntItem kKolvIni[] = {
    {"Options", "Language", &Language},   {"Options", "Module", nullptr},
    {"Options", "RatedI", nullptr},       {"Options", "DevType", nullptr},
    {"Options", "RatedU", nullptr},       {"Interface", "COMPort", &CommPort},
    {"Interface", "COMType", &CommType},  {"Interface", "Baudrate", &Baudrate},
    {"Interface", "Parity", &Parity},     {"Interface", "DevAddr", &DeviceAddr},
    {"Interface", "RTSFlow", &RTSFlow},   {"Interface", "AutoClose", &AutoPortClose},
    {"Interface", "Timeout", &RecTimeout},
};

// The slot's size is passed along as the limit for the text.
template <std::size_t N>
void copyText(char (&slot)[N], IniText ini, const char* section, const char* tag) {
    Ini_GetStringIntoBuffer(ini, section, tag, slot, N);
}

}  // namespace

KOLV_STANDIN void LoadINIDefault() {
    Language = 1;
    Konf.setModule(1);
    Konf.setRatedI(500);
    Konf.setDevType(0);
    Konf.setRatedU(500);
    CommPort = 1;
    CommType = 0;
    Baudrate = 3;
    Parity = 0;
    DeviceAddr = 247;
    RTSFlow = 1;
    AutoPortClose = 1;
    RecTimeout = 200;
}

KOLV_STANDIN int ReadINIFile() {
    IniText ini = Ini_New(1);
    if (Ini_ReadFromFile(ini, path("Kolv.ini").c_str()) < 0) {
        Ini_Dispose(ini);
        return 0;
    }
    for (const auto& it : kKolvIni) {
        int v = it.global ? *it.global : get(it.tag);
        // Only result 1 stores a value; a missing or non-integer item keeps the current one.
        if (Ini_GetInt(ini, it.section, it.tag, &v) == 1) {
            if (it.global) *it.global = v;
            else put(it.tag, v);
        }
    }
    Ini_Dispose(ini);
    return 1;
}

KOLV_STANDIN int NewINIFile() {
    IniText ini = Ini_New(1);
    // The result is ignored on purpose: without a readable file the text simply receives all the
    // table's items.
    Ini_ReadFromFile(ini, path("Kolv.ini").c_str());  // keeps the items not written here
    for (const auto& it : kKolvIni) Ini_PutInt(ini, it.section, it.tag, it.global ? *it.global : get(it.tag));
    Ini_WriteToFile(ini, path("Kolv.ini").c_str());
    Ini_Dispose(ini);
    return 1;
}

KOLV_STANDIN void LoadINIDefaultTCP() { TCPDevAddr = 247; }
// Reports the file as unreadable, so the defaults stay in force; the matching writer reports
// success without writing.
KOLV_STANDIN int ReadINIFileTCP() { return 0; }
KOLV_STANDIN int NewINIFileTCP() { return 1; }

KOLV_STANDIN void LoadDevINIDefault() {
    NumOstra = 0;
    // sizeof covers the whole table only because these are arrays, not pointers.
    std::memset(IPOstra, 0, sizeof IPOstra);
    std::memset(MACOstra, 0, sizeof MACOstra);
    std::memset(GatewayOstra, 0, sizeof GatewayOstra);
    std::memset(SubOstra, 0, sizeof SubOstra);
    std::memset(DHCPOstra, 0, sizeof DHCPOstra);
    std::memset(NameOstra, 0, sizeof NameOstra);
}

KOLV_STANDIN int ReadDevINIFile() {
    IniText ini = Ini_New(0);
    if (Ini_ReadFromFile(ini, path("KolvDEV.INI").c_str()) < 0) {
        Ini_Dispose(ini);
        return 0;
    }
    // One section is not a module: 4 sections give 3 modules, and an empty file gives 0 instead of
    // -1.
    NumOstra = std::clamp(Ini_NumberOfSections(ini) - 1, 0, 256);
    for (int i = 0; i < NumOstra; ++i) {
        // The index is at most 255, so the longest name, "Device255", fits easily.
        char section[32];
        std::snprintf(section, sizeof section, "Device%d", i);
        copyText(MACOstra[i], ini, section, "MAC");
        copyText(IPOstra[i], ini, section, "IP");
        copyText(GatewayOstra[i], ini, section, "Gateway");
        copyText(SubOstra[i], ini, section, "SubMask");
        copyText(DHCPOstra[i], ini, section, "DHCP");
        copyText(NameOstra[i], ini, section, "Name");
    }
    Ini_Dispose(ini);
    return 1;
}

KOLV_STANDIN int NewDevINIFile() { return 1; }

}  // namespace kolv
