/*
 * Passes the quit request straight to the platform layer.
 */
#include "game/core/Global.h"

#include "engine/Platform.h"

namespace game {

void Global::Quit() { engine::Platform::Quit(); }

}  // namespace game
