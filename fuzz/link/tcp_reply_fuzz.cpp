// A gateway's or an Ethernet module's reply to any read or write telegram, as
// it arrives on the Modbus/TCP connection, in pieces of any size: collecting
// the frame, judging it (unit id, function, exception, length), the re-sends
// and the decoding into the data model must hold whatever the bytes are, and
// every request must end (no second one pending, no connection leaked).
//
// The peer is a loopback listener of this process; the event loop's idle
// hook plays it: when the program waits for its reply, the hook reads the
// request and writes the next piece; when the pieces are used up it lets the
// fake clock run, so the wait ends in its time-out at once.
//
// Input: byte 0 chooses the telegram and the link (bit 7: module, else
// gateway), byte 1 read or write (bit 0) and the logger block length; the
// rest are pieces, each a length byte and that many bytes.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "app/PanelIds.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "runtime/clock.h"
#include "runtime/tcp/tcp.h"
#include "runtime/ui/loop.h"
#include "runtime/ui/model.h"
#include "tests/support/listeners.h"

namespace {

// OK on an error panel, No or Cancel on a question; false when none is up.
bool answerMessage() {
    const int top = rt::ui::topPopup();
    const rt::ui::Panel* p = rt::ui::panel(top);
    if (!p || (p->resourceId != kolv::PnlError && p->resourceId != kolv::PnlWarning &&
               p->resourceId != kolv::PnlLoggerWarn))
        return false;
    rt::ui::Input in;
    in.type = rt::ui::Input::Commit;
    in.panel = top;
    in.ctrl = p->resourceId == kolv::PnlError ? 4 : 5;
    rt::ui::postInput(std::move(in));
    return true;
}

void fail(int line) {
    std::fprintf(stderr, "tcp_reply_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define check(ok) ((ok) ? (void)0 : fail(__LINE__))

struct Peer {
    kolv::test::Listener listener;
    int conn = -1;
    std::vector<std::string> pieces;
    std::size_t next = 0;

    Peer() { ::fcntl(listener.fd, F_SETFL, O_NONBLOCK); }

    // The idle hook: true when it did something the loop must look at.
    bool play(rt::FakeClock& clock) {
        const int fresh = ::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fresh >= 0) {
            if (conn >= 0) ::close(conn);
            conn = fresh;
        }
        if (conn >= 0) {
            char request[600];
            while (::recv(conn, request, sizeof request, 0) > 0) {
            }
        }
        if (conn >= 0 && next < pieces.size()) {
            const std::string& p = pieces[next++];
            if (!p.empty()) ::send(conn, p.data(), p.size(), MSG_NOSIGNAL);
            return true;
        }
        clock.advance(10.0);  // nothing more comes: the wait runs into its time-out
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kolv;
    static rt::FakeClock fake;
    static Peer peer;
    rt::setClock(&fake);
    // A message the link shows waits for its answer: the user confirms it.
    rt::setIdleHook([](double) { return answerMessage() || peer.play(fake); });
    if (size < 2) return 0;

    const bool module = data[0] & 0x80;
    CommType = module ? LinkOstrabox : LinkGateway;
    GatewayIndex = OstraIndex = 0;
    std::snprintf(GatewayIP[0], sizeof GatewayIP[0], "127.0.0.1");
    std::snprintf(OstraDev[0].IP, sizeof OstraDev[0].IP, "127.0.0.1");
    TCPPort = peer.listener.port;
    TCPDevAddr = 5;
    RecTimeout = 200;
    Log[13] = static_cast<uint16_t>(data[1] >> 1);  // logger block length (beyond 120 is refused)
    Log[14] = 0x1000;

    peer.pieces.clear();
    peer.next = 0;
    for (std::size_t i = 2; i < size;) {
        const std::size_t n = data[i++];
        const std::size_t take = n < size - i ? n : size - i;
        peer.pieces.emplace_back(reinterpret_cast<const char*>(data + i), take);
        i += take;
    }

    const int telegram = data[0] & 0x7F;
    int ok;
    if (data[1] & 1)
        ok = Write(Konf, telegram % NumWriteTelegrams, 0, 0);
    else
        ok = Read(Lese, telegram % (NumReadTelegrams + 2), 0);
    check(ok == 0 || ok == 1);
    check(!RequestPending());
    check(!TCPReplyAwaited());
    check(DataAvailable == ReplyPending || DataAvailable == ReplyOk || DataAvailable == ReplyDisconnected ||
          DataAvailable == ReplyInvalid || DataAvailable == ReplyTargetFailed);
    check(rt::tcpOpenConnections() <= 1);
    return 0;
}
