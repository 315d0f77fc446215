// The shell's settings that other parts read and write (the INI files, the
// message panels): kept apart from the shell itself, so that using them
// does not bring in the whole start-up.

#include "app/Kolv.h"

namespace kolv {

int Language = DefaultLanguage;
char LanguageFile[260] = "lang\\kolveng.lwl";

}  // namespace kolv
