#pragma once
// Common set-up of the link tests: the program's start-up state with a
// device at bus address 5 on COM1 (RS-485), a fake clock, the recording fake
// port, an empty message log.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/DeviceConfig.h"
#include "app/Kolv.h"
#include "fake_com.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/Telegrams.h"
#include "runtime/ui/testdriver.h"
#include "tests/runtime/test_util.h"
#include "tests/support/messages.h"
#include "tests/support/settings.h"

namespace kolvtest {

inline std::string hex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t x : b) {
        s += d[x >> 4];
        s += d[x & 15];
    }
    return s;
}
inline Bytes unhex(const std::string& s) {
    Bytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return b;
}
inline Bytes sent() { return Bytes(kolv::SendBuffer, kolv::SendBuffer + kolv::SndLen); }

class LinkTest : public ::testing::Test {
protected:
    // A user who confirms every error and declines every question.
    rt::test::Driver ui;
    kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
    rt::ScopedFakeClock clock;
    FakeCom com;
    testutil::TempDir homeDir;
    testutil::ScopedEnv home{"KOLVDESK_HOME", homeDir.path().c_str()};

    // The fixture's settings: meter 5 on the bus at COM1, unit 1 behind a gateway.
    static kolv::test::Settings scenario() {
        return {.link = kolv::LinkRS485, .address = 5, .rtsFlow = 0, .unit = 1};
    }
    // The fixture's settings with another link (and bus address).
    static void startOn(int link, int address = 5) {
        kolv::test::Settings s = scenario();
        s.link = link;
        s.address = address;
        kolv::test::StartWith(s);
    }

    void SetUp() override {
        using namespace kolv;
        kolv::test::StartWith(scenario());
        status = 0;
        kolv::test::messageLog().clear();
    }
    void TearDown() override {
        // Leave the port closed for the next test.
        kolv::AutoPortClose = 1;
        if (kolv::CommType > kolv::LinkRS485) kolv::CommType = kolv::LinkRS485;
        kolv::CloseInterface();
    }
    // Opens the port with the current settings and forgets the calls so far.
    void open() {
        ASSERT_EQ(kolv::InitInterface(kolv::CommPort), 1);
        com.calls.clear();
    }
};

}  // namespace kolvtest
