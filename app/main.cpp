// Kolvdesk: set-up, read-out and logging of Kolv multifunction power meters.

#include "app/Kolv.h"
#include "runtime/qt/view.h"  // the Qt windows: InitCVIRTEEx starts them

int main(int argc, char** argv) { return kolv::KolvMain(argc, argv); }
