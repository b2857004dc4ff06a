// The class-wide managers of the data library (game/data, game/config, game/rules), for
// the reset registry (game/core/ResetRegistry.h). It sits in rules, the top of that
// library, so that the store below does not name what is built on it.
#pragma once

#include "game/core/ResetRegistry.h"

namespace game {

// The data store, the config tables, the saver and the game's randomness.
[[nodiscard]] ResetTable DataResets();

}  // namespace game
