// The help command.

#include "app/Help.h"

#include <cstdio>

#include "app/Kolv.h"
#include "runtime/files/files.h"
#include "runtime/launch/launch.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {
// HtmlHelpA command: show the table of contents.
constexpr unsigned HelpShowContents = 1;
constexpr int HelpPathMax = 2 * MAX_PATHNAME_LEN;
}  // namespace

std::string HelpPath(const char* dir, int language) {
    // An edited INI file can hold any number: all but 0..3 mean English.
    if (language < 0 || language > 3) language = 1;
    char path[HelpPathMax];
    std::snprintf(path, sizeof path, HelpFiles[language], dir);
    if (GetFileInfo(path, nullptr) != 1) std::snprintf(path, sizeof path, HelpFallback, dir);
    return path;
}

namespace {
void helpNotOpened(const std::string& path) {
    char text[HelpPathMax + 128];
    std::snprintf(text, sizeof text, "The help file \"%s\" cannot be opened.", rt::nativePath(path).c_str());
    MessagePopup("Kolvdesk", text);
}
}  // namespace

void CmHelpContents(int, int, void*, int) {
    char dir[MAX_PATHNAME_LEN] = "";
    GetProjectDir(dir);
    const std::string path = HelpPath(dir, Language);
    // The viewer may also fail after it was started (no program for the
    // file on this desktop): the loop reports that when the opener ends.
    if (HtmlHelpA(nullptr, path.c_str(), HelpShowContents, 0, [path](int) { helpNotOpened(path); }) == 0)
        helpNotOpened(path);
}

}  // namespace kolv
