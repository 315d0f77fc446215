#include "app/Kolv.h"

namespace kolv {

// Weak until the shell's own start-up file defines it.
[[gnu::weak]] int Language = DefaultLanguage;

}  // namespace kolv
