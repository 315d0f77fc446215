#pragma once
// Error, warning, logger-warning and progress panels. Each message is a pair of
// indexes (heading, text) into the message rings of the resource: ring 3 of the
// panel holds the headings, ring 2 the texts, so the program carries no message
// text of its own.
//
// The message panels are modal popups loaded over the active panel and
// discarded when answered. Their answers:
//   Error           1 once the user has answered (OK, or the close box)
//   Warnung         1 for button 4 (yes); any other button or the close box 0
//   Logger_Warnung  0 cancel (button 5 or the close box), 1 OK keeping the
//                   logger, 2 OK with box 8 ticked (reset the logger)
// A panel that cannot be loaded, or lacks the message asked for, is replaced
// by a fixed message box and answers no / cancel.

#include <string>

namespace kolv {

// Results of Logger_Warnung.
enum LoggerWarnChoice { LoggerWarnCancel = 0, LoggerWarnKeep = 1, LoggerWarnReset = 2 };

// 1 when the user has answered the message.
int Error(int heading, int text);
// 1 when the user chose yes, else 0.
int Warnung(int heading, int text);
// 0 cancel, 1 OK keeping the logger, 2 OK resetting the logger.
int Logger_Warnung();
// operation 0 open, 1 close, 2 set value (percent); waits delay seconds first.
// Opening while the progress panel is open reuses it (the value starts again
// at `value`); closing or setting with none open does nothing.
void TransferWindow(int operation, double value, double delay);

extern int pHandle;  // handle of the open progress panel, 0 when none

// The language file the message and progress panels are loaded with. The
// shell keeps it equal to the language chosen; until then English.
extern std::string MessageLanguageFile;

}  // namespace kolv
