// The module logger download over HTTP (see LoggerHttp.h).

#include "logger/LoggerHttp.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "logger/LoggerOstra.h"
#include "network/Ostrabox.h"
#include "runtime/files/files.h"
#include "runtime/tcp/tcp.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Fetches the module's logger file with one HTTP GET and passes it on only after it has been
// parsed. ReadLoggerOstra connects, opens the popup, sends the request and arms the stall watch;
// ClientHTTP then appends each piece at Offs until the peer disconnects, and EndOfReply splits,
// checks, parses, saves and shows the result. A non-zero tcph marks a running download: it blocks
// a second start, and both callbacks ignore events once it is zero. Disconnect, overflow, failed
// write and stall all leave through EndDownload, which resets it.
unsigned tcph = 0;
std::size_t Offs = 0;
int OstraHttpPort = 80;

namespace {

std::vector<char> BufferData;
int busy = 0;  // the popup "Reading logger data..."

constexpr int HttpWatchTimer = 13;  // timer control of panel 17

const struct {
    const char* code;
    const char* text;
} StatusTable[] = {
    {"400", "HTTP_400_BAD_REQUEST"},          {"403", "HTTP_403_FORBIDDEN"},
    {"404", "HTTP_404_NOT_FOUND"},            {"411", "HTTP_411_LENGTH_REQUIRED"},
    {"412", "HTTP_412_PRECONDITION_FAILED"},  {"414", "HTTP_414_REQUEST_URI_TOO_LONG"},
    {"500", "HTTP_500_INTERNAL_ERROR"},       {"501", "HTTP_501_NOT_IMPLEMENTED"},
    {"503", "HTTP_503_SERVICE_UNAVAILABLE"},
};

// The timer sits on the module window, so nothing is armed or stopped while another logger panel
// or none is shown.
void Watch(int on) {
    if (logdisp > 0 && logpanel == PnlLoggerOstra) {
        if (on) SetCtrlAttribute(logdisp, HttpWatchTimer, ATTR_INTERVAL, HttpStallSeconds);
        SetCtrlAttribute(logdisp, HttpWatchTimer, ATTR_ENABLED, on);
    }
}

// The download is over: connection, watch and popup go.
void EndDownload(bool disconnect) {
    // The caller passes false after TCP_DISCONNECT, when the peer has already ended the
    // connection, and true while it is still open.
    if (disconnect && tcph != 0) DisconnectFromTCPServer(tcph);
    tcph = 0;
    Watch(0);
    RemoveBusyPopup(busy);
    busy = 0;
}

void TransmissionFailure() { MessagePopup("Communication error", "Data transmission failure"); }

// End of the reply: status, body, parse; the working copy and the stores
// change only for a body that is a logger file.
void EndOfReply() {
    // Comes first so that the popup is gone before a message or the parser's own popup appears.
    EndDownload(false);
    std::string statusLine, body;
    if (!SplitHttpReply(BufferData.data(), Offs, statusLine, body)) {
        TransmissionFailure();
        return;
    }
    const std::string failure = HttpStatusText(statusLine);
    if (!failure.empty()) {
        MessagePopup("Communication error", failure.c_str());
        return;
    }
    LfxStore fresh;
    if (!ParseLoggerOstra(body, fresh)) return;
    const std::string target = OstraWorkFile();
    // Saved before the take-over, so a failed write leaves the window with its former data.
    if (!rt::writeFileAtomic(target, body)) {
        Error(2, 5);
        return;
    }
    // The user may have closed or changed the window during the download; the file is then saved
    // but not displayed.
    if (logdisp <= 0 || logpanel != PnlLoggerOstra) return;
    TakeLoggerOstra(std::move(fresh), target);
}

}  // namespace

std::string HttpRequest() {
    std::string r = "GET /log.dat HTTP/1.1";
    r += "\r\n\r\n";
    return r;
}

std::string HttpStatusText(const std::string& line) {
    // "HTTP/x.y", blanks, then the code.
    if (line.compare(0, 5, "HTTP/") != 0) return "";
    // For "HTTP/1.1 404 Not Found" the first loop stops at 8, the second at 9, and the code is
    // "404".
    std::size_t i = 5;
    while (i < line.size() && line[i] != ' ') ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i + 3 > line.size()) return "";
    const std::string code = line.substr(i, 3);
    for (char c : code)
        if (!std::isdigit(static_cast<unsigned char>(c))) return "";
    if (i + 3 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 3]))) return "";
    // Comparing as text is enough here because both sides are exactly three digits.
    if (code >= "200" && code <= "299") return "";
    for (const auto& s : StatusTable)
        if (code == s.code) return s.text;
    return "HTTP_" + code;
}

bool SplitHttpReply(const char* reply, std::size_t size, std::string& statusLine, std::string& body) {
    const std::string_view all(reply, size);
    const std::size_t blank = all.find("\r\n\r\n");
    if (blank == std::string_view::npos) return false;
    statusLine.assign(all.substr(0, all.find("\r\n")));
    body.assign(all.substr(blank + 4));
    return true;
}

void ReadLoggerOstra() {
    // A download that still runs is not started twice.
    if (tcph != 0) return;
    // 1.
    Offs = 0;
    // Filled to full size, not just reserved, because ClientTCPRead writes straight into the
    // vector's memory.
    BufferData.assign(BufferDataSize, 0);
    // 2.
    const char* ip = OstraIndex >= 0 && OstraIndex < MaxOstraRecords ? OstraDev[OstraIndex].IP : "";
    if (ConnectToTCPServer(&tcph, static_cast<unsigned>(OstraHttpPort), ip, ClientHTTP, nullptr, 5000) < 0) {
        tcph = 0;
        Error(8, 2);
        return;
    }
    // 3.-5.
    busy = BusyPopup("Reading logger data...");
    const std::string request = HttpRequest();
    if (ClientTCPWrite(tcph, request.data(), request.size(), 2000) <= 0) {
        EndDownload(true);
        Error(8, 13);
        return;
    }
    // 6. The menu follows the data: it is enabled once a file has been read.
    Watch(1);
}

int ClientHTTP(unsigned handle, int event, int, void*) {
    if (handle != tcph || tcph == 0) return 0;
    if (event == TCP_DATAREADY) {
        // A reply larger than the buffer ends the download.
        if (Offs >= BufferDataSize) {
            // A reply of exactly 4194304 octets still passes, as only further data with the buffer
            // full gets here.
            EndDownload(true);
            TransmissionFailure();
            return 0;
        }
        const std::size_t room = BufferDataSize - Offs;
        const int n = ClientTCPRead(handle, BufferData.data() + Offs, room < HttpReadMax ? room : HttpReadMax, 2000);
        if (n < 0) {
            // A failed read is reported without ending the download; the watch is not restarted,
            // so it can still end it.
            Error(8, 14);
        } else {
            Offs += static_cast<std::size_t>(n);
            Watch(1);
        }
    } else if (event == TCP_DISCONNECT) {
        // The disconnect is the only end mark used; no length from the header is consulted.
        EndOfReply();
    }
    return 0;
}

int HttpWatch(int, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK || tcph == 0) return 0;
    EndDownload(true);
    TransmissionFailure();
    return 0;
}

void RegisterLoggerHttpCallbacks() { RT_REGISTER_CALLBACK(HttpWatch); }

}  // namespace kolv
