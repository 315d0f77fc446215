#pragma once
// Shell globals that the settings files hold.

namespace kolv {

// User-interface language: 0 German, 1 English, 2 Dutch, 3 French.
extern int Language;
inline constexpr int NumLanguages = 4;
inline constexpr int DefaultLanguage = 1;

}  // namespace kolv
