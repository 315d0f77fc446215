// The operating-system version query (see WinOSVersion.h).

#include "app/WinOSVersion.h"

namespace {
rt::WinOSVersion pretended;
// While false, pretended is ignored and queries report the all-zero default.
bool pretending = false;
}  // namespace

// Each out pointer may be null, and its field is then skipped.
int GetWinOSVersion(int* majorVersion, int* minorVersion, int* buildNumber, int* platformId) {
    const rt::WinOSVersion v = pretending ? pretended : rt::WinOSVersion{};
    if (majorVersion) *majorVersion = v.major;
    if (minorVersion) *minorVersion = v.minor;
    if (buildNumber) *buildNumber = v.build;
    if (platformId) *platformId = v.platformId;
    return 0;
}

namespace rt {
void PretendWinOSVersion(const WinOSVersion& v) {
    pretended = v;
    pretending = true;
}
// Clearing the flag is enough: the stale values go unread.
void ResetWinOSVersion() { pretending = false; }
}  // namespace rt
