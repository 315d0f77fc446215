// The three settings files: start-up defaults, round trips, files read by
// Python's configparser and files written by Python, range checks, broken
// files kept as ".bak", one module file whatever its case, no passwords.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"

using namespace kolv;
using nlohmann::json;
using testutil::readAll;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::writeAll;

namespace {

// The reference reader and writer is a Python script found through the source tree, so the tests
// don't depend on the directory they are started in.
const std::string kPeer = std::string(KOLV_SOURCE_DIR) + "/tests/ini/settings_peer.py";

// Collects everything the command prints on its standard output, then stores the raw result of
// pclose in status. That is 0 only when the shell command ended normally with exit code 0, so
// callers compare it with 0 and need not decode it.
std::string run(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

// Fills a fixed char array as a settings slot. N comes from the array type, so a pointer does not
// compile here. The whole slot is zeroed first and at most N - 1 characters are copied, which
// leaves the last byte as the terminator even when the text is too long.
template <std::size_t N>
void setSlot(char (&slot)[N], const char* text) {
    std::memset(slot, 0, N);
    std::memcpy(slot, text, ::strnlen(text, N - 1));
}

class IniFiles : public ::testing::Test {
protected:
    // Runs before each test. The round trip test also calls it by hand, between writing and
    // reading, so that the values checked afterwards are not simply those still in memory.
    void SetUp() override {
        ResetProgramState();
    }
    std::string file(const char* name) const { return dir_.file(name); }
    bool exists(const char* name) const { return std::filesystem::exists(file(name)); }

    // Returns the file as configparser sees it: section, then tag, then value as text. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value. On a non-zero
    // status the test is marked failed and an empty object is returned instead of parsing the
    // script's output.
    json dump(const char* name) {
        int status = 0;
        const std::string out = run("/usr/bin/python3 " + kPeer + " dump '" + file(name) + "'", &status);
        EXPECT_EQ(status, 0) << out;
        return status == 0 ? json::parse(out) : json::object();
    }
    // Writes a settings file with Python: [[section, [[tag, raw value]]]].
    void pyWrite(const char* name, const json& layout) {
        // The layout goes to the script in a file rather than on the command line, because its
        // quotes and backslashes would otherwise pass through the shell. It is removed again
        // below, so the folder holds only settings files when the program reads it.
        const std::string layoutPath = dir_.file("layout.json");
        writeAll(layoutPath, layout.dump());
        int status = 0;
        const std::string out =
            run("/usr/bin/python3 " + kPeer + " write '" + file(name) + "' '" + layoutPath + "'", &status);
        ASSERT_EQ(status, 0) << out;
        std::filesystem::remove(layoutPath);
    }

    // The folder must stay declared before home_, since members are built in this order and home_
    // takes its path from dir_. On destruction the order is reversed, so the variable's guard goes
    // before the folder does.
    TempDir dir_;
    ScopedEnv home_{"KOLVDESK_HOME", dir_.path().c_str()};
};

TEST_F(IniFiles, StartUpWithoutFilesWritesThreeFilesOfDefaults) {
    // Stale values from before, which no file gives here: start-up sets the
    // defaults first.
    Language = 3;
    CommType = LinkGateway;
    InitINIFiles();
    EXPECT_EQ(Language, 1);
    EXPECT_EQ(CommType, LinkRS232);
    EXPECT_EQ(CommPort, 1);
    EXPECT_EQ(Baudrate, 3);
    EXPECT_EQ(Parity, 0);
    EXPECT_EQ(DeviceAddr, 247);
    EXPECT_EQ(RecTimeout, 200);
    EXPECT_EQ(TCPPort, 502);
    EXPECT_EQ(NumGateways, 0);
    EXPECT_EQ(NumOstra, 0);
    EXPECT_EQ(Konf.Module(), 1);
    EXPECT_EQ(Konf.RatedI(), 500);
    EXPECT_EQ(Konf.RatedU(), 500);
    EXPECT_EQ(Konf.DevType(), 0);
    ASSERT_TRUE(exists("Kolv.ini"));
    ASSERT_TRUE(exists("KolvTCP.ini"));
    ASSERT_TRUE(exists("KolvDEV.ini"));

    const json k = dump("Kolv.ini");
    EXPECT_EQ(k["Options"]["Language"], "1");
    EXPECT_EQ(k["Interface"]["Timeout"], "200");
    // The tags count from 1 and the array from 0, so DevAddr247 is Devices485[246], the last slot.
    // Its "0" shows that unused slots are written too.
    EXPECT_EQ(k["Interface"]["DevAddr247"], "0");
    const json t = dump("KolvTCP.ini");
    EXPECT_EQ(t["TCPComm"]["NumGate"], "0");
    EXPECT_EQ(t["TCPComm"]["TCPPort"], "502");
    const json d = dump("KolvDEV.ini");
    EXPECT_EQ(d["Ostrabox"]["OstraIx"], "0");
    // With no modules the file has the [Ostrabox] section alone and no [Device...] section.
    EXPECT_EQ(d.size(), 1u);
}

TEST_F(IniFiles, WrittenFilesReadBackAndByConfigparser) {
    // What the writers are given: every setting away from its default, as
    // the user's choices in the pages leave them.
    Language = 2;
    Konf.setModule(0);
    Konf.setRatedI(100);
    Konf.setDevType(1);
    Konf.setRatedU(230);
    CommPort = 4;
    CommType = LinkRS485;
    Baudrate = 4;
    Parity = 2;
    DeviceAddr = 17;
    RTSFlow = 0;
    AutoPortClose = 0;
    RecTimeout = 750;
    // First, second and last slot of the list. A shift by one between array index and tag number
    // shows up in DevAddr2, which must be 17, and in slot 246 after reading back.
    Devices485[0] = 3;
    Devices485[1] = 17;
    Devices485[246] = 247;
    NumGateways = 2;
    TCPPort = 1502;
    GatewayIndex = 1;
    TCPDevAddr = 5;
    setSlot(GatewayIP[0], "192.168.1.20");
    setSlot(GatewayMAC[0], "00-11-22-33-44-55");
    // The quotation marks and the backslash have a meaning of their own inside a quoted value.
    // They must come back unchanged both in configparser and in the program, as must the tab in
    // the second name.
    setSlot(GatewayName[0], "Hall \"A\" \\ east");
    setSlot(GatewayIP[1], "10.0.0.2");
    setSlot(GatewayName[1], "tab\there");
    DevicesTCP[1][0] = 1;
    DevicesTCP[1][1] = 9;
    NumOstra = 2;
    OstraIndex = 1;
    setSlot(MACOstra[0], "02-A9-C4-E6-00-01");
    setSlot(IPOstra[0], "10.1.1.100");
    setSlot(GatewayOstra[0], "10.1.2.4");
    setSlot(SubOstra[0], "255.255.255.0");
    setSlot(DHCPOstra[0], "00");
    // The r after the escape is no hex digit, so the escape ends at e4 and gives one byte.
    setSlot(NameOstra[0], "M\xe4rz-Halle");  // Windows-1252
    setSlot(MACOstra[1], "02-A9-C4-E6-00-02");
    setSlot(DHCPOstra[1], "01");

    EXPECT_EQ(NewINIFile(), 1);
    EXPECT_EQ(NewINIFileTCP(), 1);
    EXPECT_EQ(NewDevINIFile(), 1);

    // configparser reads what the program wrote.
    const json k = dump("Kolv.ini");
    EXPECT_EQ(k["Options"]["Language"], "2");
    EXPECT_EQ(k["Options"]["RatedU"], "230");
    // The link is stored as its number: LinkRS485 is 1.
    EXPECT_EQ(k["Interface"]["COMType"], "1");
    EXPECT_EQ(k["Interface"]["DevAddr2"], "17");
    const json t = dump("KolvTCP.ini");
    EXPECT_EQ(t["Gateway1"]["GatewayName"], "Hall \"A\" \\ east");
    EXPECT_EQ(t["Gateway2"]["GatewayName"], "tab\there");
    EXPECT_EQ(t["Gateway2"]["DevAddr2"], "9");
    // Gateway sections count from 1, so GatewayIP[0] belongs to [Gateway1] and two gateways end at
    // [Gateway2]. The module sections below count from 0: MACOstra[0] belongs to [Device0].
    EXPECT_FALSE(t.contains("Gateway3"));
    // The TCP and module files keep the written order, the main file is sorted.
    const std::string tcpText = readAll(file("KolvTCP.ini"));
    // Both checks compare byte positions in the raw text, because the parsed JSON object no longer
    // tells in which order the file was written.
    EXPECT_LT(tcpText.find("[TCPComm]"), tcpText.find("[Gateway1]"));
    EXPECT_LT(tcpText.find("GatewayIP"), tcpText.find("GatewayMAC"));
    const std::string mainText = readAll(file("Kolv.ini"));
    EXPECT_LT(mainText.find("[Interface]"), mainText.find("[Options]"));
    const json d = dump("KolvDEV.ini");
    // In memory and in the file the letter is the single byte E4, while JSON text is UTF-8. The
    // comparison therefore uses the Unicode character here and the raw byte after reading back.
    EXPECT_EQ(d["Device0"]["Name"], "M\u00e4rz-Halle");
    EXPECT_EQ(d["Device1"]["DHCP"], "01");

    // The program reads its own files back.
    SetUp();
    // The three reads are asserted, since the comparisons below mean nothing if one of them fails.
    ASSERT_EQ(ReadINIFile(), 1);
    ASSERT_EQ(ReadINIFileTCP(), 1);
    ASSERT_EQ(ReadDevINIFile(), 1);
    EXPECT_EQ(Language, 2);
    EXPECT_EQ(Konf.Module(), 0);
    EXPECT_EQ(Konf.RatedI(), 100);
    EXPECT_EQ(Konf.DevType(), 1);
    EXPECT_EQ(Konf.RatedU(), 230);
    EXPECT_EQ(CommPort, 4);
    EXPECT_EQ(CommType, LinkRS485);
    EXPECT_EQ(Baudrate, 4);
    EXPECT_EQ(Parity, 2);
    EXPECT_EQ(DeviceAddr, 17);
    EXPECT_EQ(RTSFlow, 0);
    EXPECT_EQ(AutoPortClose, 0);
    EXPECT_EQ(RecTimeout, 750);
    EXPECT_EQ(Devices485[1], 17);
    EXPECT_EQ(Devices485[246], 247);
    EXPECT_EQ(NumGateways, 2);
    EXPECT_EQ(TCPPort, 1502);
    EXPECT_EQ(GatewayIndex, 1);
    EXPECT_EQ(TCPDevAddr, 5);
    EXPECT_STREQ(GatewayName[0], "Hall \"A\" \\ east");
    EXPECT_STREQ(GatewayName[1], "tab\there");
    EXPECT_STREQ(GatewayMAC[0], "00-11-22-33-44-55");
    EXPECT_EQ(DevicesTCP[1][1], 9);
    EXPECT_EQ(NumOstra, 2);
    EXPECT_EQ(OstraIndex, 1);
    EXPECT_STREQ(NameOstra[0], "M\xe4rz-Halle");
    EXPECT_STREQ(GatewayOstra[0], "10.1.2.4");
}

TEST_F(IniFiles, PythonFilesWithCrLfMissingTagsExtraSectionsAndHostileStrings) {
    // The arrays are spelled out with json::array on purpose. In plain braces, a list whose items
    // are all pairs starting with a string becomes a JSON object, and the script expects nested
    // lists.
    pyWrite("Kolv.ini", json::array({
                            json::array({"Options", json::array({json::array({"Language", "0"}),
                                                                 json::array({"RatedI", "100"})})}),
                            json::array({"Interface", json::array({json::array({"COMType", "1"}),
                                                                   json::array({"DevAddr5", "31"})})}),
                            json::array({"Unknown", json::array({json::array({"Stuff", "\"x\""})})}),
                        }));
    // The values are raw file text, so quotes and escapes are part of them. After C++ has read the
    // literal, the name stands in the file as q\"uo\\te\x01\x7f\tname and so on, with the escapes
    // still written out for the program to decode.
    pyWrite("KolvTCP.ini",
            json::array({
                json::array({"TCPComm", json::array({json::array({"NumGate", "2"}),
                                                     json::array({"Gateway", "1"})})}),
                json::array({"Gateway1",
                             json::array({json::array({"GatewayIP", "\"10.0.0.1 and a good deal more text\""}),
                                          json::array({"GatewayName", "\"q\\\"uo\\\\te\\x01\\x7f\\tname and more "
                                                                      "text than fits its slot\""})})}),
                json::array({"Gateway2", json::array({json::array({"GatewayIP", "\"10.0.0.2\""}),
                                                      json::array({"DevAddr1", "12"})})}),
                json::array({"Gateway3", json::array({json::array({"GatewayIP", "\"10.0.0.3\""})})}),
            }));
    // No tag gives the number of modules here. The count of 3 expected below comes from the
    // sections Device0 to Device2. Name has 40 digits and DHCP has trailing text, to see both cut
    // to their slots.
    pyWrite("KolvDEV.ini",
            json::array({
                json::array({"Ostrabox", json::array({json::array({"OstraIx", "2"})})}),
                json::array({"Device0", json::array({json::array({"MAC", "\"02-A9-C4-E6-00-01\""}),
                                                     json::array({"Name", "\"0123456789012345678901234567890123456789\""})})}),
                json::array({"Device1", json::array({json::array({"IP", "\"10.1.1.7\""})})}),
                json::array({"Device2", json::array({json::array({"DHCP", "\"01 on\""})})}),
            }));
    // Makes sure the script really wrote CR LF line ends, as otherwise the test would pass without
    // covering them.
    ASSERT_NE(readAll(file("Kolv.ini")).find("\r\n"), std::string::npos);

    // Start-up is used rather than the single readers because it also fills the module records
    // checked further down.
    InitINIFiles();
    EXPECT_EQ(Language, 0);
    EXPECT_EQ(Konf.RatedI(), 100);
    EXPECT_EQ(Konf.Module(), 1);  // missing tag: the default stays
    EXPECT_EQ(Konf.RatedU(), 500);
    EXPECT_EQ(CommType, LinkRS485);
    EXPECT_EQ(Devices485[4], 31);
    EXPECT_EQ(NumGateways, 2);
    // Index 1 is accepted because NumGate is 2, so the known entries are 0 and 1.
    EXPECT_EQ(GatewayIndex, 1);
    EXPECT_STREQ(GatewayIP[0], "10.0.0.1 and a ");  // cut to 15 characters
    EXPECT_EQ(std::string(GatewayName[0]), std::string("q\"uo\\te\x01\x7f\tname and more text "));
    // The cut is made after decoding: each escape counts as one character. The part up to the tab
    // makes 10 characters and "name and more text " another 19, which gives 29.
    EXPECT_EQ(std::strlen(GatewayName[0]), 29u);
    EXPECT_STREQ(GatewayIP[1], "10.0.0.2");
    EXPECT_EQ(DevicesTCP[1][0], 12);
    EXPECT_STREQ(GatewayIP[2], "");  // a third section beyond NumGate is ignored
    EXPECT_EQ(NumOstra, 3);
    EXPECT_EQ(OstraIndex, 2);
    // The 40 digits are cut to 32, and the module record further down holds the same 32.
    EXPECT_EQ(std::strlen(NameOstra[0]), 32u);
    EXPECT_STREQ(DHCPOstra[2], "01");
    // Start-up copies the stored module texts into the module records.
    EXPECT_STREQ(OstraDev[0].MAC, "02-A9-C4-E6-00-01");
    EXPECT_STREQ(OstraDev[1].IP, "10.1.1.7");
    EXPECT_EQ(std::strlen(OstraDev[0].Name), 32u);
    // Readable files are not rewritten at start-up.
    EXPECT_NE(readAll(file("Kolv.ini")).find("[Unknown]"), std::string::npos);
}

// One out-of-range value each: the global takes its default.
struct RangeCase {
    const char* section;
    const char* tag;
    const char* value;
    // Points at the program's own variable, so one loop can preset and check a different setting
    // in each row.
    int* global;
    int expected;
};

TEST_F(IniFiles, ValuesOutsideTheirRangeFallBackToTheirDefaults) {
    // Values just below or above a range, and one that is no number at all. The fallback depends
    // on the tag: DevAddr goes back to 247, but an entry of the device list such as DevAddr1 goes
    // to 0.
    const RangeCase cases[] = {
        {"Options", "Language", "4", &Language, 1},
        {"Options", "Language", "-1", &Language, 1},
        {"Interface", "COMPort", "0", &CommPort, 1},
        {"Interface", "COMPort", "17", &CommPort, 1},
        {"Interface", "COMType", "4", &CommType, 0},
        {"Interface", "Baudrate", "5", &Baudrate, 3},
        {"Interface", "Parity", "4", &Parity, 0},
        {"Interface", "DevAddr", "248", &DeviceAddr, 247},
        {"Interface", "DevAddr", "0", &DeviceAddr, 247},
        {"Interface", "DevAddr1", "300", &Devices485[0], 0},
        {"Interface", "DevAddr1", "-3", &Devices485[0], 0},
        {"Interface", "Timeout", "-5", &RecTimeout, 200},
        {"Interface", "RTSFlow", "7", &RTSFlow, 1},
        {"Interface", "COMPort", "abc", &CommPort, 1},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.tag + "=" + c.value);
        // The defaults are loaded first and then the one tested variable is set to 99, which no
        // row expects. The expected value can then only come from the read itself. A missing tag
        // would leave the 99, so an invalid value is treated differently from an absent one.
        LoadINIDefault();
        *c.global = 99;
        writeAll(file("Kolv.ini"), std::string("[") + c.section + "]\r\n" + c.tag + " = " + c.value + "\r\n");
        // A value out of range does not make the read fail. The result is 1 and only that setting
        // is replaced.
        ASSERT_EQ(ReadINIFile(), 1);
        EXPECT_EQ(*c.global, c.expected);
    }
    // Model values of the configuration.
    writeAll(file("Kolv.ini"), "[Options]\r\nModule = 2\r\nRatedI = 300\r\nDevType = 5\r\nRatedU = 40000\r\n");
    // The model values are reached through the functions of Konf and not through plain int
    // variables, so they cannot be rows of the table above.
    ASSERT_EQ(ReadINIFile(), 1);
    EXPECT_EQ(Konf.Module(), 1);
    EXPECT_EQ(Konf.RatedI(), 500);
    EXPECT_EQ(Konf.DevType(), 0);
    EXPECT_EQ(Konf.RatedU(), 500);

    // Counts are cut to 256, indexes must name a known entry.
    std::string tcp = "[TCPComm]\r\nNumGate = 100000\r\nGateway = 300\r\nDevAddr = 0\r\nTCPPort = 70000\r\n";
    // A count and an index are treated differently when too large: NumGate 100000 is cut to 256,
    // but Gateway 300 is not cut to 255 and becomes 0. The port and the device address take their
    // defaults, 502 and 247.
    writeAll(file("KolvTCP.ini"), tcp);
    ASSERT_EQ(ReadINIFileTCP(), 1);
    EXPECT_EQ(NumGateways, 256);
    EXPECT_EQ(GatewayIndex, 0);
    EXPECT_EQ(TCPDevAddr, 247);
    EXPECT_EQ(TCPPort, 502);
    writeAll(file("KolvTCP.ini"), "[TCPComm]\r\nNumGate = 1\r\nGateway = 1\r\n");
    ASSERT_EQ(ReadINIFileTCP(), 1);
    EXPECT_EQ(GatewayIndex, 0);  // only gateway 0 exists
    // A negative count ends as 0, so no loop over the gateways runs with it.
    writeAll(file("KolvTCP.ini"), "[TCPComm]\r\nNumGate = -4\r\n");
    ASSERT_EQ(ReadINIFileTCP(), 1);
    EXPECT_EQ(NumGateways, 0);

    std::string dev = "[Ostrabox]\r\nOstraIx = 400\r\n";
    // 300 sections are more than the 256 entries kept. The index 400 lies beyond the kept entries
    // and becomes 0.
    for (int i = 0; i < 300; ++i) dev += "[Device" + std::to_string(i) + "]\r\nIP = \"10.0.0.1\"\r\n";
    writeAll(file("KolvDEV.ini"), dev);
    ASSERT_EQ(ReadDevINIFile(), 1);
    EXPECT_EQ(NumOstra, 256);
    EXPECT_EQ(OstraIndex, 0);
    // A file with only a comment is readable, so the result is 1 and the file is not taken for a
    // broken one.
    writeAll(file("KolvDEV.ini"), "; nothing but a comment\r\n");
    ASSERT_EQ(ReadDevINIFile(), 1);
    EXPECT_EQ(NumOstra, 0);  // no section at all: not -1
}

TEST_F(IniFiles, UnparsableFileIsKeptAsBakBeforeTheDefaultsAreWritten) {
    // The first four lines are well formed and only the last has no equals sign. One such line is
    // enough to refuse the whole file: NumGateways must end as 0 although NumGate = 1 was read
    // before it.
    const std::string broken =
        "[TCPComm]\r\nNumGate = 1\r\n[Gateway1]\r\nGatewayIP = \"10.0.0.9\"\r\nthis line is no item\r\n";
    writeAll(file("KolvTCP.ini"), broken);
    InitINIFiles();
    EXPECT_EQ(NumGateways, 0);
    ASSERT_TRUE(exists("KolvTCP.ini.bak"));
    // The copy is compared byte for byte, so the broken line and the line ends must survive as
    // well.
    EXPECT_EQ(readAll(file("KolvTCP.ini.bak")), broken);
    EXPECT_EQ(dump("KolvTCP.ini")["TCPComm"]["NumGate"], "0");
    EXPECT_FALSE(exists("Kolv.ini.bak"));  // missing files are only written
}

// A settings file that cannot be taken is never lost under the defaults:
// each case leaves the old bytes in "<name>.bak" (or the file itself).
TEST_F(IniFiles, AFileThatCannotBeTakenIsKeptBeforeTheDefaultsAreWritten) {
    const std::string modules = "[Ostrabox]\r\nNumOstra = 1\r\n[Device0]\r\nIP = \"10.1.1.5\"\r\n";
    struct Case {
        const char* name;
        std::string file;     // as it lies in the folder
        std::string content;
        std::string keptAs;   // where the old bytes are afterwards
    };
    // 17u << 20 is 17,825,792 characters in one comment line. The syntax is valid, so size is the
    // only reason to refuse this file.
    const std::string huge = "; " + std::string(17u << 20, 'x') + "\r\n";
    // The first case moves the refused file to its ".bak" name. In the second, capital K sorts
    // before small k, so KolvDEV.INI is the file read and it stays where it is.
    const Case cases[] = {
        {"over the size limit", "KolvDEV.ini", huge, "KolvDEV.ini.bak"},
        {"two spellings: the first in name order is read", "KolvDEV.INI", modules, "KolvDEV.INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left by the case before would change which file is found, so each case starts in a
        // new, empty folder under the same path.
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        writeAll(file(c.file.c_str()), c.content);
        // The second spelling lists no module. This makes the count after the loop tell which of
        // the two files was read.
        if (c.file == "KolvDEV.INI") writeAll(file("kolvdev.ini"), "[Ostrabox]\r\nNumOstra = 0\r\n");
        InitINIFiles();
        EXPECT_EQ(readAll(file(c.keptAs.c_str())), c.content);
    }
    // The globals still hold the result of the last case: 1 comes from the [Device0] section of
    // KolvDEV.INI, where kolvdev.ini would have given 0.
    EXPECT_EQ(NumOstra, 1) << "the module list of the file read";
}

TEST_F(IniFiles, ModuleFileIsOneFileWhateverItsCase) {
    writeAll(file("kolvdev.INI"), "[Ostrabox]\r\nOstraIx = 0\r\n[Device0]\r\nIP = \"10.1.1.5\"\r\n");
    ASSERT_EQ(ReadDevINIFile(), 1);
    EXPECT_EQ(NumOstra, 1);
    EXPECT_STREQ(IPOstra[0], "10.1.1.5");
    setSlot(NameOstra[0], "renamed");
    // The write must go back to the spelling found in the folder. With a fixed name, a second file
    // would appear beside the first on a file system that tells case apart, and the count of names
    // below would be 2.
    NewDevINIFile();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    ASSERT_EQ(names.size(), 1u) << names[0];
    EXPECT_EQ(names[0], "kolvdev.INI");
    EXPECT_NE(readAll(file("kolvdev.INI")).find("renamed"), std::string::npos);
}

TEST_F(IniFiles, NoPasswordIsEverWritten) {
    NumGateways = 1;
    setSlot(GatewayIP[0], "10.0.0.1");
    // The record with the password gets the same address as the gateway that is written, so the
    // secret sits in memory next to data that does reach the file.
    setSlot(NBD[0].IP, "10.0.0.1");
    setSlot(NBD[0].Password, "s3cret-pass");
    NewINIFile();
    NewINIFileTCP();
    NewDevINIFile();
    for (const char* name : {"Kolv.ini", "KolvTCP.ini", "KolvDEV.ini"}) {
        const std::string text = readAll(file(name));
        // Searching for the beginning of the password also finds one that was cut short. The next
        // check leaves out the first letter of the tag, so it matches both Password and password.
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << name;
        EXPECT_EQ(text.find("assword"), std::string::npos) << name;
    }
}

// A settings file that cannot be written keeps its old bytes, and the user
// is told once in a run, with the file's name; a new run tells again.
TEST_F(IniFiles, AFailedWriteKeepsTheOldFileAndIsShownOncePerRun) {
    const std::string old = "[Settings]\r\nLanguage = 2\r\nComPort = 3\r\n";
    struct Case {
        const char* name;
        std::function<std::string()> prepare;  // the folder KOLVDESK_HOME names
        // False for the case that rests on folder permissions, which do not stop root. That case
        // is skipped when the tests run as root.
        bool asRootToo;
    };
    const std::string base = dir_.path();
    const Case cases[] = {
        {"the write stops midway, as on a full disk",
         [&] {
             writeAll(base + "/Kolv.ini", old);
             return base;
         },
         true},
        {"the settings file is a folder",
         [&] {
             std::filesystem::create_directories(base + "/Kolv.ini");
             return base;
         },
         true},
        {"the folder lies under a plain file",
         [&] {
             writeAll(base + "/plain", old);
             return base + "/plain/sub";
         },
         true},
        {"a read-only folder",
         [&] {
             writeAll(base + "/Kolv.ini", old);
             std::filesystem::permissions(base, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
             return base;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.asRootToo && geteuid() == 0) continue;  // root writes anyway
        // Write permission must be back before the folder can be emptied.
        std::filesystem::permissions(base, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        const std::string home = c.prepare();
        // Takes over from the fixture's setting for this case only, because one case puts the home
        // folder below the test folder.
        ScopedEnv env("KOLVDESK_HOME", home.c_str());
        const std::string path = home + "/Kolv.ini";
        // True for the first and last case. In the second the path is a folder and in the third
        // nothing can exist there, so there are no old bytes to compare.
        const bool hadFile = std::filesystem::is_regular_file(path);

        // Lives across both runs, so its messages add up: one after the first run and two after
        // the second.
        rt::test::Driver ui;
        for (int run = 0; run < 2; ++run) {
            ResetProgramState();
            {
                // The limit covers only the writes and ends with this block. It applies in each
                // case, which is why KolvTCP.ini must be absent even where Kolv.ini alone is
                // blocked by a folder of that name.
                testutil::ScopedFileSizeLimit limit(8);
                // The writers return 1 although nothing could be written, so the message is the
                // only sign of the failure. Three failed writes in a run must give one message,
                // and it names Kolv.ini because that write fails first.
                EXPECT_EQ(NewINIFile(), 1);
                EXPECT_EQ(NewINIFile(), 1);
                EXPECT_EQ(NewINIFileTCP(), 1);
            }
            ASSERT_EQ(ui.messages().size(), static_cast<std::size_t>(run + 1));
            const std::string& text = ui.messages().back().text;
            EXPECT_NE(text.find("\"" + path + "\""), std::string::npos) << text;
            EXPECT_NE(text.find("cannot"), std::string::npos) << text;
            if (hadFile) EXPECT_EQ(readAll(path), old);
            EXPECT_FALSE(std::filesystem::exists(home + "/KolvTCP.ini"));
        }
        // Gives the permission back after the read-only case too, so that the folder can be
        // deleted when the test ends.
        std::filesystem::permissions(base, std::filesystem::perms::owner_all);
        for (const auto& e : std::filesystem::directory_iterator(base))
            EXPECT_EQ(e.path().filename().string().rfind(".Kolv", 0), std::string::npos) << "temporary left";
    }
}

}  // namespace
