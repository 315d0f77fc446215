// The device logger window against the simulated meter: the command that
// opens it, the status, the block read into the record list and the
// temporary file, the popups, saving and reopening "*.KoD" files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "measure/Scaling.h"
#include "tests/logger/logger_fixture.h"
#include "tests/support/messages.h"
#include "tests/support/tcp_hosts.h"

namespace logger_test {

using namespace kolv;
using nlohmann::json;

// The file an independent script writes for the simulator's values.
std::string Expected(const json& spec, const std::string& dir) {
    const std::string in = dir + "/spec.json", out = dir + "/expected.kod";
    std::ofstream(in) << spec.dump();
    const std::string cmd = "/usr/bin/python3 " KOLV_SOURCE_DIR "/tests/logger/kod_expect.py " + in + " " + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return ReadAll(out);
}

json Channel(int group, bool inval = false) {
    return {{"group", group}, {"div", Skalierung[group]}, {"dec", Stellen[group]}, {"inval", inval}};
}

// The logger command: its question when the configuration cannot be read or
// the logger is off, and the link closed whenever no window opens.
TEST_F(LoggerTest, LoggerCommandOpensTheWindowOrAsks) {
    struct Case {
        const char* what;
        int item;
        uint16_t logger;
        bool silent;
        int answer;   // Warnung: -1 not asked, 0 no, 1 yes
        bool window;  // the logger window opens
        int online;   // logdata
    };
    const Case cases[] = {
        {"files only", MenuLoggerFileOnly, 0x0400, false, -1, true, 0},
        {"logger active", MenuLoggerWithDevice, 0x0400, false, -1, true, 1},
        {"logger off, no", MenuLoggerWithDevice, 0x0000, false, 0, false, 0},
        {"logger off, yes", MenuLoggerWithDevice, 0x0000, false, 1, true, 0},
        {"device silent, no", MenuLoggerWithDevice, 0x0400, true, 0, false, 0},
        {"device silent, yes", MenuLoggerWithDevice, 0x0400, true, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->command("silent 5 off");
        Setup(c.logger);
        if (c.silent) sim->command("silent 5 on");
        sim->clearLog();
        kolv::test::messageLog().clear();
        if (c.silent) ui.answerPanel(PnlError, 4);
        if (c.answer >= 0) ui.answerPanel(PnlWarning, c.answer ? 4 : 5);
        ASSERT_TRUE(ui.chooseMenu(menuHandle, c.item));
        EXPECT_EQ(ui.pendingSteps(), 0u);
        EXPECT_EQ(logdisp > 0 && ui.exists(logdisp), c.window);
        if (c.window) {
            EXPECT_EQ(logdata, c.online);
            // Offline only files: no read, no reset, no save.
            EXPECT_EQ(ui.menuDimmed(menuHandle, LogMenuRead), c.online == 0);
            EXPECT_EQ(ui.menuDimmed(menuHandle, LogMenuReset), c.online == 0);
            EXPECT_TRUE(ui.menuDimmed(menuHandle, LogMenuSave));
            int timer = 0;
            GetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, &timer);
            EXPECT_EQ(timer, c.online) << "offline the timer would poll a closed link";
            ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuBack));
        }
        EXPECT_FALSE(logdisp > 0 && ui.exists(logdisp));
        EXPECT_EQ(CommPortOpen, 0) << "the serial port was left open";
        EXPECT_TRUE(ui.visible(MainPanel));
    }
    sim->command("silent 5 off");
    EXPECT_EQ(ui.unexpectedDialogs(), 0);
}

TEST_F(LoggerTest, StatusShowsRecordsAndDurationEveryTenSeconds) {
    Setup(0x0C00 | 0x200, 15);  // two power intervals, circular
    Seed(96);
    OpenWindow();
    EXPECT_EQ(ui.intVal(logdisp, LogRecordCount), 96);
    EXPECT_EQ(ui.text(logdisp, LogDuration), "01:00:00");
    EXPECT_EQ(ui.text(logdisp, LogInterval), "15:00");
    EXPECT_EQ(ui.text(logdisp, LogAddress), "5");
    EXPECT_EQ(ui.text(logdisp, LogModeText), "Circular");
    EXPECT_EQ(ui.itemLabels(logdisp, LogChannelRing).size(), 2u);
    Seed(4);
    sim->clearLog();
    ui.advance(10.5);
    EXPECT_EQ(ui.intVal(logdisp, LogRecordCount), 100);
    // The read stays off the status: no status read while blocks are read.
    ReadLogger();
    bool statusBetween = false, blockSeen = false;
    for (const auto& r : sim->requests()) {
        if (r.reg >= 1000) blockSeen = true;
        if (blockSeen && r.reg == 950) statusBetween = true;
    }
    EXPECT_FALSE(statusBetween);
    EXPECT_EQ(Rows().size(), 100u);
}

TEST_F(LoggerTest, FullLoggerOfFourteenChannelsAsksTheNewestTime) {
    // 5 power intervals and 9 mean values; logger mode bit clear: it stops when full.
    Setup(0x7C00, 15, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0x1FF);
    Seed(1200);  // the meter stops at 15988 values
    OpenWindow();
    ASSERT_EQ(Dev.NumChannels, 14);
    EXPECT_EQ(ui.intVal(logdisp, LogRecordCount), 1142);
    // The newest record is an hour before now, entered by the user.
    ui.answerPopupWith(
        [](int p) {
            EXPECT_EQ(GetActiveCtrl(p), 8);
            SetCtrlVal(p, 2, 1);
            SetCtrlVal(p, 3, 3);
            SetCtrlVal(p, 4, 27);
            SetCtrlVal(p, 5, 9);
            SetCtrlVal(p, 6, 0);
            SetCtrlVal(p, 7, 0);
        },
        8);
    ReadLogger();
    EXPECT_EQ(ui.pendingSteps(), 0u) << "the newest record's time was not asked";
    const auto blocks = BlockReads();
    ASSERT_EQ(blocks.size(), 286u);
    EXPECT_EQ(blocks.front().reg - 1, 32863);
    EXPECT_EQ(blocks.back().reg - 1, 999);
    EXPECT_EQ(blocks.front().count, 112);
    EXPECT_EQ(blocks.back().count, 15988 * 2 - 285 * 112);
    ASSERT_EQ(Rows().size(), 1142u);
    EXPECT_EQ(Dev.NumRecords, 1142);
    EXPECT_FALSE(ui.menuDimmed(menuHandle, LogMenuSave));

    // The temporary file, byte for byte.
    json names = json::array(), units = json::array(), channels = json::array();
    for (int j = 0; j < 14; ++j) {
        names.push_back(Dev.ChanName[j]);
        units.push_back(Dev.ChanUnit[j]);
        channels.push_back(Channel(Dev.ChanGroup[j]));
    }
    EXPECT_EQ(Dev.ChanName[0], "P inc");
    EXPECT_EQ(Dev.ChanName[5], "U1N");
    EXPECT_EQ(Dev.ChanName[13], "I3");
    const json values = json::parse(sim->command("logger 5 values"));
    // The newest record at 01.03.27 09:00:00 local (08:00 UTC).
    const json s = {{"address", 5},        {"descr", Lese.DescriptionText()},
                    {"names", names},      {"units", units},
                    {"channels", channels}, {"values", values},
                    {"capacity", 15988},   {"breaks", json::array()},
                    {"newest", 1803888000}, {"interval", 900}};
    const std::string file = ReadAll(TempFile());
    EXPECT_EQ(file, Expected(s, homeDir.path()));
    EXPECT_EQ(FileLines(TempFile())[3].substr(0, 20), "OK\t01.03.27\t09:00:00");

    // On a panel wider than the resource's the lists and their rule span it,
    // as the text size chosen for that width needs.
    SetPanelAttribute(logdisp, ATTR_WIDTH, 1600);
    ShowLoggerInfo();
    for (int c : {LogHeadList, LogRecordList, LogAnchor}) {
        EXPECT_EQ(ui.intAttr(logdisp, c, ATTR_LEFT) * 2 + ui.intAttr(logdisp, c, ATTR_WIDTH), 1600) << c;
        if (c != LogAnchor) EXPECT_EQ(ui.intAttr(logdisp, c, ATTR_TEXT_POINT_SIZE), 14) << c;
    }
}

TEST_F(LoggerTest, OneChannelCircularReadsInBlocksOf120) {
    Setup(0x0800 | 0x200, 15);
    Seed(16100);  // circular: the oldest records go
    OpenWindow();
    const double before = clk->wallUnix();
    ReadLogger();
    const double after = clk->wallUnix();
    const auto blocks = BlockReads();
    ASSERT_EQ(blocks.size(), 267u);
    EXPECT_EQ(blocks.back().count, 80);
    EXPECT_EQ(blocks.back().reg, 1000);
    ASSERT_EQ(Rows().size(), 16000u);
    EXPECT_EQ(Rows()[0], "    16.100");  // kW
    EXPECT_EQ(Rows()[15999], "     0.101");
    // The newest record is dated "now" of the read rounded down to the interval.
    const long long newest = ref_time - rt::kUnixTo1900;
    EXPECT_EQ(newest % 900, 0);
    EXPECT_GE(newest, static_cast<long long>(before) / 900 * 900);
    EXPECT_LE(newest, static_cast<long long>(after) / 900 * 900);
    const auto lines = FileLines(TempFile());
    auto stamp = [](long long unix) {
        std::time_t t = static_cast<std::time_t>(unix);
        std::tm tm{};
        localtime_r(&t, &tm);
        char b[32];
        std::strftime(b, sizeof b, "%d.%m.%y\t%H:%M:%S", &tm);
        return std::string(b);
    };
    EXPECT_EQ(lines[3].substr(3, 17), stamp(newest));
    EXPECT_EQ(lines[4].substr(3, 17), stamp(newest - 900));
    // The first record is selected; choosing another shows its time.
    int sel = -1;
    GetCtrlIndex(logdisp, LogRecordList, &sel);
    EXPECT_EQ(sel, 0);
    EXPECT_EQ(ui.text(logdisp, LogDate) + "\t" + ui.text(logdisp, LogTime), stamp(newest));
    ui.changeIndex(logdisp, LogRecordList, 5);
    EXPECT_EQ(ui.text(logdisp, LogDate) + "\t" + ui.text(logdisp, LogTime), stamp(newest - 5 * 900));
}

TEST_F(LoggerTest, BreakOnTheSecondChannelAndALeftoverValue) {
    Setup(0x0C00 | 0x200, 15);
    Seed(10);
    // 21 values: the oldest one is no whole record and is not read; the
    // record of values 13 and 14 has its second value marked.
    ASSERT_TRUE(sim->setRegisters(5, 950, {0x200, 21, static_cast<uint16_t>(1000 + 2 * 14), 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    OpenWindow();
    ReadLogger();
    const auto blocks = BlockReads();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].reg, 1002);
    EXPECT_EQ(blocks[0].count, 40);
    ASSERT_EQ(Rows().size(), 10u);
    // Newest first: record 7 from the oldest of 10 is list index 3.
    EXPECT_EQ(Marks(), (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Dev.FirstGap, 3);
    EXPECT_EQ(FileLines(TempFile())[3 + 3].substr(0, 3), "--\t");
    ui.changeIndex(logdisp, LogRecordList, 2);
    EXPECT_FALSE(ui.ctrlVisible(logdisp, LogNotExact));
    ui.changeIndex(logdisp, LogRecordList, 3);
    EXPECT_TRUE(ui.ctrlVisible(logdisp, LogNotExact));
    ui.changeIndex(logdisp, LogRecordList, 9);
    EXPECT_TRUE(ui.ctrlVisible(logdisp, LogNotExact));
}

// Behind a gateway the next block's request goes out while the last block
// is listed: the meter sees the same requests in the same order as on the
// bus, and the list and the temporary file come out the same.
TEST_F(LoggerTest, AReadThroughAGatewayMakesTheSameRequestsAndFile) {
    auto gateway = kolv::test::Peer::simulator({"--tcp", "0", "--unit", "5", "--model", "extended", "--network", "4"});
    ASSERT_TRUE(gateway->ready()) << gateway->error();
    auto readThe = [&](bool viaGateway) {
        // 14 channels, 103 records: 25 blocks of 112 registers and one of 84;
        // the record of values 500 and 501 is marked.
        Setup(0x7C00 | 0x200, 15, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0x1FF);
        Seed(103);
        ASSERT_TRUE(sim->setRegisters(5, 950, {0x200, 1442, 1000 + 2 * 500, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        if (viaGateway) {
            CloseInterface();
            CommType = LinkGateway;
            GatewayIndex = 0;
            TCPPort = sim->port();
            TCPDevAddr = 5;
            kolv::test::SetGatewayHost(0, sim->host());
        } else {
            OpenWindow();
        }
        ReadLogger();
    };
    std::vector<std::pair<int, int>> blocks[2];
    std::vector<std::string> rows[2];
    std::string file[2];
    for (int via = 0; via < 2; ++via) {
        SCOPED_TRACE(via ? "gateway" : "bus");
        if (via) std::swap(sim, gateway);
        readThe(via == 1);
        for (const auto& b : BlockReads()) blocks[via].emplace_back(b.reg, b.count);
        if (via) std::swap(sim, gateway);
        rows[via] = Rows();
        file[via] = ReadAll(TempFile());
        for (const auto& m : kolv::test::messageLog()) EXPECT_NE(m.function, "Error") << m;
    }
    CloseTCPConnection(AllTCPSlots);
    std::set<std::string> connections;
    for (const auto& e : nlohmann::json::parse(gateway->requestLog())) connections.insert(e["peer"].get<std::string>());
    EXPECT_EQ(connections.size(), 1u) << "no request sent ahead was dropped";
    ASSERT_EQ(blocks[0].size(), 26u);
    EXPECT_EQ(blocks[0].back(), std::make_pair(1000, 84));
    EXPECT_EQ(blocks[1], blocks[0]);
    ASSERT_EQ(rows[0].size(), 103u);
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_EQ(file[1], file[0]);
    EXPECT_NE(file[0].find("\r\n--\t"), std::string::npos) << "the marked record";
}

TEST_F(LoggerTest, ValueTextsAndExtremesOfARead) {
    // P inc, then the mean values F, PF, U1N and a code the wiring lacks (9).
    Setup(0x0800 | 0x200, 15, {25, 29, 0, 9}, 0x0F);
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<float>> recs = {
        // oldest first
        {20000.0f, 44.9f, 1.0005f, 230.0f, 1.0f},
        {nan, 70.0f, 1.002f, 1e31f, 1.0f},
        {-inf, 50.0f, 0.5f, 12345678.9f, 1.0f},
        {30000.0f, 50.0f, 0.5f, 231.0f, 1.0f},
    };
    std::string cmd = "setf 5 1000";
    for (const auto& r : recs)
        for (float v : r) {
            char t[64];
            std::snprintf(t, sizeof t, " %.9g", static_cast<double>(v));
            cmd += t;
        }
    bool ok = false;
    sim->command(cmd, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(sim->setRegisters(5, 950, {0x200, 20}));
    OpenWindow();
    ASSERT_EQ(Dev.NumChannels, 5);
    EXPECT_EQ(Inv_Mgr[4], 1);
    ReadLogger();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    auto col = [&](int rec, int j) { return rows[rec].substr(10 * j, 10); };
    EXPECT_EQ(col(2, 0), "       OVL");  // NaN
    EXPECT_EQ(col(1, 0), "       OVL");  // -inf
    EXPECT_EQ(col(3, 1), "       <45");
    EXPECT_EQ(col(2, 1), "       >65");
    EXPECT_EQ(col(3, 2), "     1.000");
    EXPECT_EQ(col(2, 2), "       ---");
    EXPECT_EQ(col(2, 3), "       OVL");  // 1e31
    EXPECT_EQ(col(0, 4), "    inval.");
    for (const auto& r : rows) EXPECT_EQ(r.size(), 50u) << "columns stay aligned";
    // Extremes in display units; among equal ones the newest record wins.
    EXPECT_EQ(Dev.MaxRec[0], 0);
    EXPECT_EQ(Dev.MinRec[0], 3);
    EXPECT_DOUBLE_EQ(Dev.MaxVal[1], 50.0);
    EXPECT_EQ(Dev.MaxRec[1], 0);
    EXPECT_EQ(Dev.MinRec[1], 0);
    EXPECT_NEAR(Dev.MaxVal[2], 1.0005, 1e-6);
    EXPECT_EQ(Dev.MaxRec[2], 3);
    EXPECT_EQ(Dev.MinRec[2], 0);
    EXPECT_GT(Dev.MinVal[4], 1e30) << "an unavailable channel has no extremes";
    const auto lines = FileLines(TempFile());
    EXPECT_NE(lines[5].find("\t>65\t---\tOVL\tinval."), std::string::npos) << lines[5];

    // The extremes popup: units, precision, dates, the legend of a channel without values.
    ui.answerPopupWith(
        [&](int p) {
            EXPECT_EQ(ui.text(p, LogMinMaxCtrl(1, 0)), "F");
            EXPECT_EQ(ui.textAttr(p, LogMinMaxCtrl(1, 1), ATTR_LABEL_TEXT), Dev.ChanUnit[1]);
            EXPECT_EQ(ui.intAttr(p, LogMinMaxCtrl(1, 2), ATTR_PRECISION), 2);
            EXPECT_DOUBLE_EQ(ui.doubleVal(p, LogMinMaxCtrl(1, 2)), 50.0);
            // PF: minimum newest (index 0), maximum the oldest record (3).
            EXPECT_EQ(ui.text(p, LogMinMaxCtrl(2, 3)) + "\t" + ui.text(p, LogMinMaxCtrl(2, 4)),
                      lines[3].substr(3, 17));
            EXPECT_EQ(ui.text(p, LogMinMaxCtrl(2, 5)) + "\t" + ui.text(p, LogMinMaxCtrl(2, 6)),
                      lines[6].substr(3, 17));
            EXPECT_TRUE(ui.ctrlVisible(p, 18));
            EXPECT_EQ(ui.intAttr(p, LogMinMaxCtrl(4, 1), ATTR_TEXT_BGCOLOR), VAL_YELLOW);
            EXPECT_FALSE(ui.ctrlVisible(p, 19));
            EXPECT_TRUE(ui.ctrlDimmed(p, LogMinMaxCtrl(5, 1)));
            EXPECT_TRUE(ui.ctrlDimmed(p, LogMinMaxCtrl(22, 6)));
            EXPECT_EQ(ui.text(p, LogMinMaxCtrl(22, 0)), "");
        },
        2);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuFind));
    EXPECT_EQ(ui.pendingSteps(), 0u);
}

TEST_F(LoggerTest, IntervalEnteredByHand) {
    struct Case {
        std::vector<std::pair<int, int>> entries;  // minutes, seconds, the last accepted
        const char* text;
        int seconds;
    };
    const Case cases[] = {
        {{{0, 9}, {0, 10}}, "00:10", 10},
        {{{0, 17}}, "00:17", 17},
        {{{99, 59}}, "99:59", 5999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Setup(0x0800 | 0x200, 0x80 | 15);  // bit 7: the interval is not whole minutes
        sim->command("logger 5 reset");
        Seed(3);
        for (auto [m, s] : c.entries)
            ui.answerPopupWith(
                [m, s](int p) {
                    EXPECT_EQ(GetActiveCtrl(p), IntervalOk);
                    SetCtrlVal(p, IntervalMinutes, m);
                    SetCtrlVal(p, IntervalSecondsCtrl, s);
                },
                IntervalOk);
        OpenWindow();
        EXPECT_EQ(ui.pendingSteps(), 0u) << "every entry was asked for";
        EXPECT_EQ(ui.text(logdisp, LogInterval), c.text);
        EXPECT_EQ(ui.intVal(logdisp, LogByHand), 1);
        ReadLogger();
        const auto lines = FileLines(TempFile());
        ASSERT_EQ(lines.size(), 6u);
        std::tm a{}, b{};
        std::sscanf(lines[3].c_str(), "OK\t%d.%d.%d\t%d:%d:%d", &a.tm_mday, &a.tm_mon, &a.tm_year, &a.tm_hour,
                    &a.tm_min, &a.tm_sec);
        std::sscanf(lines[4].c_str(), "OK\t%d.%d.%d\t%d:%d:%d", &b.tm_mday, &b.tm_mon, &b.tm_year, &b.tm_hour,
                    &b.tm_min, &b.tm_sec);
        a.tm_isdst = b.tm_isdst = -1;
        EXPECT_EQ(static_cast<long>(std::mktime(&a) - std::mktime(&b)), c.seconds);
        ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuBack));
    }
}

TEST_F(LoggerTest, DatesAcrossTheSpringChange) {
    clk->setWallUnix(1711847250.0);  // 31.03.2024 03:07:30 CEST
    Setup(0x0800 | 0x200, 15);
    Seed(8);
    OpenWindow();
    ReadLogger();
    const auto lines = FileLines(TempFile());
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[3].substr(3, 17), "31.03.24\t03:00:00");
    EXPECT_EQ(lines[4].substr(3, 17), "31.03.24\t01:45:00");
    EXPECT_EQ(lines[5].substr(3, 17), "31.03.24\t01:30:00");
    // Reopened, the file gives the interval back: 15 minutes, not 75.
    const std::string saved = homeDir.path() + "/spring.KoD";
    ui.pickFile(saved);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuSave));
    ui.pickFile(saved);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuOpen));
    EXPECT_EQ(timeoffset, 900);
    EXPECT_EQ(ui.text(logdisp, LogInterval), "15:00");
    EXPECT_EQ(ui.text(logdisp, LogTime), "03:00:00");
    ui.changeIndex(logdisp, LogRecordList, 1);
    EXPECT_EQ(ui.text(logdisp, LogTime), "01:45:00");
}

TEST_F(LoggerTest, SavedFileIsTheTemporaryFileAndReopens) {
    Setup(0x0C00 | 0x200, 15);
    // A description of two lines (registers 509.., high byte first).
    ASSERT_TRUE(sim->setRegisters(5, 509, {0x4D61, 0x696E, 0x0A66, 0x6565, 0x6400, 0}));
    Seed(96, 10.0, 0.5);
    sim->command("logger 5 break");
    Seed(1, 99.0);
    OpenWindow();
    // Nothing read yet: nothing to save.
    EXPECT_TRUE(ui.menuDimmed(menuHandle, LogMenuSave));
    ReadLogger();
    const auto rows = Rows();
    const auto marks = Marks();
    ASSERT_EQ(rows.size(), 97u);
    EXPECT_EQ(marks[0], 0);
    const std::string saved = homeDir.path() + "/day.KoD";
    ui.pickFile(saved);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuSave));
    EXPECT_EQ(ReadAll(saved), ReadAll(TempFile()));
    EXPECT_EQ(FileLines(saved)[0], "Device: \t 5\tMain\x01" "feed");

    ui.pickFile(saved);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuOpen));
    EXPECT_EQ(Logsrc, &File);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Marks(), marks);
    EXPECT_EQ(File.NumRecords, 97);
    EXPECT_EQ(File.NumChannels, 2);
    EXPECT_EQ(ui.text(logdisp, LogInterval), "15:00");
    EXPECT_EQ(profpoints, 97);
    EXPECT_EQ(ui.intVal(logdisp, LogRecordCount), 97);
    EXPECT_EQ(ui.text(logdisp, LogModeText), "--");
    EXPECT_TRUE(ui.menuDimmed(menuHandle, LogMenuSave)) << "an opened file is not saved again";
    int timer = 1;
    GetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, &timer);
    EXPECT_EQ(timer, 0);
    EXPECT_TRUE(ui.ctrlVisible(logdisp, LogNotExact));
    EXPECT_EQ(File.Descr, "Main\nfeed");
    EXPECT_EQ(ui.text(logdisp, LogDescription), "Main\nfeed");
}

TEST_F(LoggerTest, RefusedFileChangesNothing) {
    Setup(0x0C00 | 0x200, 15);
    Seed(5);
    OpenWindow();
    ReadLogger();
    const auto rows = Rows();
    const std::string bad = homeDir.path() + "/bad.KoD";
    std::ofstream(bad, std::ios::binary) << "Device: \t 5\r\nstatus\tdate\ttime\tP\r\n\t\t\tkW\r\nOK\t01.01.27\t00:00:00\t1\r\n";
    const LoggerHeader fileBefore = File;
    ui.pickFile(bad);
    ui.answerPanel(PnlError, 4);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuOpen));
    EXPECT_EQ(ui.pendingSteps(), 0u);
    const auto msgs = kolv::test::messageLog();
    EXPECT_TRUE(std::any_of(msgs.begin(), msgs.end(),
                            [](const kolv::test::MessageCall& m) { return m.function == "Error" && m.heading == 3 && m.text == 6; }));
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Logsrc, &Dev);
    EXPECT_EQ(File.FileLine1, fileBefore.FileLine1);
    int timer = 0;
    GetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, &timer);
    EXPECT_EQ(timer, 1);
    // A target that cannot be written: the message, nothing half written.
    ui.pickFile(homeDir.path() + "/no/such/folder/x.KoD");
    ui.answerPanel(PnlError, 4);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuSave));
    EXPECT_EQ(ui.pendingSteps(), 0u);
}

TEST_F(LoggerTest, ReadOfAnEmptiedLoggerChangesNothing) {
    Setup(0x0C00 | 0x200, 15);
    Seed(5);
    OpenWindow();
    ReadLogger();
    const auto rows = Rows();
    const std::string before = ReadAll(TempFile());
    sim->command("logger 5 reset");  // the count still shows 5
    ReadLogger();
    EXPECT_TRUE(BlockReads().empty());
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(ReadAll(TempFile()), before);
    EXPECT_EQ(ui.intVal(logdisp, LogRecordCount), 0);
}

TEST_F(LoggerTest, ResetFromTheWindowAndFromTheMainPanel) {
    Setup(0x0C00 | 0x200, 15);
    Seed(5);
    OpenWindow();
    ReadLogger();
    ui.answerPanel(PnlWarning, 5);  // no
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuReset));
    EXPECT_EQ(ui.intVal(logdisp, LogRecordCount), 5);
    ui.answerPanel(PnlWarning, 4);
    sim->clearLog();
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuReset));
    EXPECT_EQ(ui.intVal(logdisp, LogRecordCount), 0);
    EXPECT_TRUE(ui.menuDimmed(menuHandle, LogMenuSave));
    EXPECT_TRUE(ui.menuDimmed(menuHandle, LogMenuExcel));
    bool wrote = false;
    for (const auto& r : sim->requests()) wrote |= r.fc == 6 || (r.fc == 16 && r.reg == 970);
    EXPECT_TRUE(wrote);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuBack));
    EXPECT_FALSE(std::filesystem::exists(TempFile()));

    // The main panel's reset button closes the link again.
    Seed(3);
    const int button = 155;  // "Reset logger settings"
    ASSERT_EQ(rt::ui::control(MainPanel, button)->callbackName, "ResetLoggerKonf");
    ui.answerPanel(PnlWarning, 4);
    ui.commit(MainPanel, button);
    EXPECT_EQ(CommPortOpen, 0);
    EXPECT_EQ(json::parse(sim->command("logger 5 status"))["values"], 0);
}

}  // namespace logger_test

namespace logger_test {

// A block that fails four times: only the last attempt shows its error, the
// records read so far stay and count, the menu stays as it was.
TEST_F(LoggerTest, FourthFailedAttemptKeepsTheRowsRead) {
    Setup(0x0C00 | 0x200, 15);
    Seed(5);
    OpenWindow();
    // The meter is replaced by a peer that answers the status and two
    // blocks, then only with exceptions.
    auto peer = kolv::test::Peer::faultPeer({"--rtu", "--fault", "exception", "--skip", "3"});
    ASSERT_TRUE(peer->ready()) << peer->error();
    CloseInterface();
    port.emplace("KOLVDESK_COM1", peer->ptyPath().c_str());
    ASSERT_EQ(InitInterface(CommPort), 1);
    kolv::test::messageLog().clear();
    ui.answerPanel(PnlError, 4);
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuRead));
    EXPECT_EQ(ui.pendingSteps(), 0u);
    int errors = 0;
    for (const auto& m : kolv::test::messageLog()) errors += m.function == "Error";
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(Rows().size(), 60u);
    EXPECT_EQ(Dev.NumRecords, 60);
    EXPECT_TRUE(ui.menuDimmed(menuHandle, LogMenuSave));
    EXPECT_TRUE(ui.menuDimmed(menuHandle, LogMenuExcel));
    EXPECT_EQ(pHandle, 0) << "the progress panel was left open";
    int timer = 0;
    GetCtrlAttribute(logdisp, LogStatusTimer, ATTR_ENABLED, &timer);
    EXPECT_EQ(timer, 1);
    // The temporary file holds the header and the records read.
    EXPECT_EQ(FileLines(TempFile()).size(), 63u);
    CloseInterface();
}

}  // namespace logger_test

namespace logger_test {

// Channels that name nothing: a mean-value code beyond the tables is an
// empty, unavailable channel; a set without channels counts no records and
// reads nothing.
TEST_F(LoggerTest, ChannelsWithoutAQuantity) {
    Setup(0x0800 | 0x200, 15, {70}, 0x01);
    Seed(3);
    OpenWindow();
    ASSERT_EQ(Dev.NumChannels, 2);
    EXPECT_EQ(Dev.ChanName[1], "");
    EXPECT_EQ(Inv_Mgr[1], 1);
    ReadLogger();
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[0].substr(10), "    inval.");
    ASSERT_TRUE(ui.chooseMenu(menuHandle, LogMenuBack));

    // Mean logging on, but only for unused slots: no channel at all.
    Setup(0x0000, 15, {}, 0x01);
    OpenWindow();
    EXPECT_EQ(Dev.NumChannels, 0);
    EXPECT_EQ(ui.intVal(logdisp, LogRecordCount), 0);
    ReadLogger();
    EXPECT_TRUE(BlockReads().empty());
    EXPECT_FALSE(std::filesystem::exists(TempFile()));
}

// The newest record's time is asked while the logger stopped full; a date
// that does not exist is asked again, a summer time is taken as summer time.
TEST_F(LoggerTest, NewestTimeAskedUntilItExists) {
    Setup(0x0C00, 15);
    Seed(4);
    ASSERT_TRUE(sim->setRegisters(5, 950, {0x100, 8}));
    OpenWindow();
    auto enter = [&](int day, int month) {
        ui.answerPopupWith(
            [day, month](int p) {
                const int v[6] = {day, month, 27, 12, 0, 0};
                for (int i = 0; i < 6; ++i) SetCtrlVal(p, LastDay + i, v[i]);
            },
            LastOk);
    };
    enter(31, 2);
    enter(1, 7);
    ReadLogger();
    EXPECT_EQ(ui.pendingSteps(), 0u) << "the impossible date was taken";
    const auto lines = FileLines(TempFile());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3].substr(3, 17), "01.07.27\t12:00:00");
    EXPECT_EQ(lines[4].substr(3, 17), "01.07.27\t11:45:00");
    EXPECT_EQ(ref_time - rt::kUnixTo1900, 1814436000);  // 10:00 UTC
}

}  // namespace logger_test
