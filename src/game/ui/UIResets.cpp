/*
 * Lists the static reset functions of the UI managers as one constant table, which UiResets hands
 * to the reset registry.
 */
#include "game/ui/UIResets.h"

#include "game/ui/AssetsManager.h"
#include "game/ui/KeyboardNavigation.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIItemPool.h"
#include "game/ui/UIRoot.h"
#include "game/ui/UISystem.h"

namespace game {

namespace {

constexpr ResetStep kUi[] = {
    {ResetPhase::Framework, "UIItemPool", &UIItemPool::Reset},
    {ResetPhase::Framework, "NodePool", &NodePool::Reset},
    {ResetPhase::Framework, "UIConfig", &UIConfig::Reset},
    {ResetPhase::Framework, "UIRoot", &UIRoot::Reset},
    {ResetPhase::Framework, "AssetsManager", &AssetsManager::Reset},
    {ResetPhase::Framework, "UISystem", &UISystem::ResetTranslate},
    {ResetPhase::Framework, "KeyboardNavigation", &KeyboardNavigation::Reset},
};

}  // namespace

// The table has static storage, so a view of it stays valid after the return. A new manager with
// static state needs a row in it.
ResetTable UiResets() { return kUi; }

}  // namespace game
