#pragma once
// The module logger download: one HTTP GET of "log.dat" from the selected
// Ostrabox module's web server; the reply is kept whole in BufferData and,
// when the module closes the connection, its body is parsed and, when it is
// a logger file, becomes the working copy "log.dat" and the window's data.

#include <cstddef>
#include <string>

namespace kolv {

inline constexpr std::size_t BufferDataSize = 4194304;
inline constexpr int HttpReadMax = 3200;
// Seconds without an octet after which a download is given up.
inline constexpr double HttpStallSeconds = 30.0;

extern unsigned tcph;       // the HTTP connection, 0 when none
extern std::size_t Offs;    // octets in BufferData
extern int OstraHttpPort;   // the module's web server port: 80 (tests point it elsewhere)

// The 25 octets of the request.
std::string HttpRequest();
// The status line's verdict: "" for success, else the text to show. The
// code is the three digits after "HTTP/x.y"; a line without one is success.
std::string HttpStatusText(const std::string& statusLine);
// Splits a whole reply: false when it holds no empty line; else the status
// line and the body.
bool SplitHttpReply(const char* reply, std::size_t size, std::string& statusLine, std::string& body);

// The module branch of the read command.
void ReadLoggerOstra();
// TCP client callback of the HTTP connection.
int ClientHTTP(unsigned handle, int event, int error, void* callbackData);
// Timer callback on panel 17: a download that got no octet for
// HttpStallSeconds is ended.
int HttpWatch(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

void RegisterLoggerHttpCallbacks();

}  // namespace kolv
