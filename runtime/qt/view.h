#pragma once
// The Qt 6 Widgets view of the user-interface model (runtime/ui).
//
// The program starts it with InitCVIRTEEx(0, argv, 0): including this header
// in the file that holds main() links the view in and registers it as the
// model's start-up hook. InitCVIRTEEx then creates the QApplication, installs
// the view, the Qt event pump and the dialogs, and returns 1; without a
// display it writes one line to stderr and returns 0.
//
// Every top-level panel is a window, child panels sit inside their parent,
// popups are application-modal windows stacked in install order. Text in the
// model is Windows-1252; it becomes UTF-8 only here.

class QWidget;
class QString;

namespace rt::qt {

// What InitCVIRTEEx runs: creates the application object once (later calls
// only install the view again, e.g. after rt::ui::resetAll()). false, with a
// message on stderr, when no display can be opened.
bool startView(char** argv);

// True when a display or a platform plugin has been named (DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM).
bool displayAvailable();

// Registers startView as the model's start-up hook; returns 0.
int registerInitHook();

// The widget showing a panel (nullptr when the panel has none), and the one
// showing a control. For tests and printing.
QWidget* panelWidget(int panel);
QWidget* controlWidget(int panel, int ctrl);

// "*.KoD;*.txt" as Qt name filters that match regardless of case
// ("*.[kK][oO][dD]"); "" and "*.*" give "*".
QString caseInsensitiveFilter(const char* fileTypes);

// The result of a print the user cancelled in the print dialog.
constexpr int kPrintCancelled = -22;

namespace detail {
inline const int kInitHookRegistered = registerInitHook();
}

}  // namespace rt::qt
