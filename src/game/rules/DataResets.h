// The class-wide managers of the data libraries (game/data; game/config and game/rules),
// for the reset registry (game/core/ResetRegistry.h). It sits in rules, the top of them,
// so that the store below does not name what is built on it.
#pragma once

#include "game/core/ResetRegistry.h"

namespace game {

// The data store, the config tables, the saver and the game's randomness.
[[nodiscard]] ResetTable DataResets();

}  // namespace game
