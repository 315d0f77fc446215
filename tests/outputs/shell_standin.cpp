// Stand-in for the shell's main-panel handle (app/Kolv), which the tests of
// the main panel and the outputs set themselves.

namespace kolv {
int MainPanel = 0;
}  // namespace kolv
