#pragma once
// A plain Modbus/TCP client on a blocking socket (TCP_NODELAY, poll for each
// chunk of the reply): what the program's link is measured against.

#include <string>

namespace kolv::bench {

// A connected socket, or -1.
int plainConnect(const std::string& host, int port);

// Sends one request frame and reads until expect bytes of reply have come;
// false on a send error, a closed connection or 2 s without data.
bool plainRoundTrip(int fd, const unsigned char* req, int len, int expect);

// One function-3 request (unit 1) for count registers from start, and its
// whole reply.
bool plainRead(int fd, int start, int count);

}  // namespace kolv::bench
