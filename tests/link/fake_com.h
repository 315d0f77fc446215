#pragma once
// A recording serial backend for the link tests: it answers each request from
// a script of replies or from a register image (a small Modbus slave), and
// records every call in order with the fake clock's time.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/rs232/rs232.h"

namespace kolvtest {

using Bytes = std::vector<uint8_t>;

struct ComCall {
    std::string op;  // open close timeout cts flushIn flushOut write outq read escape
    int port = 0;
    Bytes data;      // write: bytes written; read: bytes returned
    long value = 0;  // open: baud; timeout: ms; escape: code; outq: result; read: count asked
    int parity = 0, dataBits = 0, stopBits = 0;
    std::string name;
    double time = 0;
};

// Modbus CRC computed here on its own (the link's CRC is checked against pymodbus).
inline uint16_t crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}
inline Bytes withCRC(Bytes f) {
    const uint16_t c = crc16(f.data(), f.size());
    f.push_back(c & 0xFF);
    f.push_back(c >> 8);
    return f;
}

// Holding registers by their number counted from 1 (request address + 1).
struct RegisterImage {
    std::map<int, uint16_t> regs;
    int address = 0xFF;  // answers requests to this address (0xFF: any)
    uint16_t get(int r) const {
        auto it = regs.find(r);
        return it == regs.end() ? static_cast<uint16_t>(r * 7 + 0x1234) : it->second;
    }
    // Replies to a request frame as a device would (nullopt: no reply).
    std::optional<Bytes> answer(const Bytes& req) {
        if (req.size() < 8) return std::nullopt;
        if (address != 0xFF && req[0] != address && req[0] != 0xFF) return std::nullopt;
        const int start = (req[2] << 8) | req[3];
        if (req[1] == 0x03) {
            const int count = (req[4] << 8) | req[5];
            Bytes r{req[0], 0x03, static_cast<uint8_t>(2 * count)};
            for (int i = 0; i < count; ++i) {
                const uint16_t v = get(start + 1 + i);
                r.push_back(v >> 8);
                r.push_back(v & 0xFF);
            }
            return withCRC(r);
        }
        if (req[1] == 0x10) {
            const int count = (req[4] << 8) | req[5];
            for (int i = 0; i < count; ++i) regs[start + 1 + i] = (req[7 + 2 * i] << 8) | req[8 + 2 * i];
            if (req[0] == 0) return std::nullopt;  // broadcast
            return withCRC(Bytes(req.begin(), req.begin() + 6));
        }
        if (req[1] == 0x08) return withCRC(Bytes(req.begin(), req.begin() + 6));
        return std::nullopt;
    }
};

class FakeCom : public rt::ComBackend {
public:
    std::vector<ComCall> calls;
    // Replies for the next requests, one per write (nullopt: silence). When
    // empty, the responder answers.
    std::deque<std::optional<Bytes>> script;
    std::function<std::optional<Bytes>(const Bytes&)> responder;
    int openResult = 0;
    int outQueueStuck = 0;  // GetOutQLen: 0 drained, > 0 never drains, < 0 error
    double timeout = 0;
    Bytes pending;          // bytes waiting in the input queue

    FakeCom() { rt::setComBackend(this); }
    ~FakeCom() override { rt::setComBackend(nullptr); }

    std::vector<ComCall> only(std::initializer_list<std::string> ops) const {
        std::vector<ComCall> out;
        for (const auto& c : calls)
            for (const auto& o : ops)
                if (c.op == o) out.push_back(c);
        return out;
    }
    std::vector<Bytes> writes() const {
        std::vector<Bytes> out;
        for (const auto& c : calls)
            if (c.op == "write") out.push_back(c.data);
        return out;
    }

    int open(int port, const std::string& name, long baud, int parity, int dataBits, int stopBits, int, int) override {
        ComCall c = rec("open", port);
        c.name = name;
        c.value = baud;
        c.parity = parity;
        c.dataBits = dataBits;
        c.stopBits = stopBits;
        calls.back() = c;
        return openResult;
    }
    int close(int port) override {
        rec("close", port);
        return 0;
    }
    int setTimeout(int port, double s) override {
        rec("timeout", port).value = static_cast<long>(s * 1000.0 + 0.5);
        timeout = s;
        return 0;
    }
    int setCtsMode(int port, int mode) override {
        rec("cts", port).value = mode;
        return 0;
    }
    int flushIn(int port) override {
        rec("flushIn", port);
        pending.clear();
        return 0;
    }
    int flushOut(int port) override {
        rec("flushOut", port);
        return 0;
    }
    int write(int port, const char* buf, int count) override {
        Bytes req(buf, buf + count);
        rec("write", port).data = req;
        std::optional<Bytes> reply;
        if (!script.empty()) {
            reply = script.front();
            script.pop_front();
        } else if (responder) {
            reply = responder(req);
        }
        if (reply) pending.insert(pending.end(), reply->begin(), reply->end());
        return count;
    }
    int read(int port, char* buf, int count) override {
        const int n = std::min<int>(count, static_cast<int>(pending.size()));
        std::copy(pending.begin(), pending.begin() + n, buf);
        Bytes got(pending.begin(), pending.begin() + n);
        pending.erase(pending.begin(), pending.begin() + n);
        ComCall& c = rec("read", port);
        c.data = got;
        c.value = count;
        if (n < count) Delay(timeout);  // the port waits out its time-out
        return n;
    }
    int outQueueLength(int port) override {
        rec("outq", port).value = outQueueStuck;
        return outQueueStuck;
    }
    int escape(int port, int code) override {
        rec("escape", port).value = code;
        return 0;
    }

private:
    ComCall& rec(const char* op, int port) {
        ComCall c;
        c.op = op;
        c.port = port;
        c.time = Timer();
        calls.push_back(c);
        return calls.back();
    }
};

}  // namespace kolvtest
