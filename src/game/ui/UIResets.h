// The class-wide managers of the panel framework, for the reset registry
// (game/core/ResetRegistry.h).
#pragma once

#include "game/core/ResetRegistry.h"

namespace game {

// Item and node pools, the panel table, the root's canvas and size, atlases and fonts,
// the tip translator.
[[nodiscard]] ResetTable UiResets();

}  // namespace game
