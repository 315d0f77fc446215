#pragma once
// TCP client connections of the run-time: connect to an IPv4 server, write,
// read, disconnect, with a client callback for each connection.
//
// Callbacks come from the event loop only (RunUserInterface,
// ProcessSystemEvents, a waiting GetUserEvent), never from inside a call of
// this library:
// - TCP_DATAREADY (3) while received data wait unread: the callback reads
//   what it wants with ClientTCPRead; whatever it leaves brings the event
//   again on the next pass of the loop.
// - TCP_DISCONNECT (2) once, when the peer has closed the connection (or it
//   broke, error argument negative) and everything that arrived before has
//   been read.
// A connection's callback is never re-entered: while it runs (and waits in
// a nested loop, a popup for instance) that connection gets no further event.
//
// Disconnect modes (SetTCPDisconnectMode):
// - TCP_DISCONNECT_AUTO (the default): after the TCP_DISCONNECT callback has
//   returned, the run-time releases the connection; the handle is dead.
// - TCP_DISCONNECT_MANUAL: the handle stays until DisconnectFromTCPServer;
//   reads and writes on it fail with TCP_ERR_CLOSED meanwhile.
//
// Handles are never reused within a run; a call on a closed or unknown
// handle returns TCP_ERR_INVALID_HANDLE and does nothing. Several
// connections may be open at once.
//
// Hosts are dotted IPv4 texts ("192.168.1.20"); nothing else is looked up.
// The waits of these calls are in real time (they block without processing
// events), like the serial port's.

#include <cstddef>
#include <functional>

// Events of the client callback.
enum { TCP_DISCONNECT = 2, TCP_DATAREADY = 3 };

// Disconnect modes.
enum { TCP_DISCONNECT_MANUAL = 0, TCP_DISCONNECT_AUTO = 1 };

// Error results (all negative).
enum {
    TCP_ERR_INVALID_HANDLE = -1,  // no open connection with that handle
    TCP_ERR_BAD_ARGUMENT = -2,    // null pointer, port outside 1..65535, bad mode
    TCP_ERR_BAD_HOST = -3,        // the host is not a dotted IPv4 address
    TCP_ERR_CONNECT = -4,         // refused or unreachable
    TCP_ERR_TIMEOUT = -5,         // nothing within the time-out
    TCP_ERR_CLOSED = -6,          // the peer closed the connection and everything has been read
    TCP_ERR_IO = -7,              // the connection broke
    TCP_ERR_RESOURCES = -8,       // no socket could be made
};

// (handle, event, error, callback data) -> 0.
using tcpFuncPtr = int (*)(unsigned handle, int xType, int errCode, void* callbackData);

// Connects within timeoutMs and stores the new handle in *handle. 0 on
// success, a negative TCP_ERR_* on failure (then *handle is not changed).
int ConnectToTCPServer(unsigned* handle, unsigned port, const char* host, tcpFuncPtr callback, void* callbackData,
                       unsigned timeoutMs);
// Writes size bytes, waiting up to timeoutMs for room. Returns the bytes
// written (fewer when the time-out ended it), or a negative error when none
// could be written.
int ClientTCPWrite(unsigned handle, const void* buffer, std::size_t size, unsigned timeoutMs);
// Reads up to size bytes: waits up to timeoutMs (0: not at all) for the
// first, then takes what is there. Returns the bytes read, TCP_ERR_TIMEOUT
// when nothing came, TCP_ERR_CLOSED once the peer closed and everything has
// been read, or another negative error.
int ClientTCPRead(unsigned handle, void* buffer, std::size_t size, unsigned timeoutMs);
// Closes our side and releases the handle. Safe from inside the connection's
// own callback. 0, or TCP_ERR_INVALID_HANDLE.
int DisconnectFromTCPServer(unsigned handle);
// TCP_DISCONNECT_AUTO or TCP_DISCONNECT_MANUAL. 0, or a negative error.
int SetTCPDisconnectMode(unsigned handle, int mode);

namespace rt {
// As ConnectToTCPServer, but the wait for the server runs the event loop
// (ProcessSystemEventsUntil): timers, user input, popups and other
// connections' callbacks go on meanwhile. A QuitUserInterface, or stop()
// turning true, ends the wait at once (TCP_ERR_TIMEOUT). For a caller that already waits in the loop
// for the reply (a device request), so a slow or unreachable server does not
// freeze the window for the connect time-out. The caller must expect
// anything a callback can do meanwhile.
int connectTCPInLoop(unsigned* handle, unsigned port, const char* host, tcpFuncPtr callback, void* callbackData,
                     unsigned timeoutMs, const std::function<bool()>& stop = nullptr);
// Connections currently held (tests check nothing leaks).
int tcpOpenConnections();
}  // namespace rt
