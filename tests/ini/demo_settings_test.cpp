// The demonstration settings in tools/demo/home: the program's own writers
// produce them from the globals below, so the committed files stay what the
// writers make. Run with KOLV_WRITE_DEMO=1 to write them anew.
//
// They select the gateway link to the simulator of tools/demo/run-sim.sh:
// gateway 127.0.0.1 port 1502, unit 1 (the extended meter), unit 2 behind it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "tests/runtime/test_util.h"

using namespace kolv;

namespace {

const std::string kDemoHome = std::string(KOLV_SOURCE_DIR) + "/tools/demo/home";
const char* const kFiles[] = {IniFileName, IniFileNameTCP, IniFileNameDev};

template <std::size_t N>
void setSlot(char (&slot)[N], const char* text) {
    std::memset(slot, 0, N);
    std::memcpy(slot, text, ::strnlen(text, N - 1));
}

// What the writers are given: the demonstration user's choices (the files
// are made from these, not read into them).
void demoSettings() {
    LoadINIDefault();
    LoadINIDefaultTCP();
    LoadDevINIDefault();
    Language = 1;  // English
    Konf.setModule(1);
    Konf.setDevType(1);  // the extended meter at unit 1: 400 V, 5 A
    Konf.setRatedU(400);
    Konf.setRatedI(500);
    CommType = LinkGateway;
    NumGateways = 1;
    GatewayIndex = 0;
    TCPPort = 1502;
    TCPDevAddr = 1;
    setSlot(GatewayIP[0], "127.0.0.1");
    setSlot(GatewayMAC[0], "00-00-00-00-00-00");
    setSlot(GatewayName[0], "Demo gateway");
    DevicesTCP[0][0] = 1;
    DevicesTCP[0][1] = 2;
}

TEST(DemoSettings, CommittedFilesAreWhatTheWritersMake) {
    testutil::TempDir home;
    {
        testutil::ScopedEnv env("KOLVDESK_HOME", home.path().c_str());
        demoSettings();
        NewINIFile();
        NewINIFileTCP();
        NewDevINIFile();
    }
    const char* write = std::getenv("KOLV_WRITE_DEMO");
    if (write && std::string(write) == "1") {
        std::filesystem::create_directories(kDemoHome);
        for (const char* f : kFiles)
            std::filesystem::copy_file(home.file(f), kDemoHome + "/" + f,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    for (const char* f : kFiles) EXPECT_EQ(testutil::readAll(kDemoHome + "/" + f), testutil::readAll(home.file(f))) << f;

    // And the program reads them as the demonstration needs.
    testutil::ScopedEnv env("KOLVDESK_HOME", kDemoHome.c_str());
    LoadINIDefault();
    LoadINIDefaultTCP();
    ASSERT_EQ(ReadINIFile(), 1);
    ASSERT_EQ(ReadINIFileTCP(), 1);
    EXPECT_EQ(CommType, LinkGateway);
    EXPECT_EQ(TCPPort, 1502);
    EXPECT_EQ(TCPDevAddr, 1);
    EXPECT_STREQ(GatewayIP[GatewayIndex], "127.0.0.1");
}

}  // namespace
