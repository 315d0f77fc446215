#pragma once
// A test's scenario (link type, port, bus address, gateways, modules ...) set
// the program's own way: the settings files the user's choices leave in the
// per-user folder ($KOLVDESK_HOME, a temporary folder of the test), read by
// the program as start-up reads them.
//
//   kolv::test::StartWith({.link = LinkRS485, .address = 5});
//   kolv::test::StartWith({.link = LinkGateway, .gateways = {{.ip = "127.0.0.1"}}, .tcpPort = port});
//
// Every setting left out is not in the file: the program takes its default.
// Start-up has no link open, so neither may the test when it calls this.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"

namespace kolv::test {

// A gateway of "KolvTCP.ini", as the gateway page stores it.
struct GatewaySettings {
    std::string ip;
    std::string mac;
    std::string name;
    std::vector<int> devices;  // its device list, DevAddr1 ...
};

// A module of "KolvDEV.ini", as the module page stores it.
struct ModuleSettings {
    std::string mac;
    std::string ip;
    std::string name;
};

struct Settings {
    // "Kolv.ini", [Options]
    std::optional<int> language;
    std::optional<int> module;    // Module: 1 extended, 0 basic
    std::optional<int> devType;   // DevType
    // "Kolv.ini", [Interface]
    std::optional<int> link;      // COMType: LinkRS232 .. LinkOstrabox
    std::optional<int> port;      // COMPort: COMn
    std::optional<int> baud;      // Baudrate: index into the baud table
    std::optional<int> parity;    // Parity: index
    std::optional<int> address;   // DevAddr: the bus address
    std::optional<int> rtsFlow;   // RTSFlow
    std::optional<int> autoClose; // AutoClose: the port closed after each command
    std::optional<int> timeout;   // Timeout: reply time-out in ms
    std::vector<int> busDevices;  // the RS-485 device list, DevAddr1 ...
    // "KolvTCP.ini"
    std::vector<GatewaySettings> gateways;
    std::optional<int> gateway;   // Gateway: the selected slot
    std::optional<int> unit;      // DevAddr: the unit address behind a gateway
    std::optional<int> tcpPort;   // TCPPort
    // "KolvDEV.ini"
    std::vector<ModuleSettings> modules;
    std::optional<int> moduleIndex;  // OstraIx: the selected module
};

// s with the link through the gateway in slot 0 at host:port to unit `unit`
// (none: the default unit).
inline Settings ThroughGateway(Settings s, const std::string& host, int port, std::optional<int> unit) {
    s.link = LinkGateway;
    s.gateways = {{.ip = host}};
    s.gateway = 0;
    s.unit = unit;
    s.tcpPort = port;
    return s;
}

namespace settings_detail {

inline void item(std::string& out, const char* tag, const std::optional<int>& v) {
    if (v) out += std::string(tag) + " = " + std::to_string(*v) + "\r\n";
}
inline void item(std::string& out, const char* tag, const std::string& v) {
    out += std::string(tag) + " = \"" + v + "\"\r\n";
}
inline void list(std::string& out, const std::vector<int>& devices) {
    for (std::size_t i = 0; i < devices.size(); ++i)
        out += "DevAddr" + std::to_string(i + 1) + " = " + std::to_string(devices[i]) + "\r\n";
}

inline bool write(const char* name, const std::string& text) {
    const std::string path = IniPath(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace settings_detail

// Writes the three settings files for s over whatever the per-user folder
// holds, then brings the program's state up from them as KolvMain does:
// ResetProgramState, InitINIFiles, InitNeueDatei.
inline void StartWith(const Settings& s) {
    using namespace settings_detail;
    const char* home = std::getenv("KOLVDESK_HOME");
    if (!home || !*home) {
        ADD_FAILURE() << "KOLVDESK_HOME must name the test's own folder";
        return;
    }
    if (CommPortOpen) ADD_FAILURE() << "the serial port is open: close it before a new start";
    for (int c : TCP_Connection)
        if (c) ADD_FAILURE() << "a TCP connection is open: close it before a new start";

    std::string kolv = "[Options]\r\n";
    item(kolv, "Language", s.language);
    item(kolv, "Module", s.module);
    item(kolv, "DevType", s.devType);
    kolv += "[Interface]\r\n";
    item(kolv, "COMPort", s.port);
    item(kolv, "COMType", s.link);
    item(kolv, "Baudrate", s.baud);
    item(kolv, "Parity", s.parity);
    item(kolv, "DevAddr", s.address);
    item(kolv, "RTSFlow", s.rtsFlow);
    item(kolv, "AutoClose", s.autoClose);
    item(kolv, "Timeout", s.timeout);
    list(kolv, s.busDevices);

    std::string tcp = "[TCPComm]\r\n";
    item(tcp, "NumGate", std::optional<int>(static_cast<int>(s.gateways.size())));
    item(tcp, "TCPPort", s.tcpPort);
    item(tcp, "Gateway", s.gateway);
    item(tcp, "DevAddr", s.unit);
    for (std::size_t g = 0; g < s.gateways.size(); ++g) {
        tcp += "[Gateway" + std::to_string(g + 1) + "]\r\n";
        item(tcp, "GatewayIP", s.gateways[g].ip);
        item(tcp, "GatewayMAC", s.gateways[g].mac);
        item(tcp, "GatewayName", s.gateways[g].name);
        list(tcp, s.gateways[g].devices);
    }

    std::string dev = "[Ostrabox]\r\n";
    item(dev, "OstraIx", s.moduleIndex);
    for (std::size_t i = 0; i < s.modules.size(); ++i) {
        dev += "[Device" + std::to_string(i) + "]\r\n";
        item(dev, "MAC", s.modules[i].mac);
        item(dev, "IP", s.modules[i].ip);
        item(dev, "Name", s.modules[i].name);
    }

    EXPECT_TRUE(write(IniFileName, kolv)) << IniPath(IniFileName);
    EXPECT_TRUE(write(IniFileNameTCP, tcp)) << IniPath(IniFileNameTCP);
    EXPECT_TRUE(write(IniFileNameDev, dev)) << IniPath(IniFileNameDev);

    ResetProgramState();
    InitINIFiles();
    InitNeueDatei();
}

}  // namespace kolv::test
