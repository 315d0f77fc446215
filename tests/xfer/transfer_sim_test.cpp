// The configuration transfer against the device simulator: receive, send
// with every check (each case checked in the meter's registers, unchanged
// where the send is refused), the per-link address rules, the pause on the
// extended model, the progress panel closed once on every path, restart of
// the measuring interval. Serial links run on the simulator's pty as COM1;
// the gateway and Ostrabox links over Modbus/TCP on loopback.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "app/SelDevType.h"
#include "app/Transfer.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "runtime/clock.h"
#include "runtime/rs232/rs232.h"
#include "runtime/ui/model.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/runtime/test_util.h"
#include "tests/support/peer.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"

using namespace kolv;
using kolv::test::Peer;
using testutil::ScopedEnv;
using testutil::TempDir;

namespace {

// Selects the simulator options and link settings in start(), and the rows of the send table that
// a test runs.
enum class Via { RS232, RS485, Gateway, Ostrabox };

const char* viaName(Via v) {
    switch (v) {
        case Via::RS232: return "RS-232";
        case Via::RS485: return "RS-485";
        case Via::Gateway: return "gateway";
        default: return "Ostrabox";
    }
}


// The user's answers to the message panels: Warnung (1 yes, 0 no) and
// Logger_Warnung (0 cancel, 1 keep, 2 reset) from queues; every error is
// confirmed.
struct Script {
    // Answers are taken from the front, so they must be queued in the order in which the panels
    // will come up.
    std::deque<int> warnAnswers;
    std::deque<int> loggerAnswers;
    int unscripted = 0;  // questions asked beyond the script
};
Script& script() {
    static Script s;
    return s;
}
void resetScript() { script() = Script{}; }

// The progress panel's opens and closes, from the calls of TransferWindow.
struct Progress {
    int opens = 0, closes = 0;
    std::string faults;  // "open while open", "close while closed"
};
// Replays the whole message log on each call, so clearing the log also restarts these counts. The
// heading field carries the operation, 0 for open and 1 for close. A panel still open at the end
// adds no fault here, which is why callers also look at pHandle or closes.
Progress progress() {
    Progress p;
    bool open = false;
    for (const kolv::test::MessageCall& m : kolv::test::messageLog()) {
        if (m.function != "TransferWindow") continue;
        if (m.heading == 0) {
            if (open) p.faults += "open while open; ";
            open = true;
            ++p.opens;
        } else if (m.heading == 1) {
            if (!open) p.faults += "close while closed; ";
            open = false;
            ++p.closes;
        }
    }
    return p;
}

// The register word a record's bytes stand for on the device.
uint16_t recordWord(const DeviceConfig& rec, int r) {
    // Fields listed in HostOrderFields are read as a native 16-bit value; the others lie high byte
    // first in the record. Raw bytes 0x01 0x8B in such a field give 0x018B.
    const int off = DeviceConfig::RegisterOffset(r);
    for (int h : HostOrderFields)
        if (h == off) return rec.get<uint16_t>(off);
    return static_cast<uint16_t>((rec.raw[off] << 8) | rec.raw[off + 1]);
}

// Asks the simulator itself instead of going through the link under test. For unit 1 the command
// is "get 1 500 75", and the reply is parsed as decimal numbers separated by blanks. A failed
// command is reported as a test failure and gives an empty vector.
std::vector<uint16_t> registers(Peer& sim, int unit, int first, int count) {
    bool ok = false;
    const std::string reply =
        sim.command("get " + std::to_string(unit) + " " + std::to_string(first) + " " + std::to_string(count), &ok);
    std::vector<uint16_t> v;
    if (!ok) {
        ADD_FAILURE() << reply;
        return v;
    }
    std::istringstream in(reply);
    int w;
    while (in >> w) v.push_back(static_cast<uint16_t>(w));
    return v;
}

// Start registers of the writes the meter received (function 16 and 6).
std::vector<std::pair<int, int>> writesSeen(Peer& sim) {
    // Keeps the order of arrival, so a test can compare the sequence of blocks; reads are left
    // out.
    std::vector<std::pair<int, int>> w;
    for (const auto& r : sim.requests())
        if (r.fc == 16 || r.fc == 6) w.emplace_back(r.reg, r.count);
    return w;
}

// The unit is the address the simulator answers to. start() also puts it into the settings for
// every link but RS-232.
struct Link {
    Via via;
    int unit;
};

// Owns the simulator, the main panel and the automatic user. The helpers are public because
// runCase() and runTable() are free functions that work on the fixture from outside.
class Transfer : public ::testing::Test {
public:
    // The order matters at the end: MarkMainPanel() must follow ShowAll(), or the first drawing
    // would count as a redraw by the transfer. Respond() comes last, once the panel is loaded.
    void SetUp() override {
        resetScript();
        kolv::test::StartWith(Base());
        kolv::test::messageLog().clear();
        rt::setComBackend(nullptr);
        // The main panel the transfer redraws and whose module box it reads.
        RegisterMainPanelCallbacks();
        ASSERT_EQ(LoadLocalizedPanel(0, UirFile, PnlMain, "lang/kolveng.lwl", &MainPanel), 0) << rt::lastResourceError();
        DisplayPanel(MainPanel);
        ActivateObjects();
        ShowAll();
        MarkMainPanel();
        Respond();
    }
    // The TCP connections are closed while the simulator still runs. MainPanel goes back to 0 so
    // that the global does not keep the handle of a discarded panel.
    void TearDown() override {
        CloseTCPConnection(AllTCPSlots);
        unsetenv("KOLVDESK_COM1");
        sim.reset();
        DiscardPanel(MainPanel);
        MainPanel = 0;
    }

    // The settings every link starts from.
    static kolv::test::Settings Base() { return {.rtsFlow = 0, .timeout = 150}; }

    // Clears the main panel's date text, which every redraw writes anew.
    void MarkMainPanel() { SetCtrlVal(MainPanel, MainDateText, ""); }
    // Only meaningful after MarkMainPanel(), since it detects a redraw by the date text no longer
    // being empty.
    bool Redrawn() const { return !ui.text(MainPanel, MainDateText).empty(); }
    void SetModuleBox(int ticked) { SetCtrlVal(MainPanel, MainBusModule, ticked); }

    // Answers the message panels as they come up, from the script.
    void Respond() {
        // Matches only the three panels that need an answer. With no popup, or with another one on
        // top such as the progress panel, nothing is pressed.
        auto up = [] {
            const rt::ui::Panel* p = rt::ui::panel(rt::ui::topPopup());
            return p && (p->resourceId == PnlWarning || p->resourceId == PnlLoggerWarn || p->resourceId == PnlError);
        };
        ui.then(
            [this] {
                const int top = rt::ui::topPopup();
                const int id = rt::ui::panel(top)->resourceId;
                // An empty queue answers 0, which is No or Cancel, so an unexpected question does
                // not let a send go through; it is counted for the test to check.
                auto next = [](std::deque<int>& q) {
                    if (q.empty()) {
                        ++script().unscripted;
                        return 0;
                    }
                    const int a = q.front();
                    q.pop_front();
                    return a;
                };
                if (id == PnlWarning) {
                    ui.commit(top, next(script().warnAnswers) ? 4 : 5);  // Yes, No
                } else if (id == PnlLoggerWarn) {
                    const int a = next(script().loggerAnswers);
                    // The box must be ticked before OK is committed. Answer 1 commits OK with the
                    // box left alone, and answer 0 commits Cancel.
                    if (a == 2) SetCtrlVal(top, 8, 1);  // reset the logger
                    ui.commit(top, a ? 4 : 5);          // OK, Cancel
                } else {
                    ui.commit(top, 4);  // OK
                }
                // One registration serves one panel, so the next one is set up here; without it
                // the second question of a send would stay unanswered.
                Respond();
            },
            up);
    }

public:
    // Starts the simulator for a link and points the link settings at it;
    // false (with a skip reason) when the simulator cannot listen there.
    bool start(const Link& link, const std::vector<std::string>& extra, std::string* why) {
        // A table test calls this once per case, so the previous case's connection and port state
        // are dropped before its simulator goes away.
        CloseTCPConnection(AllTCPSlots);
        CommPortOpen = 0;
        sim.reset();
        Peer::Args a;
        switch (link.via) {
            case Via::RS232:
            case Via::RS485: a = {"--rtu"}; break;
            // Port 0 lets the system choose a free port, which is read back through sim->port()
            // when the gateway settings are built.
            case Via::Gateway: a = {"--tcp", "0"}; break;
            // The fixed port may be taken or need privileges, so runCase() treats a failed start
            // on this link as a skip and not as a failure.
            case Via::Ostrabox: a = {"--ostrabox", "502", "--http-port", "0"}; break;  // the module link's port is fixed
        }
        // The case's own options are appended after the common ones.
        a.insert(a.end(), {"--unit", std::to_string(link.unit), "--freeze"});
        a.insert(a.end(), extra.begin(), extra.end());
        sim = Peer::simulator(a);
        if (!sim->ready()) {
            *why = "simulator: " + sim->error();
            return false;
        }
        kolv::test::Settings s = Base();
        switch (link.via) {
            case Via::RS232:
                s.link = LinkRS232;
                setenv("KOLVDESK_COM1", sim->ptyPath().c_str(), 1);
                break;
            case Via::RS485:
                s.link = LinkRS485;
                s.address = link.unit;
                // Together with the parity code below, this gives the comm byte the RS-485 case
                // expects in register 508: 4 + 8 * 3 = 28.
                s.baud = 4;
                s.parity = 3;
                setenv("KOLVDESK_COM1", sim->ptyPath().c_str(), 1);
                break;
            case Via::Gateway:
                s = kolv::test::ThroughGateway(s, sim->host(), sim->port(), link.unit);
                break;
            case Via::Ostrabox:
                s.link = LinkOstrabox;
                s.modules = {{.ip = sim->host()}};
                s.moduleIndex = 0;
                s.unit = link.unit;
                break;
        }
        // Applied last, because the pty path, host and port are known only once the simulator is
        // ready.
        kolv::test::StartWith(s);
        return true;
    }

    // Receive, as the user does before editing.
    void receive() {
        // Runs the real receive callback and requires that it showed nothing but the progress
        // panel and redrew the main panel. It then clears the log, the redraw mark and the script,
        // so that what a test sees afterwards comes from the send alone. The assertions return
        // only from this function; callers that go on must check for a fatal failure.
        CmRecFromDev(0, 0, nullptr, 0);
        for (const auto& m : kolv::test::messageLog())
            ASSERT_EQ(m.function, "TransferWindow") << m.function << " " << m.heading << "," << m.text;
        ASSERT_TRUE(Redrawn());
        kolv::test::messageLog().clear();
        MarkMainPanel();
        resetScript();
    }

    // Decides two things in runCase(): whether the send runs on the fake clock, and whether the
    // meter is asked under its new address afterwards.
    bool serial(Via v) const { return v == Via::RS232 || v == Via::RS485; }

    // Empty until start() succeeds in creating it; a test that never calls start() has no
    // simulator to query.
    std::unique_ptr<Peer> sim;
    rt::test::Driver ui;
    // Needs ui, so it must stay declared after it.
    kolv::test::MessageLog messages{ui};  // the message panels the user was shown
    TempDir home_;
    // Must stay below home_, whose path it reads while being constructed. It is also destroyed
    // first, so the variable is released before the directory object goes.
    ScopedEnv env_{"KOLVDESK_HOME", home_.path().c_str()};
};

// ---- one table of send cases ------------------------------------------------

enum Outcome { Refused, Sent };
using Msg = std::pair<int, int>;

// The table fills these fields by position, so a field added or moved here shifts the values in
// every row.
struct SendCase {
    const char* name;
    Via via;
    int unit;
    std::vector<std::string> sim;           // simulator options
    std::function<void(DeviceConfig&)> edit;  // on Konf after receiving
    // Leaves out the yes to the send question itself, which runCase() queues first.
    std::vector<int> answers;               // Warnung answers after the send question (yes)
    // An empty value means the question must not come up at all, as runCase() then expects zero
    // logger questions.
    std::optional<int> logger;              // Logger_Warnung answer, when it must be asked
    std::vector<Msg> warnings;              // Warnung pairs after WarnSendConfig, in order
    // Empty when no error panel may appear. A declined warning is a refusal without an error.
    std::optional<Msg> error;               // the refusal
    Outcome outcome;
    // Compared in order and in full for a sent case. A refused case must show no write whatever
    // stands here.
    std::vector<std::pair<int, int>> writes;  // (start register, count) the meter must see
    // Called only when the configuration was sent, and may be null. It gets 75 words, so REG(r,
    // 537) is r[37].
    std::function<void(const std::vector<uint16_t>& r500)> check;  // registers 500..574 after
};

const std::vector<std::string> kExt = {"--model", "extended"};
const std::vector<std::string> kBasic = {"--model", "basic"};
// Takes both lists by value, so the shared kExt and kBasic stay unchanged when a row adds its own
// options.
std::vector<std::string> opts(std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Splits a register that holds two byte fields: 0x018B gives hi 1 and lo 0x8B.
int hi(uint16_t w) { return w >> 8; }
int lo(uint16_t w) { return w & 0xFF; }
// r[i] is register 500 + i.
#define REG(r, n) (r)[(n) - 500]

// The blocks join without a gap: 500 + 41 = 541 and 541 + 29 = 570, so registers 500 to 569 are
// written. The Ostrabox rows that write 34 registers in the second block reach 574.
const std::vector<std::pair<int, int>> kExtWrites = {{500, 41}, {541, 29}};
const std::vector<std::pair<int, int>> kBasicWrites = {{500, 41}};

// Each row is a full receive, edit and send. Rows of one link run in table order against a freshly
// started simulator, so no row depends on registers written by an earlier one.
std::vector<SendCase> sendCases() {
    // For rows that send back what was received, where the link, the device options or the module
    // box make the difference.
    auto none = [](DeviceConfig&) {};
    return {
        // Rated current and model.
        {"5 A configuration to a 1 A device", Via::RS232, 1, opts(kExt, {"--rated-current", "1"}),
         [](DeviceConfig& k) { k.setRatedI(500); }, {}, {}, {}, Msg{4, 8}, Refused, {}, nullptr},
        {"1 A configuration to a 5 A device", Via::RS232, 1, opts(kExt, {"--rated-current", "5"}),
         [](DeviceConfig& k) { k.setRatedI(100); }, {}, {}, {}, Msg{4, 7}, Refused, {}, nullptr},
        {"basic configuration to an extended device", Via::RS232, 1, kExt,
         [](DeviceConfig& k) { k.setDevType(0); }, {}, {}, {}, Msg{7, 8}, Refused, {}, nullptr},
        {"extended configuration to a basic device", Via::RS232, 1, kBasic,
         [](DeviceConfig& k) { k.setDevType(1); }, {}, {}, {}, Msg{7, 8}, Refused, {}, nullptr},
        // Firmware gates.
        {"refresh code on firmware 1.50, accepted", Via::RS232, 1, opts(kExt, {"--firmware", "150"}),
         [](DeviceConfig& k) { k.setDisplay(0x37); }, {1}, {}, {{4, 4}}, {}, Sent, kExtWrites,
         [](const auto& r) { EXPECT_EQ(hi(REG(r, 537)) & 0xF0, 0); }},
        {"refresh code on firmware 1.50, declined", Via::RS232, 1, opts(kExt, {"--firmware", "150"}),
         [](DeviceConfig& k) { k.setDisplay(0x37); }, {0}, {}, {{4, 4}}, {}, Refused, {}, nullptr},
        {"refresh code on a basic device is never asked", Via::RS232, 1, opts(kBasic, {"--firmware", "150"}),
         [](DeviceConfig& k) { k.setDisplay(0x37); }, {}, {}, {}, {}, Sent, kBasicWrites,
         [](const auto& r) { EXPECT_EQ(hi(REG(r, 537)) & 0xF0, 0x30); }},
        {"cos-phi correction on firmware 2.50 (basic), accepted", Via::RS232, 1,
         opts(kBasic, {"--firmware", "250"}), [](DeviceConfig& k) { k.setSystem(k.System() | 0x80); }, {1}, {},
         {{5, 5}}, {}, Sent, kBasicWrites, [](const auto& r) { EXPECT_EQ(lo(REG(r, 537)) & 0x80, 0); }},
        {"cos-phi correction on firmware 2.50, declined", Via::RS232, 1, opts(kExt, {"--firmware", "250"}),
         [](DeviceConfig& k) { k.setSystem(k.System() | 0x80); }, {0}, {}, {{5, 5}}, {}, Refused, {}, nullptr},
        {"cos-phi correction on firmware 3.12 is sent", Via::RS232, 1, kExt,
         [](DeviceConfig& k) { k.setSystem(k.System() | 0x80); }, {}, {}, {}, {}, Sent, kExtWrites,
         [](const auto& r) { EXPECT_EQ(lo(REG(r, 537)) & 0x80, 0x80); }},
        {"unbalance display on firmware 3.50, accepted", Via::RS232, 1, opts(kExt, {"--firmware", "350"}),
         [](DeviceConfig& k) { k.setFreq(k.Freq() | 0x40); }, {1}, {}, {{6, 6}}, {}, Sent, kExtWrites,
         [](const auto& r) { EXPECT_EQ(hi(REG(r, 541)) & 0x40, 0); }},
        {"unbalance display on firmware 3.50, declined", Via::RS232, 1, opts(kExt, {"--firmware", "350"}),
         [](DeviceConfig& k) { k.setFreq(k.Freq() | 0x40); }, {0}, {}, {{6, 6}}, {}, Refused, {}, nullptr},
        // The logger question.
        {"logged measurand changed, cancel", Via::RS232, 1, kExt,
         [](DeviceConfig& k) { k.setLogger(k.Logger() ^ 0x0400); }, {}, LoggerWarnCancel, {}, {}, Refused, {},
         nullptr},
        {"logged measurand changed, keep the logger", Via::RS232, 1, kExt,
         [](DeviceConfig& k) { k.setLogger(k.Logger() ^ 0x0400); }, {}, LoggerWarnKeep, {}, {}, Sent, kExtWrites,
         [](const auto& r) { EXPECT_EQ(REG(r, 540) & 0x0400, 0x0400); }},
        {"logged measurand changed, reset the logger", Via::RS232, 1, kExt,
         [](DeviceConfig& k) { k.setLogger(k.Logger() ^ 0x0400); }, {}, LoggerWarnReset, {}, {}, Sent,
         {{500, 41}, {541, 29}, {970, 1}}, nullptr},
        {"logged mean-value slot changed (basic: not a logger change)", Via::RS232, 1, kBasic,
         [](DeviceConfig& k) { k.setLogger(k.Logger() ^ 0x1000); }, {}, {}, {}, {}, Sent, kBasicWrites, nullptr},
        {"neutral-current display bit alone is no logger change", Via::RS232, 1, opts(kExt, {"--firmware", "400"}),
         [](DeviceConfig& k) { k.setFreq(k.Freq() ^ 0x40); }, {}, {}, {}, {}, Sent, kExtWrites, nullptr},
        {"logged mean-value count changed", Via::RS232, 1, kExt,
         [](DeviceConfig& k) {
             // Fills the first mean-value slot and then sets bit 0 of Mean_Log, which the check
             // looks for in register 564. The logger question is expected here although Logger()
             // itself does not change.
             k.MeanMeas()[0] = 3;
             k.setMean_Log(k.Mean_Log() | 1);
         },
         {}, LoggerWarnKeep, {}, {}, Sent, kExtWrites, [](const auto& r) { EXPECT_EQ(REG(r, 564) & 1, 1); }},
        // Address and comm byte per link.
        {"RS-232 keeps the configuration's address and comm byte", Via::RS232, 1, kExt,
         [](DeviceConfig& k) {
             // Differs from the simulator's unit 1, so finding 33 in the register proves that it
             // came from the configuration. After the send, runCase() has to address the meter as
             // 33.
             k.setAddress(33);
             k.setCommByte(0x1A);
         },
         {}, {}, {}, {}, Sent, kExtWrites,
         [](const auto& r) {
             // Register 508 holds the address in its high byte and the comm byte in its low byte.
             EXPECT_EQ(hi(REG(r, 508)), 33);
             EXPECT_EQ(lo(REG(r, 508)), 0x1A);
         }},
        {"RS-232 with no valid address keeps the device's", Via::RS232, 1, kExt,
         [](DeviceConfig& k) { k.setAddress(0); }, {}, {}, {}, {}, Sent, kExtWrites,
         [](const auto& r) { EXPECT_EQ(hi(REG(r, 508)), 1); }},
        {"module box unticked sets bit 7 of the comm byte", Via::RS232, 1, kBasic, none, {}, {}, {}, {}, Sent,
         kBasicWrites, [](const auto& r) { EXPECT_EQ(lo(REG(r, 508)) & 0x80, 0x80); }},
        {"RS-485 sends the link's address and bus settings", Via::RS485, 5, kExt,
         [](DeviceConfig& k) {
             // Address 99 and comm byte 0x01 are decoys: the send must replace both with the
             // link's values, 5 and 28.
             k.setAddress(99);
             k.setCommByte(0x01);
         },
         {}, {}, {}, {}, Sent, kExtWrites,
         [](const auto& r) {
             EXPECT_EQ(hi(REG(r, 508)), 5);
             // Baud code 4 and parity code 3 from start(), packed as 4 + 8 * 3 = 28. Bit 7 stays
             // clear, as the module box is ticked for this row.
             EXPECT_EQ(lo(REG(r, 508)), 4 + 8 * 3);
         }},
        {"RS-485 basic device: no pause, one write", Via::RS485, 5, kBasic, none, {}, {}, {}, {}, Sent, kBasicWrites,
         nullptr},
        {"gateway sends the device's own address and comm byte", Via::Gateway, 7, kExt,
         [](DeviceConfig& k) {
             // Decoys again, but here the replacements must be the device's own values: address 7
             // and comm byte 3 + 8 = 11.
             k.setAddress(99);
             k.setCommByte(0x01);
         },
         {}, {}, {}, {}, Sent, kExtWrites,
         [](const auto& r) {
             EXPECT_EQ(hi(REG(r, 508)), 7);
             EXPECT_EQ(lo(REG(r, 508)), 3 + 8);
         }},
        {"gateway, model mismatch", Via::Gateway, 7, kBasic, [](DeviceConfig& k) { k.setDevType(1); }, {}, {}, {},
         Msg{7, 8}, Refused, {}, nullptr},
        // The Ostrabox link: min/max logger, no logger question.
        {"Ostrabox, second version 1.20 sends the min/max block", Via::Ostrabox, 1,
         opts(kExt, {"--second-version", "120"}), [](DeviceConfig& k) { k.MinMaxLogger()[0] = 69; }, {}, {}, {}, {},
         Sent, {{500, 41}, {541, 34}}, [](const auto& r) { EXPECT_EQ(hi(REG(r, 570)), 69); }},
        {"Ostrabox, second version 1.10 with a min/max channel, accepted", Via::Ostrabox, 1,
         opts(kExt, {"--second-version", "110"}), [](DeviceConfig& k) { k.MinMaxLogger()[0] = 69; }, {1}, {},
         {{7, 7}}, {}, Sent, {{500, 41}, {541, 34}}, nullptr},
        {"Ostrabox, second version 1.10 with a min/max channel, declined", Via::Ostrabox, 1,
         opts(kExt, {"--second-version", "110"}), [](DeviceConfig& k) { k.MinMaxLogger()[0] = 69; }, {0}, {},
         {{7, 7}}, {}, Refused, {}, nullptr},
        {"Ostrabox, second version 1.10 without min/max channels", Via::Ostrabox, 1,
         opts(kExt, {"--second-version", "110"}), none, {}, {}, {}, {}, Sent, kExtWrites, nullptr},
        {"Ostrabox never asks about the logger", Via::Ostrabox, 1, kExt,
         [](DeviceConfig& k) { k.setLogger(k.Logger() ^ 0x0400); }, {}, {}, {}, {}, Sent, {{500, 41}, {541, 34}},
         nullptr},
    };
}

// Runs one row: start the simulator, receive, edit Konf, send, then compare the questions asked,
// the panel's opens, the writes seen and the registers held. Everything the send should ask is
// queued beforehand, because the panels are answered while CmSendConfig() is still running.
void runCase(Transfer& t, const SendCase& c) {
    // One test runs many rows, so each failure message needs the link and row name to be
    // traceable.
    SCOPED_TRACE(std::string(viaName(c.via)) + ": " + c.name);
    std::string why;
    if (!t.start({c.via, c.unit}, c.sim, &why)) {
        if (c.via == Via::Ostrabox) GTEST_SKIP() << why;
        FAIL() << why;
    }
    t.receive();
    // A failed assertion in receive() does not leave this function, and without a received
    // configuration the edit and send would prove nothing.
    if (::testing::Test::HasFatalFailure()) return;
    // Has to follow the receive, which overwrites Konf.
    c.edit(Konf);
    // The box is chosen by the row's name: only a name containing "unticked" clears it. Renaming
    // such a row changes what it tests.
    t.SetModuleBox(std::string(c.name).find("unticked") != std::string::npos ? 0 : 1);
    // 75 registers from 500 cover both blocks up to 574. The log is cleared next, so the requests
    // of the receive are not mistaken for those of the send.
    const auto before = registers(*t.sim, c.unit, 500, 75);
    t.sim->clearLog();

    script().warnAnswers.push_back(1);  // send the configuration: yes
    for (int a : c.answers) script().warnAnswers.push_back(a);
    if (c.logger) script().loggerAnswers.push_back(*c.logger);

    // Only the serial links run on the fake clock, where the pause between blocks can be measured;
    // the TCP links run in real time and their pause is not checked.
    const bool fake = t.serial(c.via);
    std::optional<rt::ScopedFakeClock> clock;
    if (fake) clock.emplace();
    CmSendConfig(0, 0, nullptr, 0);
    // Must be read before the reset below destroys the clock. The reset comes before the register
    // queries, which then run on the real clock.
    const double slept = fake ? (*clock)->slept() : 0.0;
    clock.reset();

    // The questions and messages, in order.
    std::vector<Msg> warnings, errors;
    int loggerQuestions = 0;
    for (const auto& m : kolv::test::messageLog()) {
        if (m.function == "Warnung") warnings.emplace_back(m.heading, m.text);
        if (m.function == "Error") errors.emplace_back(m.heading, m.text);
        if (m.function == "Logger_Warnung") ++loggerQuestions;
    }
    std::vector<Msg> wantWarnings = {{0, 0}};
    // The send question is logged as heading 0, text 0 and always comes first; the row lists only
    // what follows it.
    wantWarnings.insert(wantWarnings.end(), c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(warnings, wantWarnings);
    EXPECT_EQ(loggerQuestions, c.logger ? 1 : 0);
    EXPECT_EQ(errors, c.error ? std::vector<Msg>{*c.error} : std::vector<Msg>{});
    // With the empty queue checked next, this shows that the Warnung answers were used up exactly:
    // no question too many and none left out.
    EXPECT_EQ(script().unscripted, 0);
    EXPECT_TRUE(script().warnAnswers.empty());
    // The progress panel: opened by the read and by the send, closed as often.
    EXPECT_EQ(progress().faults, "");
    // Catches a panel left open, which progress() does not report as a fault.
    EXPECT_EQ(pHandle, 0);
    // Holds for refused rows too: they are turned down only after the second panel has opened.
    EXPECT_EQ(progress().opens, 2);
    // Refusals do not redraw the main panel.
    EXPECT_EQ(t.Redrawn(), c.outcome == Sent);

    // A meter on a serial line answers the address it was sent.
    const int unitAfter = c.outcome == Sent && t.serial(c.via) ? Konf.Address() : c.unit;
    const auto after = registers(*t.sim, unitAfter, 500, 75);
    const auto writes = writesSeen(*t.sim);
    // A refusal must leave no trace: no write request at all, and all 75 registers as they were.
    if (c.outcome == Refused) {
        EXPECT_TRUE(writes.empty());
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(writes, c.writes);
    // What the meter holds is what Konf sent.
    const bool extended = Konf.DevType() == 1;
    // The last register written: 541 + 34 - 1 = 574 with the long second block, 541 + 29 - 1 = 569
    // with the short one, and 500 + 41 - 1 = 540 for a basic model.
    const int last = c.writes.size() > 1 && c.writes[1].second == 34 ? 574 : (extended ? 569 : 540);
    // Konf is compared as it stands after the send, so corrections such as a replaced address must
    // have been made in Konf as well.
    for (int r = 500; r <= last; ++r) EXPECT_EQ(after[r - 500], recordWord(Konf, r)) << "register " << r;
    // After a short second block on an extended model, 570 to 574 must be unchanged. For a basic
    // model the loop starts at 541, which the condition excludes, so nothing is compared.
    for (int r = last + 1; r <= 574; ++r)
        if (extended || r <= 540) {
            EXPECT_EQ(after[r - 500], before[r - 500]) << "register " << r;
        }
    if (c.check) c.check(after);
    if (fake) {
        // The 2.0 s pause between the two blocks of the extended model, none on the basic one.
        if (extended)
            EXPECT_GE(slept, 2.0);
        else
            EXPECT_LT(slept, 1.0);
    }
}

// SetUp() runs once for the whole table, so the script, message log and redraw mark are reset here
// between rows.
void runTable(Transfer& t, Via via) {
    for (const SendCase& c : sendCases()) {
        if (c.via != via) continue;
        runCase(t, c);
        // The skip in runCase() returns only from that function. The port would be unavailable to
        // the remaining rows as well, so the table ends here.
        if (t.IsSkipped()) return;
        resetScript();
        kolv::test::messageLog().clear();
        t.MarkMainPanel();
    }
}

// Each link has its own test, so a skipped Ostrabox link does not hide the results of the others.
TEST_F(Transfer, SendOverRS232) { runTable(*this, Via::RS232); }
TEST_F(Transfer, SendOverRS485) { runTable(*this, Via::RS485); }
TEST_F(Transfer, SendOverGateway) { runTable(*this, Via::Gateway); }
TEST_F(Transfer, SendOverOstrabox) { runTable(*this, Via::Ostrabox); }

// ---- other paths --------------------------------------------------------------

TEST_F(Transfer, DeclinedSendOpensNothing) {
    std::string why;
    ASSERT_TRUE(start({Via::RS232, 1}, kExt, &why)) << why;
    receive();
    sim->clearLog();
    // Answers the send question itself with no, so neither the progress panel nor the port may be
    // opened.
    script().warnAnswers.push_back(0);
    CmSendConfig(0, 0, nullptr, 0);
    EXPECT_EQ(progress().opens, 0);
    // A declined send question redraws the main panel, unlike a refusal after the device has been
    // read.
    EXPECT_TRUE(Redrawn());
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_EQ(CommPortOpen, 0);
}

TEST_F(Transfer, SendWithoutAPortOnlyRedraws) {
    // A path inside the test's own directory where no file is created, so opening the port fails
    // without touching a real device.
    const std::string nowhere = home_.file("no-such-tty");
    setenv("KOLVDESK_COM1", nowhere.c_str(), 1);
    script().warnAnswers.push_back(1);
    CmSendConfig(0, 0, nullptr, 0);
    EXPECT_EQ(progress().opens, 0);
    EXPECT_TRUE(Redrawn());
    // Exactly the send question and the port error; a call of TransferWindow would make it three.
    ASSERT_EQ(kolv::test::messageLog().size(), 2u);
    EXPECT_EQ(kolv::test::messageLog()[1].function, "Error");  // the link's port error
}

TEST_F(Transfer, FailedReadInsideSendClosesTheProgressPanelOnce) {
    std::string why;
    ASSERT_TRUE(start({Via::RS232, 1}, kExt, &why)) << why;
    receive();
    // The unit stops answering only after a good receive, so it is the read inside the send that
    // fails. rfind with position 0 tests whether the reply starts with "ERR".
    ASSERT_EQ(sim->command("silent 1 on").rfind("ERR", 0), std::string::npos);
    sim->clearLog();
    script().warnAnswers.push_back(1);
    rt::ScopedFakeClock clock;
    CmSendConfig(0, 0, nullptr, 0);
    EXPECT_EQ(progress().faults, "");
    EXPECT_EQ(pHandle, 0);
    // One panel instead of the two of a complete send: the failed read ends the send before the
    // second is opened.
    EXPECT_EQ(progress().opens, 1);
    EXPECT_EQ(progress().closes, 1);
    EXPECT_TRUE(Redrawn());
    EXPECT_TRUE(writesSeen(*sim).empty());
    bool error = false;
    for (const auto& m : kolv::test::messageLog()) error |= m.function == "Error";
    EXPECT_TRUE(error);  // the link reported the failed read
    EXPECT_EQ(CommPortOpen, 0);
}

TEST_F(Transfer, ReceiveFromABasicDeviceLeavesNoExtendedSettings) {
    std::string why;
    ASSERT_TRUE(start({Via::RS232, 1}, opts(kBasic, {"--rated-current", "1", "--rated-voltage", "230", "--set",
                                                     "508=0x018B"}),
                      &why))
        << why;
    // What an earlier extended device left in the records.
    for (DeviceConfig* r : {&Konf, &Lese}) {
        // Bit 7 is set in both 0x84 and 0x9D, and the receive must clear it in Freq and DispMode.
        r->setFreq(0x84);
        r->setDispMode(0x9D);
        std::memset(r->MeanMeas(), 7, 9);
        // 0x1FF sets nine bits, one for each of the nine mean-value slots filled above.
        r->setMean_Log(0x1FF);
    }
    CmRecFromDev(0, 0, nullptr, 0);
    for (const auto& m : kolv::test::messageLog()) ASSERT_EQ(m.function, "TransferWindow");
    EXPECT_EQ(Konf.DevType(), 0);
    EXPECT_EQ(Konf.Freq() & 0x80, 0);
    EXPECT_EQ(Konf.DispMode() & 0x80, 0);
    // 255 marks a slot without a measurand, so the nine values of 7 must all be gone.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(Konf.MeanMeas()[k], 255) << k;
    EXPECT_EQ(Konf.Mean_Log(), 0);
    EXPECT_EQ(Konf.RatedI(), 100);
    EXPECT_EQ(Konf.RatedU(), 230);
    // Register 508 was preset to 0x018B, so the comm byte is 0x8B, in which bit 7 is set.
    EXPECT_EQ(Konf.Module(), 0);  // bit 7 of the comm byte: no bus interface module
    EXPECT_FLOAT_EQ(Konf.IrSec(), Lese.IrSec());
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(progress().opens, 1);
    EXPECT_EQ(progress().closes, 1);
    // The model values became the settings file's defaults.
    LoadINIDefault();
    // The three model values are checked a second time after the settings have been read back, so
    // they must have reached the file and not just Konf.
    ASSERT_EQ(ReadINIFile(), 1);
    EXPECT_EQ(Konf.RatedI(), 100);
    EXPECT_EQ(Konf.RatedU(), 230);
    EXPECT_EQ(Konf.Module(), 0);
}

// Types 20 and 19 must become 4 and 3, 16 less each, while 2 stays. Bit 7 is not part of the type
// and must survive: 0x80 | 20 is 0x94 and becomes 0x84.
TEST_F(Transfer, BasicNormalisationMapsExtendedNetworkTypes) {
    DeviceConfig r;
    r.setSystem(0x80 | 20);
    NormaliseBasicModel(r);
    EXPECT_EQ(r.System(), 0x84);
    r.setSystem(19);
    NormaliseBasicModel(r);
    EXPECT_EQ(r.System(), 3);
    r.setSystem(2);
    NormaliseBasicModel(r);
    EXPECT_EQ(r.System(), 2);
}

TEST_F(Transfer, FailedReceiveKeepsKonf) {
    std::string why;
    ASSERT_TRUE(start({Via::RS232, 1}, kExt, &why)) << why;
    ASSERT_EQ(sim->command("silent 1 on").rfind("ERR", 0), std::string::npos);
    // A marker set after the start, which a receive that copied anything into the description
    // would overwrite.
    Konf.setDescriptionText("keep me");
    rt::ScopedFakeClock clock;
    CmRecFromDev(0, 0, nullptr, 0);
    EXPECT_EQ(Konf.DescriptionText(), "keep me");
    // A failed receive does not redraw, whereas a send whose read fails does.
    EXPECT_FALSE(Redrawn());
    EXPECT_EQ(progress().closes, 1);
}

// The third argument is the event: 2 must be ignored and 1, the commit, must act. Both calls
// return 0, so only the simulator's log tells them apart.
TEST_F(Transfer, RestartIntervalWritesRegister970OnCommitOnly) {
    std::string why;
    ASSERT_TRUE(start({Via::RS232, 1}, kExt, &why)) << why;
    sim->clearLog();
    EXPECT_EQ(CmRestartInterval(0, 0, 2, nullptr, 0, 0), 0);
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_EQ(CmRestartInterval(0, 0, 1, nullptr, 0, 0), 0);
    const auto reqs = sim->requests();
    // The restart is a single request with no read before it, writing the value 2 to register 970.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].reg, 970);
    ASSERT_EQ(reqs[0].values.size(), 1u);
    EXPECT_EQ(reqs[0].values[0], 2);
    // The callback opened the port for its one write and must close it again.
    EXPECT_EQ(CommPortOpen, 0);
}

}  // namespace
