#pragma once
// The mean-value and harmonics windows driven headless: the shell as
// start-up builds it, the window's panel loaded by ShowPanel as its command
// loads it, and a device behind the recording fake port (RS-232) that
// answers from a register image. A test can fault the replies to chosen
// start registers and run code while a request waits for its reply.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "measure/MeanVal.h"
#include "runtime/clock.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/resources.h"
#include "runtime/ui/testdriver.h"
#include "runtime/ui/userint.h"
#include "tests/link/fake_com.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/meter_record.h"

namespace kolvtest {

inline void SetFloatReg(RegisterImage& img, int reg, float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    img.regs[reg] = static_cast<uint16_t>(bits & 0xFFFF);  // low word first
    img.regs[reg + 1] = static_cast<uint16_t>(bits >> 16);
}

class LiveWindowTest : public kolv::test::ShellTest {
protected:
    FakeCom com;
    RegisterImage device;
    std::set<int> faulted;                // start registers (counted from 1) that get no reply
    std::function<void()> duringRequest;  // runs once while the next request waits

    void SetUp() override {
        using namespace kolv;
        ShellTest::SetUp();
        kolv::test::StartWith({.link = LinkRS232, .port = 1, .autoClose = 1, .timeout = 100});
        com.calls.clear();
        faulted.clear();
        duringRequest = nullptr;
        com.responder = [this](const Bytes& req) -> std::optional<Bytes> {
            if (duringRequest) {
                auto f = std::move(duringRequest);
                duringRequest = nullptr;
                f();
            }
            if (req.size() >= 4 && faulted.count(((req[2] << 8) | req[3]) + 1)) return std::nullopt;
            return device.answer(req);
        };
        ASSERT_EQ(InitInterface(CommPort), 1);
    }
    void TearDown() override {
        ShellTest::TearDown();
        rt::clearCallbackRegistry();
    }

    // Lese of a device of that network type and model, 400 V : 400 V, 5 A : 5 A.
    static void SetDevice(int networkType, int devType, uint8_t dispMode = 0, uint8_t freq = 2) {
        using namespace kolv;
        Lese = test::MeterRecord(networkType, devType, freq, dispMode);
        for (int k = 0; k < 9; ++k) Lese.MeanMeas()[k] = 255;
    }

    // The window panelId as its command opens it (in that language):
    // the main panel and toolbar hidden, the panel loaded and placed by ShowPanel.
    int LoadWindow(int panelId, int* handle, int language = kolv::DefaultLanguage) {
        using namespace kolv;
        if (language != Language) EXPECT_EQ(ChangeLanguage(language), 1);
        HideMainPanel();
        EXPECT_EQ(ShowPanel(panelId), 1);
        return *handle;
    }

public:
    // Requests sent so far as (function, start register counted from 1, count).
    struct Request {
        int fc, reg, count;
        bool operator==(const Request&) const = default;
    };

protected:
    std::vector<Request> Requests() const {
        std::vector<Request> out;
        for (const Bytes& w : com.writes())
            if (w.size() >= 6) out.push_back({w[1], ((w[2] << 8) | w[3]) + 1, (w[4] << 8) | w[5]});
        return out;
    }
    // Start registers of the read telegrams, a telegram's retries counted once.
    std::vector<int> ReadStarts() const {
        std::vector<int> out;
        Request last{0, 0, 0};
        for (const Request& r : Requests()) {
            if (r.fc == 3 && !(r == last)) out.push_back(r.reg);
            last = r;
        }
        return out;
    }
    std::string text(int panel, int control) const { return ui.text(panel, control); }
    bool red(int panel, int control) const {
        return ui.intAttr(panel, control, ATTR_TEXT_COLOR) == VAL_RED && ui.intAttr(panel, control, ATTR_TEXT_BOLD) == 1;
    }
};

inline std::ostream& operator<<(std::ostream& os, const LiveWindowTest::Request& r) {
    return os << "{fc " << r.fc << ", reg " << r.reg << ", count " << r.count << "}";
}

}  // namespace kolvtest
