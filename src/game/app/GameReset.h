// ResetGame: every class-wide state of the game and of the engine layer under it, back to
// a fresh process in one call: pending tasks and tweens, services, the App behaviour's
// state, the systems and panels, pools, timers and events, sound, data and tables,
// language, the scene and UI, settings, the data folder and the clock.
//
// For tests and benchmarks that start the game many times in one process. Not for a
// running game: ShutdownGame (App.h) is the orderly end of one.
#pragma once

namespace game {

void ResetGame();

}  // namespace game
