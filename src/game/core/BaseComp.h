// BaseComp: the type of everything a BaseContainer holds. No members of its own.
#pragma once

#include "game/core/ObjectPoolItem.h"

namespace game {

class BaseComp : public ObjectPoolItem {};

}  // namespace game
