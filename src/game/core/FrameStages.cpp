/*
 * Hooks the scheduler, tweens, UI runtime and a new Observable into one engine; the Observable's
 * only pointer goes to the engine, its input hook separately.
 */
#include "game/core/FrameStages.h"

#include <memory>

#include "engine/Engine.h"
#include "engine/ui/UiRuntime.h"
#include "game/core/Observable.h"
#include "tasks/Scheduler.h"
#include "tween/TweenManager.h"

namespace game {

void InstallFrameStages(engine::Engine& engine) {
    tasks::Scheduler::Install(engine);
    tween::TweenManager::Install(engine);
    engine::UiRuntime::Install(engine);
    engine.AddBehaviour(std::make_shared<Observable>());
    engine.AddInputHook(&Observable::FeedInput);
}

}  // namespace game
