// Kolvdesk: set-up, read-out and logging of Kolv multifunction power meters.

#include "app/Kolv.h"

int main(int argc, char** argv) { return kolv::KolvMain(argc, argv); }
