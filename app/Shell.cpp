// The date and time texts of the shell and the windows, the not-available
// notes (see Shell.h).

#include "app/Shell.h"

#include <cstdio>
#include <string>

#include "runtime/clock.h"
#include "runtime/ui/userint.h"

namespace kolv {

// Formats the system clock into fixed-size texts and shows the not-available notes in a message
// box. The date and time come from two separate calls, so around midnight they can belong to
// different days.
DateTimeTexts CurrentDateTimeTexts() {
    int month = 0, day = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
    GetSystemDate(&month, &day, &year);
    GetSystemTime(&hours, &minutes, &seconds);
    DateTimeTexts t{};
    std::snprintf(t.date, sizeof t.date, "%02u.%02u.%04u", static_cast<unsigned>(day), static_cast<unsigned>(month),
                  static_cast<unsigned>(year));
    std::snprintf(t.time, sizeof t.time, "%02u:%02u:%02u", static_cast<unsigned>(hours),
                  static_cast<unsigned>(minutes), static_cast<unsigned>(seconds));
    return t;
}

void ShowNotAvailable(int note) {
    std::string text;
    // If the note cannot be read from the ring, or its label is empty, the English text is used so
    // the box is never blank.
    if (GetLabelFromIndex(BkgndPanel, BkgndNotAvailable, note, text) < 0 || text.empty())
        text = "This function is not available in this version of Kolvdesk.";
    MessagePopup("Kolvdesk", text.c_str());
}

}  // namespace kolv
