// The game's real screens frame by frame (see RealPanels.h): login, main menu, the play
// screen still, turning with ten floating texts and with about a hundred, the settings
// view, the skin screen (at rest, and with the pointer sweeping over it), and a rewarded
// advert playing over the play screen; headless and software-rendered, at 540 x 960 and
// 1080 x 1920. Each case prints `frame_fraction` (its share of a 16.7 ms frame) and
// `vs_bare` (its ratio to a bare clear + present on the same renderer, measured in the
// same run). Then the first switch to each other bracelet, software-rendered: its slowest
// frame. Run from the source tree, or point PB_ASSETS at the assets folder; PB_BENCH_SHOT
// names a folder for the last frame of each software case.
// On a shared machine a session's frames run about 1.5 times slower when its thread sits
// on a busy CPU (same work: the renderer's counters match): compare builds alternating,
// or pin both to a quiet CPU (taskset -c N) for steady figures.
#include "RealPanels.h"

namespace {

const bool registered = (benchsupport::RegisterScreens(), true);

}  // namespace
