#pragma once
// Datagram sockets of the run-time (IPv4 UDP), for the discovery and
// configuration exchanges with network gateways and Ethernet modules: open a
// socket, broadcast or send one datagram, read replies with a time-out per
// read, close.
//
// Error numbers are those of Windows Sockets: 10000 + the BSD errno
// (EADDRINUSE 10048, ENOBUFS 10055, ...), whatever the errno values of this
// system are. UDPErrorString gives the English text of such a number.
//
// Handles are never reused within a run; a call on a closed or unknown
// handle does nothing (UDPRead 1, UDPWrite 10038 "Not a Socket").
// Addresses pass in network byte order (255.255.255.255 is all bits set);
// ports as host-order ints of which the low 16 bits count. Reads block the
// calling thread (no events are processed) for up to their time-out.

#include <cstdint>

// Binds a new socket to INADDR_ANY and port (0: any free port), blocking,
// broadcasts allowed. 0 and the handle in *socket, or the error number.
int UDPOpen(int port, int* socket);
// Waits up to timeoutMs for one datagram and copies it into buffer. 0 when a
// datagram of at most size bytes was received (a zero-length one included);
// 1 on time-out, on an error, and for a datagram longer than size (it is
// consumed: the next read gets the next datagram). The optional outputs get
// the bytes received and the sender's address (network order) and port; for
// a datagram longer than size, *received is its real length (only size bytes
// are in buffer), so a caller can tell it from a time-out (0) and skip it.
int UDPRead(int socket, void* buffer, int size, int timeoutMs, int* received = nullptr,
            std::uint32_t* senderAddress = nullptr, int* senderPort = nullptr);
// Sends length bytes to address:port. 0, or the error number.
int UDPWrite(int socket, const void* data, int length, std::uint32_t address, int port);
// Closes the socket; always 0.
int UDPClose(int socket);
// Text of an error number; never null. An unknown number is formatted as
// "Unknown System Error %i" into a buffer that the next such call overwrites.
const char* UDPErrorString(int code);

// The local port a socket is bound to (host order), or -1.
int UDPLocalPort(int socket);
// 1 when address (network order) is 0.0.0.0 or one of this machine's own
// interface addresses (a datagram from there may be our own broadcast), else 0.
int UDPIsOwnAddress(std::uint32_t address);

namespace rt {
// Sockets currently open (tests check nothing leaks).
int udpOpenSockets();
}  // namespace rt
