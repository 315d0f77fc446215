// A device's reply to any read or write telegram, as it arrives on the serial
// port: the checks of the exchange and the decoding into the data model must
// hold whatever the bytes are.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "runtime/clock.h"
#include "fuzz/common/null_port.h"

namespace {

// A port that accepts every request and answers with the fuzzer's bytes.
class ReplyPort : public fuzz::NullPort {
public:
    std::vector<char> reply;
    int read(int, char* buffer, int count) override {
        const int n = std::min<int>(count, static_cast<int>(reply.size()));
        std::memcpy(buffer, reply.data(), n);
        return n;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static rt::FakeClock fake;
    static ReplyPort port;
    rt::setClock(&fake);
    rt::setComBackend(&port);
    if (size < 3) return 0;

    kolv::CommType = data[0] & 1 ? kolv::LinkRS485 : kolv::LinkRS232;
    kolv::CommPortOpen = 1;
    const int telegram = data[1];
    const bool write = data[2] & 1;
    // Logger block requests take their start and length from the status words.
    std::memcpy(kolv::Log, data + 3, std::min(sizeof kolv::Log, size - 3));
    port.reply.assign(reinterpret_cast<const char*>(data) + 3, reinterpret_cast<const char*>(data) + size);

    if (write)
        kolv::Write(kolv::Konf, telegram % kolv::NumWriteTelegrams, 0, 0);
    else
        kolv::Read(kolv::Lese, telegram % (kolv::NumReadTelegrams + 2), 0);
    return 0;
}
