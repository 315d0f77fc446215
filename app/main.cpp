// Kolvdesk: set-up, read-out and logging of Kolv multifunction power meters.

#include "app/Kolv.h"
// The Qt view registers itself with the run-time when its header is included
// here (a build without the view runs the model alone).
#if __has_include("runtime/qt/view.h")
#include "runtime/qt/view.h"
#endif

int main(int argc, char** argv) { return kolv::KolvMain(argc, argv); }
