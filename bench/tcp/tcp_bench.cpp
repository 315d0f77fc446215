// Figures of the Modbus/TCP link, printed for a person to read:
//
// 1. CPU time of this process while one Read waits 1.9 s for a delayed
//    reply (the fault peer, --fault late), as a share of the wall time. The
//    wait blocks in the event loop; it should stay well under 2 %.
// 2. 1000 ReadMeasurands round trips through Read against the simulator
//    (acting as a gateway) on loopback, beside a plain socket client sending
//    the same frames on one connection; the ratio should be at most 1.2.
//
//   build/bench/tcp/bench_tcp [round trips]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/DeviceConfig.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "tests/support/peer.h"
#include "tests/support/tcp_hosts.h"

namespace {

using namespace kolv;
using kolv::test::Peer;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void useLink(const Peer& p) {
    TCPPort = p.port();
    CommType = LinkGateway;
    GatewayIndex = 0;
    kolv::test::SetGatewayHost(GatewayIndex, p.host());
    TCPDevAddr = 1;
    RecTimeout = 1000;
}

int waitShare() {
    auto peer = Peer::faultPeer({"--tcp", "0", "--fault", "late", "--delay", "1.9"});
    if (!peer->ready()) {
        std::fprintf(stderr, "fault peer: %s\n", peer->error().c_str());
        return 1;
    }
    useLink(*peer);
    std::printf("wait for a reply delayed 1.9 s:\n");
    for (int i = 0; i < 3; ++i) {
        const double c0 = cpuSeconds();
        const auto t0 = Clock::now();
        const int ok = Read(Lese, ReadDevStatus, 0);
        const double wall = since(t0), cpu = cpuSeconds() - c0;
        std::printf("  run %d: result %d, wall %.3f s, cpu %.4f s, share %.2f %%\n", i + 1, ok, wall, cpu,
                    100.0 * cpu / wall);
    }
    CloseTCPConnection(AllTCPSlots);
    return 0;
}

int plainConnect(const std::string& h, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, h.c_str(), &a.sin_addr);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One request and its whole reply on a plain blocking socket.
bool plainRoundTrip(int fd, const unsigned char* req, int len, int expect) {
    if (send(fd, req, len, MSG_NOSIGNAL) != len) return false;
    unsigned char buf[512];
    int have = 0;
    while (have < expect) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return false;
        const ssize_t n = recv(fd, buf + have, sizeof buf - have, 0);
        if (n <= 0) return false;
        have += static_cast<int>(n);
    }
    return true;
}

int roundTrips(int count) {
    auto sim = Peer::simulator({"--tcp", "0", "--unit", "1", "--freeze"});
    if (!sim->ready()) {
        std::fprintf(stderr, "simulator: %s\n", sim->error().c_str());
        return 1;
    }
    useLink(*sim);
    for (int i = 0; i < 20; ++i) Read(Lese, ReadMeasurands, 0);  // warm up both sides

    const unsigned char req[12] = {0, 0, 0, 0, 0, 6, 1, 3, 0x00, 0x63, 0x00, 0x42};
    const int fd = plainConnect(sim->host(), sim->port());
    if (fd < 0) return 1;
    for (int i = 0; i < 20; ++i) plainRoundTrip(fd, req, 12, 141);

    // Alternate the two in rounds, so a drift of the simulator counts for both.
    constexpr int Rounds = 5;
    double link = 0, plain = 0;
    int failed = 0, plainFailed = 0;
    for (int r = 0; r < Rounds; ++r) {
        const int n = count / Rounds + (r < count % Rounds ? 1 : 0);
        auto t0 = Clock::now();
        for (int i = 0; i < n; ++i) failed += Read(Lese, ReadMeasurands, 0) ? 0 : 1;
        link += since(t0);
        t0 = Clock::now();
        for (int i = 0; i < n; ++i) plainFailed += plainRoundTrip(fd, req, 12, 141) ? 0 : 1;
        plain += since(t0);
    }
    close(fd);
    CloseTCPConnection(AllTCPSlots);

    std::printf("%d ReadMeasurands round trips against the simulator on loopback:\n", count);
    std::printf("  Read over the link:   %.3f s (%.1f us each), %d failed\n", link, 1e6 * link / count, failed);
    std::printf("  plain socket client:  %.3f s (%.1f us each), %d failed\n", plain, 1e6 * plain / count,
                plainFailed);
    std::printf("  ratio link / plain:   %.3f\n", link / plain);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    int rc = waitShare();
    rc |= roundTrips(count > 0 ? count : 1000);
    return rc;
}
