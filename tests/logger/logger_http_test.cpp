// The module logger download against the simulated module's web server and
// the scripted HTTP fault peer: panel 17 loaded as the logger window, the
// read command's module branch run, the loop turned until the download ends.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Kolv.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/TCP_Komm.h"
#include "logger/LoggerFile.h"
#include "logger/LoggerHttp.h"
#include "logger/LoggerOstra.h"
#include "logger/LoggerWindow.h"
#include "network/Ostrabox.h"
#include "runtime/clock.h"
#include "runtime/files/files.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"
#include "tests/support/peer.h"

namespace {

using namespace kolv;
using kolv::test::Peer;

// Turns the event loop until pred holds. The condition is tested before the deadline, so one that
// already holds returns true without handling an event. The limit runs on
// std::chrono::steady_clock, so it still ends the wait while a test holds a ScopedFakeClock.
bool runUntil(const std::function<bool()>& pred, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ProcessSystemEvents();
    }
    return true;
}

// Loads the module logger panel straight into logdisp, without the rest of the shell. The tests
// work through the program's globals (tcph, workfile, OstraLog, LogSeq), so what one step leaves
// there is the starting state of the next.
class LoggerHttp : public ::testing::Test {
protected:
    testutil::TempDir home;
    // Optional because they can only be set in SetUp, once home has a path. Being declared after
    // home, they are destroyed before it.
    std::optional<testutil::ScopedEnv> homeEnv, projectEnv;
    std::unique_ptr<rt::test::Driver> ui;
    // The bytes of good.lfx, against which the work file and saved copies are compared.
    std::string goodFile;

    void SetUp() override {
        homeEnv.emplace("KOLVDESK_HOME", home.path().c_str());
        projectEnv.emplace("KOLVDESK_PROJECT_DIR", KOLV_SOURCE_DIR "/resources");
        ui = std::make_unique<rt::test::Driver>();
        ResetProgramState();
        RegisterCallbacks();
        logdisp = LoadPanel(0, UirFile, PnlLoggerOstra);
        ASSERT_GT(logdisp, 0);
        logpanel = PnlLoggerOstra;
        DisplayPanel(logdisp);
        // Entry 0 points to this machine; the port is set apart, through OstraHttpPort, because
        // each peer has its own.
        std::snprintf(OstraDev[0].IP, sizeof OstraDev[0].IP, "127.0.0.1");
        OstraIndex = 0;
        // The name 404 puts that number into the file's content, so a download that looked for an
        // error code in the body would fail. The four records are the 4 lines the list must show
        // later.
        const std::string cmd = "/usr/bin/python3 " KOLV_SOURCE_DIR "/tools/kolvsim/lfx.py --out " + home.file("good.lfx") +
                                " --name 404 --records 4 --end 1803945600 --codes 2,9,77";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        goodFile = testutil::readAll(home.file("good.lfx"));
        // A marker: a test that still reads "old" knows that the download did not replace the work
        // file.
        testutil::writeAll(OstraWorkFile(), "old");
    }
    void TearDown() override {
        // The port is a global and would otherwise carry over into the next test.
        OstraHttpPort = 80;
        ui.reset();
    }

    // The read command's module branch until the connection is over.
    void Download(int port) {
        OstraHttpPort = port;
        ReadLoggerOstra();
        // ReadLoggerOstra returns with the connection open, and the transfer goes on in the event
        // loop. tcph falls to 0 after a success and after a failure alike, so callers must look at
        // the messages or the work file to tell which it was.
        ASSERT_NE(tcph, 0u);
        ASSERT_TRUE(runUntil([] { return tcph == 0; }));
    }
    std::string LastMessage() const { return ui->messages().empty() ? "" : ui->messages().back().text; }
    int MeasuredLines() const {
        int n = 0;
        GetNumListItems(logdisp, OstraMeasuredList, &n);
        return n;
    }
};

TEST_F(LoggerHttp, SimulatedModuleServesItsLogger) {
    // Port 0 leaves the choice of port to the simulator; httpPort() tells which one it took.
    auto sim = Peer::simulator({"--ostrabox", "0", "--http-port", "0"});
    ASSERT_TRUE(sim && sim->ready()) << (sim ? sim->error() : "");
    Download(sim->httpPort());
    EXPECT_TRUE(ui->messages().empty()) << LastMessage();
    // Exactly the request line and the empty line.
    const std::string log = sim->command("httplog");
    EXPECT_NE(log.find("474554202f6c6f672e64617420485454502f312e310d0a0d0a\""), std::string::npos) << log;
    EXPECT_EQ(OstraLog.NumLogSeq, 2);
    // LogSeq counts from 1, so 2 of 2 is the newest sequence. That is why only the way back to the
    // older one is enabled below.
    EXPECT_EQ(LogSeq, 2);
    EXPECT_EQ(MeasuredLines(), 96);
    EXPECT_EQ(workfile, OstraWorkFile());
    EXPECT_NE(testutil::readAll(OstraWorkFile()), "old");
    EXPECT_FALSE(ui->ctrlDimmed(logdisp, OstraPrevButton));
    EXPECT_TRUE(ui->ctrlDimmed(logdisp, OstraNextButton));
    EXPECT_TRUE(ui->ctrlVisible(logdisp, OstraExtremeList));
    // On a panel wider than the resource's the lists span it, as the text
    // size chosen for that width needs.
    SetPanelAttribute(logdisp, ATTR_WIDTH, 1600);
    // Changing sequence makes the window lay out its lists again, at the new width.
    ui->commit(logdisp, OstraPrevButton);
    for (int c : {OstraMeasuredHead, OstraMeasuredList, OstraExtremeHead, OstraExtremeList}) {
        // Twice the left edge plus the width equals the panel width only when both margins are
        // equal: left 10 and width 1580 would give 1600.
        EXPECT_EQ(ui->intAttr(logdisp, c, ATTR_LEFT) * 2 + ui->intAttr(logdisp, c, ATTR_WIDTH), 1600) << c;
        EXPECT_EQ(ui->intAttr(logdisp, c, ATTR_TEXT_POINT_SIZE), 16) << c;
    }
    // Returns to sequence 2, so that the steps below start from the newest one again.
    ui->commit(logdisp, OstraNextButton);
    // The older sequence, and back.
    ui->commit(logdisp, OstraPrevButton);
    EXPECT_EQ(LogSeq, 1);
    EXPECT_FALSE(ui->ctrlVisible(logdisp, OstraExtremeList));
    ui->commit(logdisp, OstraNextButton);
    EXPECT_EQ(LogSeq, 2);
}

TEST_F(LoggerHttp, RepliesOfTheFaultPeer) {
    testutil::writeAll(home.file("junk.bin"), "not a logger file");
    // Each case is a peer behaviour and the one message it must cause. A status line without a
    // code counts as success as long as the body is a logger file, while a good file under an
    // error status is refused.
    const struct {
        const char* what;
        Peer::Args args;
        const char* message;  // "" for success
    } cases[] = {
        {"200 with 404 in the body", {"--http-fault", "reply", "--body", home.file("good.lfx")}, ""},
        {"one octet a send", {"--http-fault", "chunks", "--gap", "0", "--body", home.file("good.lfx")}, ""},
        {"404", {"--http-fault", "reply", "--status-line", "HTTP/1.1 404 Not Found", "--body", home.file("good.lfx")},
         "HTTP_404_NOT_FOUND"},
        {"302", {"--http-fault", "reply", "--status-line", "HTTP/1.0 302 Found", "--body", home.file("good.lfx")},
         "HTTP_302"},
        {"401", {"--http-fault", "reply", "--status-line", "HTTP/1.1 401 Unauthorized", "--body", home.file("good.lfx")},
         "HTTP_401"},
        {"no code", {"--http-fault", "reply", "--status-line", "HTTP/1.1", "--body", home.file("good.lfx")}, ""},
        {"empty close", {"--http-fault", "empty"}, "Data transmission failure"},
        {"no empty line", {"--http-fault", "noblank", "--body", home.file("good.lfx")}, "Data transmission failure"},
        {"over 4 MiB", {"--http-fault", "huge"}, "Data transmission failure"},
        {"a body that is no logger file", {"--http-fault", "reply", "--body", home.file("junk.bin")},
         "Invalid structure of logger data !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::writeAll(OstraWorkFile(), "old");
        // Clears what the previous case loaded, so that its results cannot satisfy the checks of
        // this one.
        OstraLog = LfxStore{};
        workfile.clear();
        ClearListCtrl(logdisp, OstraMeasuredList);
        Peer::Args args = {"--http", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto peer = Peer::faultPeer(args);
        ASSERT_TRUE(peer && peer->ready()) << (peer ? peer->error() : "");
        // The messages of all cases pile up in one driver, so a case is judged by how many it
        // adds.
        const std::size_t before = ui->messages().size();
        Download(peer->port());
        if (*c.message == '\0') {
            EXPECT_EQ(ui->messages().size(), before) << LastMessage();
            EXPECT_EQ(testutil::readAll(OstraWorkFile()), goodFile);
            EXPECT_STREQ(OstraLog.DevName, "404");
            EXPECT_EQ(MeasuredLines(), 4);
        } else {
            ASSERT_EQ(ui->messages().size(), before + 1);
            EXPECT_EQ(LastMessage(), c.message);
            // A failed download leaves the old work file in place, even when the body arrived
            // whole but is no logger file.
            EXPECT_EQ(testutil::readAll(OstraWorkFile()), "old");
            EXPECT_EQ(OstraLog.NumLogSeq, 0);
            EXPECT_EQ(MeasuredLines(), 0);
        }
        EXPECT_EQ(GetActivePanel(), logdisp);  // the busy popup is gone
    }
}

TEST_F(LoggerHttp, SaveCopiesTheFileShownAndOpenShowsAFileAgain) {
    auto sim = Peer::simulator({"--ostrabox", "0", "--http-port", "0"});
    ASSERT_TRUE(sim && sim->ready()) << (sim ? sim->error() : "");
    Download(sim->httpPort());
    ASSERT_EQ(MeasuredLines(), 96);
    const std::string copy = home.file("copy.LFX");
    // The answer to the file dialog must be queued first, because the dialog opens inside the
    // command.
    ui->pickFile(copy);
    CmStoreLoggerFile(0, 0, nullptr, 0);
    EXPECT_EQ(testutil::readAll(copy), testutil::readAll(OstraWorkFile()));
    // A file that is no logger file changes nothing.
    testutil::writeAll(home.file("bad.LFX"), "junk");
    ui->pickFile(home.file("bad.LFX"));
    CmOpenLoggerFile(0, 0, nullptr, 0);
    EXPECT_EQ(LastMessage(), "Invalid structure of logger data !");
    // workfile names the source of the next save, so a refused file must not change it.
    EXPECT_EQ(workfile, OstraWorkFile());
    EXPECT_EQ(MeasuredLines(), 96);
    // An opened file is shown, and the next save copies that file.
    ui->pickFile(home.file("good.lfx"));
    CmOpenLoggerFile(0, 0, nullptr, 0);
    EXPECT_EQ(workfile, home.file("good.lfx"));
    EXPECT_STREQ(OstraLog.DevName, "404");
    EXPECT_EQ(MeasuredLines(), 4);
    ui->pickFile(home.file("again.LFX"));
    CmStoreLoggerFile(0, 0, nullptr, 0);
    EXPECT_EQ(testutil::readAll(home.file("again.LFX")), goodFile);
    ASSERT_GE(ui->fileDialogs().size(), 4u);
}

// The extremes popup on the module window shows the sequence shown: values
// over their divisor, the times of the extremes, the yellow mark for a
// channel without a valid value, dimmed rows past the channels.
TEST_F(LoggerHttp, TheExtremesPopupShowsTheSequenceShown) {
    const std::string cmd = "/usr/bin/python3 " KOLV_SOURCE_DIR "/tests/logger/lfx_cases.py " + home.file("cases");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The file is loaded directly through workfile, with no download.
    workfile = home.file("cases/extremes.lfx");
    ASSERT_EQ(InitLoggerOstra(), 1) << LastMessage();
    const LogSequence& q = OstraLog.LS[LogSeq - 1];
    ASSERT_EQ(q.Channels, 3u);
    // With this divisor a stored 25000 is shown as 25.0, the minimum expected for channel 0.
    ASSERT_DOUBLE_EQ(q.Divisor[0], 1000.0);
    // The checks sit in the popup's answer; without this flag the test would pass if the popup
    // never opened.
    bool shown = false;
    ui->answerPopupWith(
        [&](int p) {
            shown = true;
            struct Row { int j; double min, max; const char *minAt, *maxAt; };
            // Stamps from 2027-03-02 00:00 UTC, 15 minutes apart.
            for (const Row& r : {Row{0, 25.0, 30.0, "02.03.27\t00:30:00", "02.03.27\t00:15:00"},
                                 Row{1, 4.0, 6.5, "02.03.27\t00:15:00", "02.03.27\t00:30:00"}}) {
                SCOPED_TRACE(r.j);
                // The second argument picks the column: 0 name, 1 minimum, 2 maximum, 3 and 4 date
                // and time of the minimum, 5 and 6 those of the maximum.
                EXPECT_EQ(ui->text(p, LogMinMaxCtrl(r.j, 0)), q.ChanName[r.j]);
                EXPECT_EQ(ui->textAttr(p, LogMinMaxCtrl(r.j, 1), ATTR_LABEL_TEXT), q.ChanUnit[r.j]);
                EXPECT_EQ(ui->intAttr(p, LogMinMaxCtrl(r.j, 2), ATTR_PRECISION), q.Decimals[r.j]);
                EXPECT_DOUBLE_EQ(ui->doubleVal(p, LogMinMaxCtrl(r.j, 1)), r.min);
                EXPECT_DOUBLE_EQ(ui->doubleVal(p, LogMinMaxCtrl(r.j, 2)), r.max);
                EXPECT_EQ(ui->text(p, LogMinMaxCtrl(r.j, 3)) + "\t" + ui->text(p, LogMinMaxCtrl(r.j, 4)), r.minAt);
                EXPECT_EQ(ui->text(p, LogMinMaxCtrl(r.j, 5)) + "\t" + ui->text(p, LogMinMaxCtrl(r.j, 6)), r.maxAt);
                EXPECT_NE(ui->intAttr(p, LogMinMaxCtrl(r.j, 1), ATTR_TEXT_BGCOLOR), VAL_YELLOW);
            }
            for (int c : {1, 2}) {
                EXPECT_EQ(ui->intAttr(p, LogMinMaxCtrl(2, c), ATTR_TEXT_BGCOLOR), VAL_YELLOW);
                // The value shown is a plain 0, so only the colour tells it from a measured zero.
                EXPECT_DOUBLE_EQ(ui->doubleVal(p, LogMinMaxCtrl(2, c)), 0.0);
            }
            EXPECT_TRUE(ui->ctrlVisible(p, 18));
            EXPECT_FALSE(ui->ctrlVisible(p, 19));
            // Channels are rows 0 to 2, so row 3 is the first one past them.
            EXPECT_TRUE(ui->ctrlDimmed(p, LogMinMaxCtrl(3, 1)));
            EXPECT_EQ(ui->text(p, LogMinMaxCtrl(3, 0)), "");
        },
        2);
    CmShowMinMax(0, 0, nullptr, 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ui->pendingSteps(), 0u);
}

TEST_F(LoggerHttp, ASilentModuleIsGivenUp) {
    auto peer = Peer::faultPeer({"--http", "0", "--http-fault", "stall", "--delay", "60", "--body", home.file("good.lfx")});
    ASSERT_TRUE(peer && peer->ready()) << peer->error();
    // From here the program's time moves only through ui->advance. Download is not used, since it
    // would wait for an end that does not come by itself.
    rt::ScopedFakeClock clk;
    OstraHttpPort = peer->port();
    ReadLoggerOstra();
    ASSERT_NE(tcph, 0u);
    // Waits until Offs has moved, so that the limit is tested on a transfer already under way.
    ASSERT_TRUE(runUntil([] { return Offs > 0; }));
    // One second short of the limit the connection must still be open; two more seconds take it
    // one past the limit.
    ui->advance(HttpStallSeconds - 1);
    EXPECT_NE(tcph, 0u);
    ui->advance(2);
    EXPECT_EQ(tcph, 0u);
    EXPECT_EQ(LastMessage(), "Data transmission failure");
    EXPECT_EQ(testutil::readAll(OstraWorkFile()), "old");
}

TEST_F(LoggerHttp, NoModuleListening) {
    OstraHttpPort = 1;  // nothing listens there
    bool asked = false;
    // The error panel comes up inside ReadLoggerOstra, so its answer is queued before the call.
    ui->then([&] {
        asked = true;
        ui->answerPanel(PnlError, 4);
    });
    ReadLoggerOstra();
    EXPECT_TRUE(asked);
    EXPECT_EQ(tcph, 0u);
    EXPECT_EQ(GetActivePanel(), logdisp);
}

TEST(HttpReply, StatusLines) {
    // The text follows from the code and not from the server's wording: "503 Busy" still gives
    // SERVICE_UNAVAILABLE. A line without a three-digit code in its place, such as "HTTP/1.1 2000"
    // or "garbage 404", gives an empty text just as a success does.
    const struct {
        const char* line;
        const char* text;
    } cases[] = {
        {"HTTP/1.0 200 OK", ""},
        {"HTTP/1.1 204 No Content", ""},
        {"HTTP/1.1 404 Not Found", "HTTP_404_NOT_FOUND"},
        {"HTTP/1.1 503 Busy", "HTTP_503_SERVICE_UNAVAILABLE"},
        {"HTTP/1.1 302 Found", "HTTP_302"},
        {"HTTP/1.1 200 OK but 404", ""},
        {"HTTP/1.1", ""},
        {"HTTP/1.1 2000", ""},
        {"garbage 404", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpStatusText(c.line), c.text) << c.line;
    EXPECT_EQ(HttpRequest(), std::string("GET /log.dat HTTP/1.1\r\n\r\n"));
    // 21 characters of request line and two line ends of 2 each.
    EXPECT_EQ(HttpRequest().size(), 25u);
    std::string status, body;
    const std::string reply = "HTTP/1.0 200 OK\r\nX: y\r\n\r\n\r\n\r\nbody";
    ASSERT_TRUE(SplitHttpReply(reply.data(), reply.size(), status, body));
    EXPECT_EQ(status, "HTTP/1.0 200 OK");
    // The split is at the first empty line; further line ends belong to the body and must be kept,
    // as a binary file may begin with such octets.
    EXPECT_EQ(body, "\r\n\r\nbody");
    // The 17 octets are the status line (15) and its line end; without an empty line there is no
    // complete header, so the split fails.
    EXPECT_FALSE(SplitHttpReply("HTTP/1.0 200 OK\r\n", 17, status, body));
}

}  // namespace
