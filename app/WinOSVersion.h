#pragma once
// The operating-system version query the display-page editor sizes its table
// by. This program runs on Linux, which reports itself as a system that is
// not Windows NT 4.0 (platform id 0, version 0.0); tests can pretend to be
// another system.

// Fills the version of the running system; returns 0.
int GetWinOSVersion(int* majorVersion, int* minorVersion, int* buildNumber, int* platformId);

namespace rt {
// Platform id and major version GetWinOSVersion reports; Windows NT is
// platform id 2.
struct WinOSVersion {
    int major = 0, minor = 0, build = 0, platformId = 0;
};
// Pretends to run on this system until ResetWinOSVersion (tests).
void PretendWinOSVersion(const WinOSVersion& v);
void ResetWinOSVersion();
}  // namespace rt
