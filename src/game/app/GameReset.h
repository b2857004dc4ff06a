// ResetGame: every class-wide state of the game and of the engine layer under it, back to
// a fresh process in one call: it runs the reset registry (game/core/ResetRegistry.h) over
// the tables of every library, GameResets() being the one of this library (services, the
// App behaviour's state, sound and language).
//
// For tests and benchmarks that start the game many times in one process. Not for a
// running game: ShutdownGame (App.h) is the orderly end of one.
#pragma once

#include "game/core/ResetRegistry.h"

namespace game {

[[nodiscard]] ResetTable GameResets();
void ResetGame();

}  // namespace game
