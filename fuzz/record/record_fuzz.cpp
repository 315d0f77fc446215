// A configuration record from outside (a saved file, a device's reply) as
// the ratio conversions and the write telegrams see it: the conversions in
// both directions must end and keep every value finite and in its field;
// every write telegram must be built within the link buffer with a sound
// CRC, leave the record as it was, and send the same bytes twice.
//
// Input: one byte of link settings, then the 176 record bytes (missing
// bytes are zero).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "runtime/clock.h"
#include "fuzz/common/null_port.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A device that acknowledges every write: the first six request bytes and
// their CRC. The frames sent are kept.
class AckPort : public fuzz::NullPort {
public:
    std::vector<std::vector<unsigned char>> frames;
    std::vector<unsigned char> reply;
    int write(int, const char* buffer, int count) override {
        const auto* b = reinterpret_cast<const unsigned char*>(buffer);
        frames.emplace_back(b, b + count);
        reply.assign(b, b + std::min(count, 6));
        if (reply.size() == 6) {
            const uint16_t crc = kolv::FrameCRC(reply.data(), 6);
            reply.push_back(static_cast<unsigned char>(crc & 0xFF));
            reply.push_back(static_cast<unsigned char>(crc >> 8));
        }
        return count;
    }
    int read(int, char* buffer, int count) override {
        const int n = std::min<int>(count, static_cast<int>(reply.size()));
        std::memcpy(buffer, reply.data(), n);
        reply.clear();
        return n;
    }
};

bool finite(const kolv::DeviceConfig& r) {
    return std::isfinite(r.UrPrim()) && std::isfinite(r.IrPrim()) && std::isfinite(r.IrSec());
}

bool exponentsInRange(const kolv::DeviceConfig& r) {
    for (int i = 0; i < 4; ++i)
        if (r.RatioExp(i) < -3 || r.RatioExp(i) > kolv::MaxRatioExp) return false;
    return r.RatioExp(1) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static rt::FakeClock fake;
    static AckPort port;
    rt::setClock(&fake);
    rt::setComBackend(&port);
    if (size < 1) return 0;

    using namespace kolv;
    DeviceConfig in;
    std::memcpy(in.raw, data + 1, std::min<size_t>(size - 1, DeviceConfig::Size));

    // The record's own ratios, whatever their bits: to the device's form and back.
    DeviceConfig r = in;
    SetupInputData(r);
    check(exponentsInRange(r));
    RestoreInputData(r);
    check(finite(r));
    SetupInputData(r);
    check(exponentsInRange(r));

    // The device's mantissas and exponents, whatever they are: rebuilt finite,
    // and converted back within the fields.
    DeviceConfig d = in;
    RestoreInputData(d);
    check(finite(d));
    SetupInputData(d);
    check(exponentsInRange(d));
    RestoreInputData(d);
    check(finite(d));

    check(Netzart(in) >= 0 && Netzart(in) <= 2);
    check(in.DescriptionText().size() < DeviceConfig::DescriptionSize);

    // Every write telegram from the record as it came.
    CommType = data[0] & 1 ? LinkRS485 : LinkRS232;
    DeviceAddr = 1 + (data[0] >> 1) % 247;
    CommPortOpen = 1;
    const int broadcast = CommType == LinkRS485 && (data[0] & 0x80) ? 1 : 0;
    for (int t = 0; t < NumWriteTelegrams; ++t) {
        check(MakeProtocol(KindWrite, in, t, 0, broadcast) == 1);
        check(SndLen == Stel[t][5] + 2 && SndLen <= LinkBufferSize && RecLen == 8);
        const uint16_t crc = FrameCRC(SendBuffer, SndLen - 2);
        check(SendBuffer[SndLen - 2] == (crc & 0xFF) && SendBuffer[SndLen - 1] == (crc >> 8));

        const DeviceConfig before = in;
        port.frames.clear();
        check(Write(in, t, 0, broadcast) == 1);
        check(Write(in, t, 0, broadcast) == 1);
        check(std::memcmp(before.raw, in.raw, DeviceConfig::Size) == 0);
        check(port.frames.size() == 2 && port.frames[0] == port.frames[1]);
    }
    return 0;
}
