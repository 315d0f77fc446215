// An HTTP reply from outside (the module's web server): splitting it into
// status line and body, and the status verdict, must end and stay within
// the reply; the body is everything after the first empty line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "logger/LoggerHttp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* reply = reinterpret_cast<const char*>(data);
    std::string status, body;
    if (!kolv::SplitHttpReply(reply, size, status, body)) return 0;
    if (status.size() + body.size() + 4 > size) std::abort();
    if (body != std::string(reply + (size - body.size()), body.size())) std::abort();
    const std::string text = kolv::HttpStatusText(status);
    if (!text.empty() && text.compare(0, 5, "HTTP_") != 0) std::abort();
    return 0;
}
