// Configuration files and settings files from outside: whatever the bytes,
// opening them must end without a fault, and what is loaded must stay within
// its fields: the description NUL-terminated within its 48 bytes, counts
// within 0..256, every selection and setting inside its table, every text
// slot NUL-terminated.
//
// Input: the first byte chooses the file (0: a "*.Ko0" configuration file,
// 1: "Kolv.ini", 2: "KolvTCP.ini", 3: "KolvDEV.ini"); the rest is its content.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "app/ConfigFile.h"
#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "runtime/files/files.h"
#include "tests/support/messages.h"

namespace {

void fail(int line) {
    std::fprintf(stderr, "settings_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define check(ok) ((ok) ? (void)0 : fail(__LINE__))

template <std::size_t N>
bool terminated(const char (&slot)[N]) {
    return ::memchr(slot, 0, N) != nullptr;
}

// The per-user folder in memory (/dev/shm) where there is one: every load
// writes the settings files, and each write syncs them to the disk first,
// which on a real disk would cost most of the run's time.
const std::string& home() {
    static const std::string dir = [] {
        std::string s;
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string tmpl = std::string(base) + "/kolvfuzz.XXXXXX";
            if (mkdtemp(tmpl.data())) {
                s = tmpl;
                break;
            }
        }
        if (s.empty()) s = "/tmp";
        setenv("KOLVDESK_HOME", s.c_str(), 1);
        return s;
    }();
    static const bool cleanup = [] {
        if (dir != "/tmp") std::atexit([] { std::filesystem::remove_all(home()); });
        return true;
    }();
    (void)cleanup;
    return dir;
}

// The messages a malformed file brings are answered as a user confirms them.
void answerMessages() {
    static rt::test::Driver ui;
    static kolv::test::MessageLog messages{ui, kolv::test::AnswerByDefault};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kolv;
    if (size < 1) return 0;
    const std::string dir = home();
    answerMessages();
    const int kind = data[0] % 4;
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    kolv::test::messageLog().clear();

    if (kind == 0) {
        const std::string path = dir + "/input.Ko0";
        check(rt::writeFileAtomic(path, content));
        DeviceConfig r;
        const int linkBefore = CommType;
        const int ok = OpenConfigFile(path.c_str(), r);
        check(ok == 0 || ok == 1);
        check(::memchr(r.Description(), 0, DeviceConfig::DescriptionSize) != nullptr);
        check(Netzart(r) >= 0 && Netzart(r) <= 2);
        // A value line that stops before the comm-byte column keeps the link.
        check(CommType == LinkRS232 || CommType == LinkOstrabox || CommType == linkBefore);
        check(ok == 1 || CommType == linkBefore);
        return 0;
    }
    const char* names[] = {IniFileName, IniFileNameTCP, IniFileNameDev};
    check(rt::writeFileAtomic(dir + "/" + names[kind - 1], content));
    LoadINIDefault();
    LoadINIDefaultTCP();
    LoadDevINIDefault();
    InitINIFiles();
    check(Language >= 0 && Language < NumLanguages);
    check(CommPort >= 1 && CommPort <= NumPorts);
    check(CommType >= LinkRS232 && CommType <= LinkOstrabox);
    check(Baudrate >= 0 && Baudrate < NumBaud && Parity >= 0 && Parity < NumParity);
    check(DeviceAddr >= 1 && DeviceAddr <= 247 && TCPDevAddr >= 1 && TCPDevAddr <= 247);
    check(Konf.RatedI() == 100 || Konf.RatedI() == 500);
    for (int a : Devices485) check(a >= 0 && a <= 247);
    check(NumGateways >= 0 && NumGateways <= NumTCPSlots);
    check(GatewayIndex >= 0 && GatewayIndex < (NumGateways > 0 ? NumGateways : 1));
    check(NumOstra >= 0 && NumOstra <= MaxOstraRecords);
    check(OstraIndex >= 0 && OstraIndex < (NumOstra > 0 ? NumOstra : 1));
    for (int g = 0; g < NumTCPSlots; ++g) {
        check(terminated(GatewayIP[g]) && terminated(GatewayMAC[g]) && terminated(GatewayName[g]));
        for (int a : DevicesTCP[g]) check(a >= 0 && a <= 247);
    }
    for (int i = 0; i < MaxOstraRecords; ++i) {
        check(terminated(MACOstra[i]) && terminated(IPOstra[i]) && terminated(GatewayOstra[i]));
        check(terminated(SubOstra[i]) && terminated(DHCPOstra[i]) && terminated(NameOstra[i]));
        check(terminated(OstraDev[i].Name) && terminated(OstraDev[i].IP));
    }
    return 0;
}
