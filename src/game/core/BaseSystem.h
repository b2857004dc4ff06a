// BaseSystem: a container registered in Global::Systems.
//
// `RegisterEvents()` is called by Global::AddSystem when asked to; `OnAppQuit()` is a
// hook nobody calls yet. Both are empty here.
#pragma once

#include "game/core/BaseContainer.h"

namespace game {

class BaseSystem : public BaseContainer {
public:
    virtual void RegisterEvents() {}
    virtual void OnAppQuit() {}
};

}  // namespace game
