// Configuration files "*.Ko0": the three variants byte for byte, opening
// them back, malformed files, the description, the menu commands.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <filesystem>

#include "app/Kolv.h"
#include "app/ConfigFile.h"
#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "runtime/tcp/tcp.h"
#include "tests/network/loopback_listener.h"
#include "tests/runtime/test_util.h"
#include "tests/support/shell_fixture.h"
#include "runtime/ui/testdriver.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"

using namespace kolv;
using testutil::readAll;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::writeAll;

namespace {

// Ends in a slash, so a bare file name such as "basic.Ko0" can be appended directly.
const std::string kGolden = std::string(KOLV_SOURCE_DIR) + "/tests/cfgfile/golden/";

// Date and time are constants here because the written files are compared byte for byte with the
// golden files; a real clock would change them on each run.
MainPanelTexts fixedTexts() {
    MainPanelTexts t;
    t.date = "18.12.2026";
    t.time = "20:30:05";
    t.uPrim = "U prim [V]";
    t.iPrim = "I prim [A]";
    t.digout1 = "Output 1";
    t.digout2 = "Output 2";
    t.limit1Label = "Limit ";
    t.limit2Label = "Hysteresis ";
    t.pulseLabel = "Pulses ";
    t.description = "Description";
    t.address = "Address";
    t.commByte = "Interface";
    return t;
}

// A configuration with a different value in every field the file carries.
DeviceConfig sample(int devType) {
    DeviceConfig r;
    r.setModule(1);
    r.setDevType(static_cast<int16_t>(devType));
    r.setRatedU(400);
    r.setRatedI(100);
    r.setUrPrim(20000.0f);
    r.setUrSec(100);
    r.setIrPrim(1500.0f);
    r.setIrSec(1.0f);
    // The two device types get different values, 20 and 3, so a value left over from the other
    // record shows up after a load.
    r.setSystem(devType ? 20 : 3);
    r.setEnergyControl(0x4F);
    r.setDigout(0, 0x41);
    r.setDigout(1, 0x12);
    r.setLimit1(0, 1200);
    r.setLimit1(1, -300);
    r.setLimit2(0, 1100);
    r.setLimit2(1, -250);
    r.setPulseConst(0, 1000);
    r.setPulseConst(1, 250);
    r.setDescriptionText("Feeder 3\nHall B");
    r.setAddress(17);
    r.setCommByte(devType == 2 ? 0x4B : 0x0B);
    r.setDisplay(0x2A);
    // Negative on purpose: the field must keep its sign in the file, where it is expected as "-2"
    // in column 23.
    r.setImage(-2);
    r.setLogger(0x0E00);
    // For device type 0 these fields stay as the constructor left them, because the basic file has
    // no columns for them.
    if (devType) {
        r.setFreq(0x44);
        r.setDispMode(0x9D);
        for (int i = 0; i < DeviceConfig::PagesSize; ++i) {
            // Neighbouring elements differ, so a shifted or swapped list is noticed: Loop starts
            // 1, 12, 23 and User starts 255, 248, 241.
            r.Loop()[i] = static_cast<uint8_t>(i * 11 + 1);
            r.User()[i] = static_cast<uint8_t>(255 - i * 7);
        }
        r.setMean_Log(0x0105);
        for (int i = 0; i < 9; ++i) {
            // Three used slots, 10, 11 and 12, then 255 in the other six. The list below uses two
            // slots, 3 and 4, so the two nine-element lists cannot be mistaken for each other.
            r.MeanMeas()[i] = static_cast<uint8_t>(i < 3 ? 10 + i : 255);
            r.MinMaxLogger()[i] = static_cast<uint8_t>(i < 2 ? 3 + i : 255);
        }
    }
    return r;
}

class ConfigFiles : public ::testing::Test {
protected:
    // A user who confirms every error and declines every question.
    rt::test::Driver ui;
    // Built on ui, so it has to be declared after it; members are constructed in the order of
    // declaration.
    kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
    void SetUp() override {
        ResetProgramState();
        // The log is shared between tests, and several of them expect it to be empty or to hold
        // exactly one message, so earlier entries have to go first.
        kolv::test::messageLog().clear();
    }
    std::string path(const char* name) const { return dir_.file(name); }

    TempDir dir_;
    TempDir home_;
    // Reads the path of home_ in its initialiser and so must stay below it. Members are destroyed
    // in reverse order, which ends this setting before the folder object goes away.
    ScopedEnv env_{"KOLVDESK_HOME", home_.path().c_str()};
};

// Looks for one matching entry anywhere in the log and ignores the rest. A test that allows no
// further message must check the size of the log as well.
bool sawError(int heading, int text) {
    for (const auto& m : kolv::test::messageLog())
        if (m.function == "Error" && m.heading == heading && m.text == text) return true;
    return false;
}

// One row of the table below. devType is a row code and not the device type of the record: codes 1
// and 2 both build the record with sample(1).
struct Variant {
    const char* golden;
    int devType;  // 2: extended on the Ostrabox link
    int link;
    // The number of fields per line, which equals the number of tabs because the last field has
    // one too.
    int columns;
};

TEST_F(ConfigFiles, ThreeVariantsAreWrittenByteForByteAndOpenBackIntoTheSameRecord) {
    const Variant variants[] = {
        {"basic.Ko0", 0, LinkRS485, 25},
        {"extended.Ko0", 1, LinkGateway, 31},
        {"extended_minmax.Ko0", 2, LinkOstrabox, 32},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.golden);
        DeviceConfig r = sample(v.devType ? 1 : 0);
        // 0x4B is the 0x0B from sample() with bit 6 (0x40) added. That bit lets the file carry the
        // Ostrabox link: opening this file must give LinkOstrabox, opening the two with 0x0B gives
        // LinkRS232.
        if (v.devType == 2) r.setCommByte(0x4B);
        EXPECT_EQ(ConfigFileColumns(r, v.link), v.columns);
        const std::string out = path(v.golden);
        ASSERT_EQ(WriteConfigFile(out.c_str(), r, v.link, fixedTexts(), r.DescriptionText()), 1);
        const std::string bytes = readAll(out);
        EXPECT_EQ(bytes, readAll(kGolden + v.golden));
        // Two lines, CR LF, a tab after every field.
        const auto crlf = bytes.find("\r\n");
        ASSERT_NE(crlf, std::string::npos);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        const std::string title = bytes.substr(0, crlf);
        // Cuts out the second line without its line end: two bytes skipped after the title, two
        // more dropped at the end, hence the minus 4.
        const std::string values = bytes.substr(crlf + 2, bytes.size() - crlf - 4);
        EXPECT_EQ(std::count(title.begin(), title.end(), '\t'), v.columns);
        EXPECT_EQ(std::count(values.begin(), values.end(), '\t'), v.columns);
        EXPECT_EQ(values.back(), '\t');

        // Open into a record that differs in every carried field.
        DeviceConfig loaded = sample(v.devType ? 0 : 1);
        loaded.setDescriptionText("old");
        loaded.setSystem(0);
        loaded.setAddress(1);
        loaded.setCommByte(0);
        loaded.setModule(0);
        // No list from sample() contains a 7, so a slot that opening the file failed to set stands
        // out. The same filler goes into the three lists below.
        std::memset(loaded.MinMaxLogger(), 7, 9);
        std::memset(loaded.MeanMeas(), 7, 9);
        std::memset(loaded.Loop(), 7, DeviceConfig::PagesSize);
        std::memset(loaded.User(), 7, DeviceConfig::PagesSize);
        loaded.setFreq(9);
        loaded.setDispMode(9);
        loaded.setMean_Log(9);
        // Starts from the written record; the two conditions below then adjust the parts that the
        // shorter variants do not carry.
        DeviceConfig expected = r;
        if (v.devType == 0) {
            // The basic file leaves the extended fields as they were.
            for (int off = DeviceConfig::OffFreq; off < DeviceConfig::Size; ++off) expected.raw[off] = loaded.raw[off];
        }
        // The 31-column file has no column for the min/max list. Opening it must set the nine
        // slots to 255, neither keeping the 7s from above nor bringing back the 3 and 4 of the
        // written record.
        if (v.devType == 1) std::memset(expected.MinMaxLogger(), 255, 9);
        // Starts on a link that none of the three files leads to, so the check of CommType below
        // proves that opening the file changed it.
        kolv::test::StartWith({.link = LinkGateway});
        ASSERT_EQ(OpenConfigFile(out.c_str(), loaded), 1);
        // Compares the complete raw record, so a field changed by mistake fails the test even if
        // no accessor is checked for it.
        EXPECT_EQ(0, std::memcmp(loaded.raw, expected.raw, DeviceConfig::Size));
        EXPECT_EQ(loaded.DescriptionText(), "Feeder 3\nHall B");
        // The gateway link does not survive the file: the 31-column variant is written with
        // LinkGateway and comes back as LinkRS232.
        EXPECT_EQ(CommType, v.devType == 2 ? LinkOstrabox : LinkRS232);
        EXPECT_TRUE(kolv::test::messageLog().empty());
    }
}

TEST_F(ConfigFiles, ListFieldsAreThreeCharactersPerElement) {
    DeviceConfig r = sample(1);
    const std::string line = ConfigValueLine(r, ConfigColumnsExt, fixedTexts(), "");
    std::vector<std::string> fields;
    std::string f;
    // A field is stored when its tab arrives, and text after the last tab is dropped. The 31
    // fields expected below therefore mean 31 tabs.
    for (char c : line) {
        if (c == '\t') {
            fields.push_back(f);
            f.clear();
        } else {
            f += c;
        }
    }
    ASSERT_EQ(fields.size(), 31u);
    // Each number is padded to three characters, with commas between them: 22 elements take 22 * 3
    // + 21 = 87 characters.
    EXPECT_EQ(fields[27].size(), 87u);
    EXPECT_EQ(fields[27].substr(0, 12), "  1, 12, 23,");
    EXPECT_EQ(fields[30], " 10, 11, 12,255,255,255,255,255,255");
    // Floating-point fields have six decimals, even for whole numbers.
    EXPECT_EQ(fields[5], "20000.000000");
    EXPECT_EQ(fields[8], "1.000000");
    EXPECT_EQ(fields[9], "20");  // the network type alone
    EXPECT_EQ(fields[23], "-2");
}

// A file, then what opening it must do.
struct Malformed {
    const char* name;
    std::string content;  // nullptr-like: "<missing>" means no file
    int result;
    int heading, text;  // expected message, -1 none
};

// Makes a title line with the given number of tabs and no line end: line1(2) is "T0", tab, "T1",
// tab.
std::string line1(int tabs) {
    std::string s;
    for (int i = 0; i < tabs; ++i) s += "T" + std::to_string(i) + "\t";
    return s;
}

TEST_F(ConfigFiles, MalformedFilesGiveTheirMessageAndChangeNothing) {
    // Titles with 25, 31 or 32 tabs are the accepted ones, so 30 and 33 lie just outside. The last
    // two rows have an accepted title but no second line; the basic one even lacks the line end. A
    // file that cannot be opened gives message 2/5, a file with the wrong format 3/6.
    const Malformed cases[] = {
        {"missing file", "<missing>", 0, 2, 5},
        {"empty file", "", 0, 3, 6},
        {"30 tabs in line 1", line1(30) + "\r\n" + line1(30) + "\r\n", 0, 3, 6},
        {"33 tabs in line 1", line1(33) + "\r\n" + line1(33) + "\r\n", 0, 3, 6},
        {"no tabs", "Date Time\r\n1 2\r\n", 0, 3, 6},
        {"no line 2 (extended)", line1(31) + "\r\n", 0, 3, 6},
        {"no line 2 (basic)", line1(25), 0, 3, 6},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, because exactly one message is expected per file.
        kolv::test::messageLog().clear();
        const std::string p = path("bad.Ko0");
        // Takes away the file of the previous row, so that "<missing>" holds wherever that row
        // stands in the table.
        std::filesystem::remove(p);
        if (c.content != "<missing>") writeAll(p, c.content);
        kolv::test::StartWith({.link = LinkGateway});
        // Done after the start, so a settings file found at the end can only have been written by
        // the open.
        std::filesystem::remove(IniPath(IniFileName));
        Konf = sample(0);
        // A copy taken before the open; a refused file must leave the record identical to it, byte
        // for byte.
        const DeviceConfig before = Konf;
        EXPECT_EQ(OpenConfigFile(p.c_str(), Konf), c.result);
        EXPECT_TRUE(sawError(c.heading, c.text));
        EXPECT_EQ(kolv::test::messageLog().size(), 1u);
        EXPECT_EQ(0, std::memcmp(Konf.raw, before.raw, DeviceConfig::Size));
        EXPECT_EQ(CommType, LinkGateway);
        EXPECT_FALSE(std::filesystem::exists(IniPath(IniFileName)));  // the settings file is not touched
    }
}

// Gateway g and module g share TCP slot g: a file that changes the link type
// closes the connection made under the old one; a file of the same type keeps it.
TEST_F(ConfigFiles, AFileThatChangesTheLinkTypeClosesTheConnection) {
    struct Case {
        int before;
        bool moduleFile;  // the file's configuration has the Ethernet module
        int after;
        bool closed;
    };
    // The new link depends on the file alone: a module file leads to LinkOstrabox and a serial
    // file to LinkRS232. The connection is closed in the two rows where that differs from the link
    // in use.
    const Case cases[] = {
        {LinkGateway, true, LinkOstrabox, true},
        {LinkOstrabox, true, LinkOstrabox, false},
        {LinkOstrabox, false, LinkRS232, true},
        {LinkRS232, false, LinkRS232, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + (c.moduleFile ? " + module file" : " + serial file"));
        DeviceConfig r = sample(1);
        r.setCommByte(c.moduleFile ? 0x4B : 0x0B);
        const std::string p = path("link.Ko0");
        ASSERT_EQ(WriteConfigFile(p.c_str(), r, c.moduleFile ? LinkOstrabox : LinkRS232, fixedTexts(),
                                  r.DescriptionText()),
                  1);
        // A new listener for each row, so a close seen in one row cannot be counted in the next.
        network_test::LoopbackListener gw;
        kolv::test::StartWith(kolv::test::ThroughGateway({}, "127.0.0.1", gw.port(), std::nullopt));
        ASSERT_EQ(InitTCPConnection(), 1);
        ASSERT_TRUE(gw.accept());
        // The network connection stands for the one of the link in use; no
        // settings file starts a serial or module link with a gateway connected.
        CommType = c.before;
        ASSERT_EQ(OpenConfigFile(p.c_str(), Konf), 1);
        EXPECT_EQ(CommType, c.after);
        // Checked from both ends: here the program's own count of open connections, below what the
        // peer sees.
        EXPECT_EQ(rt::tcpOpenConnections() == 0, c.closed);
        EXPECT_EQ(gw.closedByProgram(c.closed ? 2000 : 100), c.closed) << "the gateway sees it";
        // Two rows expect the connection to stay open. It has to be closed here, or the count of
        // open connections in the next row would start above zero.
        CloseTCPConnection(AllTCPSlots);
    }
    // Port and gateway address are globals that outlive this test; without the reset, later tests
    // would find those of the listener.
    TCPPort = DefaultTCPPort;
    GatewayIP[0][0] = '\0';
}

TEST_F(ConfigFiles, ShortAndHandEditedValueLinesLoadWhatIsThere) {
    // The title has 31 columns, so the files below count as extended however few values their
    // second line holds.
    const std::string title = ConfigTitleLine(ConfigColumnsExt, fixedTexts());
    struct Case {
        const char* name;
        std::string values;
        // Gets the record before and after the open, so a row can also check that a field kept its
        // old value. The lambdas below capture nothing, which lets them convert to this plain
        // function pointer.
        void (*check)(const DeviceConfig& before, const DeviceConfig& r);
    };
    // Columns count from 0: 0 and 1 are date and time, 2 the interface, 3 RatedU, 4 RatedI, 5
    // UrPrim, 6 UrSec, 7 IrPrim, 8 IrSec, 9 the system byte, 19 the description, 20 the address
    // and 27 the Loop list.
    const Case cases[] = {
        {"fewer fields keep the previous values", "d\tt\t0\t230\t500\t400.5\t230\t",
         [](const DeviceConfig& b, const DeviceConfig& r) {
             EXPECT_EQ(r.Module(), 0);
             EXPECT_EQ(r.RatedU(), 230);
             EXPECT_EQ(r.RatedI(), 500);
             EXPECT_FLOAT_EQ(r.UrPrim(), 400.5f);
             EXPECT_EQ(r.UrSec(), 230);
             // The line ends after column 6, so this field in column 7 and the ones behind it keep
             // what the record held before.
             EXPECT_EQ(r.IrPrim(), b.IrPrim());
             EXPECT_EQ(r.Address(), b.Address());
             EXPECT_EQ(0, std::memcmp(r.Loop(), b.Loop(), DeviceConfig::PagesSize));
             EXPECT_EQ(r.DevType(), 1);
         }},
        {"interface 5 is module 1, blanks and signs", "d\tt\t5\t  +231xyz\t-0\t 1e3\t",
         [](const DeviceConfig&, const DeviceConfig& r) {
             EXPECT_EQ(r.Module(), 1);
             // Leading blanks and a plus sign are accepted, and reading stops at the first
             // character that is no digit: "  +231xyz" gives 231.
             EXPECT_EQ(r.RatedU(), 231);
             EXPECT_EQ(r.RatedI(), 0);
             EXPECT_FLOAT_EQ(r.UrPrim(), 1000.0f);
         }},
        {"no digits give 0, overlong numbers are cut to the field", "d\tt\t1\tabc\t70000\tnan\t",
         [](const DeviceConfig&, const DeviceConfig& r) {
             EXPECT_EQ(r.RatedU(), 0);
             // The number is cut to 16 bits: 70000 - 65536 = 4464.
             EXPECT_EQ(r.RatedI(), static_cast<int16_t>(70000));
             // "nan" must come out as 0 and must not reach the record as a NaN, which would
             // compare unequal even to itself.
             EXPECT_EQ(r.UrPrim(), 0.0f);
         }},
        {"overlong description is cut to 47 bytes",
         "d\tt\t1\t400\t500\t1\t1\t1\t1\t4\t15\t128\t128\t0\t0\t0\t0\t100\t100\t" + std::string(120, 'x') + "\x01y\t",
         [](const DeviceConfig&, const DeviceConfig& r) {
             EXPECT_EQ(r.DescriptionText(), std::string(47, 'x'));
             // Index 47 holds the terminating zero, so 47 bytes is the longest text that fits.
             EXPECT_EQ(r.Description()[47], '\0');
         }},
        {"a list field cut short reads no further than its end",
         "d\tt\t1\t400\t500\t1\t1\t1\t1\t4\t15\t128\t128\t0\t0\t0\t0\t100\t100\tx\t3\t11\t8\t0\t0\t2\t16\t  1, 2"
         "\t",
         [](const DeviceConfig& b, const DeviceConfig& r) {
             EXPECT_EQ(r.Loop()[0], 1);
             EXPECT_EQ(r.Loop()[1], 2);
             // The list ends after two numbers; the remaining elements keep their old values and
             // are not set to 0.
             for (int i = 2; i < DeviceConfig::PagesSize; ++i) EXPECT_EQ(r.Loop()[i], b.Loop()[i]) << i;
             EXPECT_EQ(0, std::memcmp(r.User(), b.User(), DeviceConfig::PagesSize));
         }},
        {"a system byte outside the network types is taken unchanged, column 9 sets the whole byte",
         "d\tt\t1\t400\t500\t1\t1\t1\t1\t131\t",
         [](const DeviceConfig&, const DeviceConfig& r) {
             // 131 is 0x83. The byte is stored whole, while Netzart answers 1 for it.
             EXPECT_EQ(r.System(), 131);
             EXPECT_EQ(Netzart(r), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kolv::test::messageLog().clear();
        const std::string p = path("short.Ko0");
        writeAll(p, title + "\r\n" + c.values + "\r\n");
        DeviceConfig r = sample(1);
        // Differs from the 17 in sample(), so the check that the address was kept cannot pass by
        // way of a default.
        r.setAddress(33);
        const DeviceConfig before = r;
        ASSERT_EQ(OpenConfigFile(p.c_str(), r), 1);
        EXPECT_TRUE(kolv::test::messageLog().empty());
        c.check(before, r);
    }
}

TEST_F(ConfigFiles, DescriptionLineFeedsTravelAs0x01AndBreaksCannotShiftColumns) {
    DeviceConfig r = sample(0);
    const std::string p = path("desc.Ko0");
    // The line feed becomes the byte 0x01, while the tab and the carriage return each become a
    // blank. A raw tab would add a column and a raw line break would end the value line early.
    ASSERT_EQ(WriteConfigFile(p.c_str(), r, LinkRS232, fixedTexts(), "Line one\nLine\ttwo\rend"), 1);
    const std::string bytes = readAll(p);
    EXPECT_NE(bytes.find("\tLine one\x01Line two end\t"), std::string::npos);
    // 25 tabs in each of the two lines.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\t'), 50);
    DeviceConfig back = sample(0);
    ASSERT_EQ(OpenConfigFile(p.c_str(), back), 1);
    // The line feed comes back, but the tab and the carriage return stay blanks: the conversion
    // cannot be undone for them.
    EXPECT_EQ(back.DescriptionText(), "Line one\nLine two end");

    // A description box holding more than 47 bytes is cut, not overflowing.
    const std::string longText(80, 'L');
    ASSERT_EQ(WriteConfigFile(p.c_str(), r, LinkRS232, fixedTexts(), longText), 1);
    EXPECT_NE(readAll(p).find("\t" + std::string(47, 'L') + "\t"), std::string::npos);

    // Titles with tabs cannot shift the columns either.
    MainPanelTexts t = fixedTexts();
    t.uPrim = "U\tprim";
    const std::string titles = ConfigTitleLine(25, t);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), '\t'), 25);
}

TEST_F(ConfigFiles, CosPhiBitIsLostOnSaveAndLoad) {
    DeviceConfig r = sample(0);
    // 0x83 is network type 3 with bit 7 set. Saving writes the type alone, "3", and opening puts
    // that number into the whole byte, so bit 7 is gone afterwards.
    r.setSystem(0x83);
    const std::string p = path("cos.Ko0");
    ASSERT_EQ(WriteConfigFile(p.c_str(), r, LinkRS232, fixedTexts(), ""), 1);
    ASSERT_EQ(OpenConfigFile(p.c_str(), r), 1);
    EXPECT_EQ(r.System(), 3);
}

TEST_F(ConfigFiles, FailedSaveReportsErrFileOpenAndKeepsTheOldFile) {
    // Missing folder: the file cannot be created.
    const std::string missing = path("no/such/folder/x.Ko0");
    EXPECT_EQ(WriteConfigFile(missing.c_str(), sample(0), LinkRS232, fixedTexts(), ""), 0);
    // The same message as for a missing file on opening; heading 2 with text 5 covers both
    // directions.
    EXPECT_TRUE(sawError(2, 5));
    // A target that cannot be replaced (a folder of that name): the close fails.
    kolv::test::messageLog().clear();
    const std::string target = path("busy.Ko0");
    std::filesystem::create_directory(target);
    // The entry inside makes the folder non-empty, so it can neither be replaced by a file nor
    // removed like an empty folder. It also shows afterwards whether the folder was touched.
    writeAll(target + "/keep", "x");
    EXPECT_EQ(WriteConfigFile(target.c_str(), sample(0), LinkRS232, fixedTexts(), ""), 0);
    EXPECT_TRUE(sawError(2, 5));
    EXPECT_EQ(readAll(target + "/keep"), "x");
    size_t entries = 0;
    // Adds 1 per regular file. The iterator does not go into subfolders, so "keep" is not counted
    // and a leftover temporary next to the target would be.
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 0u);  // no temporary left behind
}

// A locale with a decimal comma: an installed one, else one built into a
// temporary folder with localedef.
const char* commaLocale(const TempDir& dir, std::unique_ptr<ScopedEnv>& locpath) {
    // A successful setlocale also switches the locale, so on return the found one is already
    // active; the caller relies on that.
    for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, n)) return n;
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
    // localedef can end with a non-zero code and still have written the locale, so it counts as
    // failed only if the output is missing too.
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir.file("de_DE.UTF-8"))) return nullptr;
    // Must be set before the setlocale below, which searches this folder. The caller owns the
    // object, so the setting lasts as long as the caller needs the locale.
    locpath = std::make_unique<ScopedEnv>("LOCPATH", dir.path().c_str());
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") ? "de_DE.UTF-8" : nullptr;
}

TEST_F(ConfigFiles, NumbersUseThePointWhateverTheLocale) {
    TempDir locales;
    // Declared after locales and therefore destroyed first: the variable stops pointing to the
    // folder before the folder object goes away.
    std::unique_ptr<ScopedEnv> locpath;
    if (!commaLocale(locales, locpath)) GTEST_SKIP() << "no locale with a decimal comma";
    // Makes sure the comma is really in effect; otherwise the test would pass without testing
    // anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    DeviceConfig r = sample(0);
    r.setIrPrim(12.5f);
    const std::string p = path("loc.Ko0");
    ASSERT_EQ(WriteConfigFile(p.c_str(), r, LinkRS232, fixedTexts(), ""), 1);
    DeviceConfig back = sample(1);
    ASSERT_EQ(OpenConfigFile(p.c_str(), back), 1);
    // The numeric locale belongs to the whole process, so it is put back once saving and loading
    // are done; later tests would otherwise run with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_NE(readAll(p).find("\t12.500000\t"), std::string::npos);
    EXPECT_FLOAT_EQ(back.IrPrim(), 12.5f);
    EXPECT_FLOAT_EQ(back.UrPrim(), 20000.0f);
}

// ---- menu commands, inside the shell -----------------------------------------

class ConfigMenus : public kolv::test::ShellTest {
protected:
    void SetUp() override {
        // The base class has to start the shell first; clearing the log afterwards also drops
        // messages from that start.
        ShellTest::SetUp();
        kolv::test::messageLog().clear();
    }
    std::string path(const char* name) const { return dir_.file(name); }
    // Needs at least one file dialog to have been shown, because back() on an empty list is
    // undefined.
    const rt::ui::FileRequest& lastDialog() const { return ui.fileDialogs().back().request; }
    TempDir dir_;
};

TEST_F(ConfigMenus, SaveAndOpenCommandsThroughTheFileDialog) {
    // Save on the Ostrabox link: bit 6 goes into Konf, 32 columns, the
    // title line takes the main panel's texts and the value line its
    // description box.
    kolv::test::StartWith({.link = LinkOstrabox});
    Konf = sample(1);
    Konf.setCommByte(0x0B);
    SetCtrlVal(MainPanel, 91, "Hall 3\nfeeder");
    // The answer is queued before the command runs, since the command asks for the file and
    // finishes within the one call below.
    ui.pickFile(path("saved.Ko0"));
    CmSaveToFile(0, 0, nullptr, 0);
    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    EXPECT_EQ(lastDialog().buttonLabel, FileSelectSave);
    EXPECT_EQ(lastDialog().defaultFile, "*.Ko0");
    EXPECT_EQ(lastDialog().title, "Save configuration");  // ring 110 of the main panel
    EXPECT_STREQ(filename, path("saved.Ko0").c_str());
    // 0x0B with bit 6 added; the save changes the record in memory as well as the file.
    EXPECT_EQ(Konf.CommByte(), 0x4B);
    const std::string saved = readAll(path("saved.Ko0"));
    const std::string first = saved.substr(0, saved.find("\r\n"));
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 32);
    const MainPanelTexts shown = CurrentMainPanelTexts();
    EXPECT_EQ(first, ConfigTitleLine(32, shown));
    // Without this check, the comparison above could also pass with texts that are empty on both
    // sides.
    EXPECT_FALSE(shown.uPrim.empty());
    // The literal is split because a hex escape takes in all hex digits that follow: "\x01feed"
    // would swallow the f, e, e and d.
    EXPECT_NE(saved.find("Hall 3\x01" "feeder"), std::string::npos);

    // The next save offers the last file.
    ui.cancelFile();
    CmSaveToFile(0, 0, nullptr, 0);
    EXPECT_EQ(lastDialog().defaultFile, path("saved.Ko0"));

    // Open, on a later start on the RS-232 link: Konf, the link type and the
    // settings file follow the file.
    kolv::test::StartWith({.link = LinkRS232});
    // A basic record, so the device type 1 expected below can only come from the file.
    Konf = sample(0);
    ui.pickFile(path("saved.Ko0"));
    MarkMainPanel();
    CmFileOpen(0, 0, nullptr, 0);
    EXPECT_EQ(lastDialog().buttonLabel, FileSelectLoad);
    EXPECT_EQ(lastDialog().title, "Open configuration");
    EXPECT_EQ(Konf.DevType(), 1);
    EXPECT_EQ(CommType, LinkOstrabox);
    EXPECT_TRUE(Redrawn());
    const std::string ini = readAll(IniPath(IniFileName));
    EXPECT_NE(ini.find("COMType = 3"), std::string::npos);
    EXPECT_NE(ini.find("DevType = 1"), std::string::npos);

    // Cancelled dialog: nothing happens.
    ui.cancelFile();
    // Marked again because the successful open before has redrawn the panel.
    MarkMainPanel();
    CmFileOpen(0, 0, nullptr, 0);
    EXPECT_FALSE(Redrawn());
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

// A chosen path longer than filename holds: cut, it would name another file
// (here one that exists). Save and Open refuse it with the file error and
// touch no file.
TEST_F(ConfigMenus, APathLongerThanTheBufferIsRefusedWithTheFileError) {
    const std::string prefix = dir_.path() + "/";
    // Exactly as long as the longest string that filename can hold. The chosen path is this one
    // plus four characters, so cutting it to the buffer would give precisely the name of the
    // existing file.
    const std::string cut = prefix + std::string(sizeof filename - 1 - prefix.size(), 'v');
    const std::string chosen = cut + ".Ko0";
    ASSERT_EQ(cut.size(), sizeof filename - 1);
    Konf = sample(1);
    // Device type 1 goes into this other file, while Konf is set to type 0 before each command.
    // Opening the wrong file would therefore show in the last check.
    WriteConfigFile(cut.c_str(), Konf, LinkRS232, CurrentMainPanelTexts(), "the other file");
    const std::string other = readAll(cut);
    struct Case {
        const char* name;
        void (*command)(int, int, void*, int);
    };
    for (const Case& c : {Case{"save", CmSaveToFile}, Case{"open", CmFileOpen}}) {
        SCOPED_TRACE(c.name);
        kolv::test::messageLog().clear();
        std::snprintf(filename, sizeof filename, "%s", path("before.Ko0").c_str());
        Konf = sample(0);
        ui.pickFile(chosen);
        // In the shell the error panel really opens, so its answer has to be queued before the
        // command.
        ui.answerPanel(PnlError, 4);
        c.command(0, 0, nullptr, 0);
        EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 2, 5, 0.0}}));
        EXPECT_EQ(readAll(cut), other);
        EXPECT_FALSE(std::filesystem::exists(chosen));
        // The remembered file name must stay the earlier one, as the next save dialog offers it.
        EXPECT_STREQ(filename, path("before.Ko0").c_str());
        EXPECT_EQ(Konf.DevType(), 0);
    }
}

// What the panel shows is what Konf holds (and what a send takes): from a
// fresh start, after loading a good file, and a hand-edited file with a
// value the panel cannot show is refused with the format error, Konf and the
// link as before.
TEST_F(ConfigMenus, AFileWithValuesThePanelCannotShowIsRefused) {
    EXPECT_TRUE(PanelShowsRecord()) << "fresh start, address " << Konf.Address();

    Konf = sample(1);
    Konf.setDigout(1, 0x41);  // a pulse output: every measurand code stays showable
    const std::string good = path("good.Ko0");
    ASSERT_EQ(WriteConfigFile(good.c_str(), Konf, LinkRS232, CurrentMainPanelTexts(), ""), 1);
    const std::string text = readAll(good);
    const std::size_t lineEnd = text.find("\r\n");
    // The file with column c of the value line replaced.
    auto edited = [&](int c, const std::string& value) {
        // Copies the value line with its line end and finds column c by stepping over c tabs: for
        // 6, from ends up just behind the sixth tab. The text up to the next tab is replaced, so
        // the number of columns stays right and the file can be refused for its value alone.
        std::string line = text.substr(lineEnd + 2);
        std::size_t from = 0;
        for (int i = 0; i < c; ++i) from = line.find('\t', from) + 1;
        line.replace(from, line.find('\t', from) - from, value);
        return text.substr(0, lineEnd + 2) + line;
    };
    struct Case {
        const char* name;
        int column;
        std::string value;
    };
    // The columns are UrSec (6), IrSec (8), the system byte (9), the first output (11) and the
    // address (20). Letters read as 0, so "abc" must be refused just like the row with "0".
    const Case cases[] = {
        {"voltage secondary 0", 6, "0"},
        {"voltage secondary in letters", 6, "abc"},
        {"current secondary 0", 8, "0"},
        {"address 0", 20, "0"},
        {"address 250", 20, "250"},
        {"network type 5", 9, "5"},
        {"network type 31", 9, "31"},
        {"output code 63", 11, "63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path("edited.Ko0"), edited(c.column, c.value));
        // Each row starts by opening the good file again, so no row depends on what the one before
        // left in Konf or on the panel.
        ui.pickFile(good);
        CmFileOpen(0, 0, nullptr, 0);
        ASSERT_TRUE(PanelShowsRecord());
        ShowAll();  // a second pass settles the mean-value slots the first one emptied
        const DeviceConfig before = Konf;
        const int linkBefore = CommType;
        kolv::test::messageLog().clear();
        ui.pickFile(path("edited.Ko0"));
        ui.answerPanel(PnlError, 4);
        CmFileOpen(0, 0, nullptr, 0);
        // The same format error as for a wrong number of columns, and nothing else in the log.
        EXPECT_EQ(kolv::test::messageLog(), (std::vector<kolv::test::MessageCall>{{"Error", 3, 6, 0.0}}));
        EXPECT_EQ(std::memcmp(Konf.raw, before.raw, sizeof before.raw), 0);
        EXPECT_EQ(CommType, linkBefore);
        EXPECT_TRUE(PanelShowsRecord());
    }
}

TEST_F(ConfigMenus, NewTakesTheModelValuesOfTheSettingsFile) {
    writeAll(IniPath(IniFileName), "[Options]\r\nRatedU = 230\r\nRatedI = 100\r\nDevType = 1\r\n");
    // Holds RatedU 400, device type 0, UrPrim 20000, system 3 and a description, so leftovers of
    // the old record show in the checks below.
    Konf = sample(0);
    MarkMainPanel();
    CmFileNew(0, 0, nullptr, 0);
    EXPECT_EQ(Konf.RatedU(), 230);
    EXPECT_EQ(Konf.DevType(), 1);
    // Not in the settings file written above: the primary value follows RatedU, 230.
    EXPECT_FLOAT_EQ(Konf.UrPrim(), 230.0f);
    EXPECT_FLOAT_EQ(Konf.IrSec(), 1.0f);
    EXPECT_EQ(Konf.System(), 4);
    EXPECT_EQ(Konf.DescriptionText(), "");
    EXPECT_TRUE(Redrawn());
}

}  // namespace
