#pragma once
// Text encoding at the user-interface boundary. The model, like the program
// and its files, holds eight-bit text in Windows-1252; the resource and
// language files (UTF-8 JSON) are converted when they are loaded, and the
// view (and the test driver, which acts as the user) converts to and from
// UTF-8.

#include <string>
#include <string_view>

namespace rt::ui {

// Windows-1252 to UTF-8. Every byte maps to a character (the five bytes
// Windows-1252 leaves undefined map to the C1 controls of the same number).
std::string toUtf8(std::string_view cp1252);
// UTF-8 to Windows-1252; a character Windows-1252 cannot hold, or a broken
// UTF-8 sequence, becomes '?'.
std::string fromUtf8(std::string_view utf8);

}  // namespace rt::ui
