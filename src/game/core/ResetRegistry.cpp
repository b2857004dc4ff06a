/*
 * Runs the reset steps of several tables as if they were one list sorted by phase. RunResets goes
 * over all the given tables once per phase, so a Tasks step in the last table still runs before an
 * Engine step in the first.
 */
#include "game/core/ResetRegistry.h"

#include "engine/InputScript.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/ui/UiRuntime.h"
#include "game/core/EventDispatcher.h"
#include "game/core/Global.h"
#include "game/core/ObjectPool.h"
#include "game/core/Observable.h"
#include "tasks/Scheduler.h"
#include "tween/TweenManager.h"

namespace game {

namespace {

constexpr ResetStep kCore[] = {
    {ResetPhase::Tasks, "tasks::Scheduler", &tasks::Scheduler::Reset},
    {ResetPhase::Systems, "Global", &Global::Reset},
    {ResetPhase::Framework, "Observable", &Observable::Reset},
    {ResetPhase::Framework, "ObjectPool", &ObjectPool::Reset},
    {ResetPhase::Framework, "EventDispatcher", &EventDispatcher::Reset},
    {ResetPhase::Engine, "tween::TweenManager", &tween::TweenManager::Reset},
    {ResetPhase::Engine, "engine::UiRuntime", &engine::UiRuntime::ResetAll},
    {ResetPhase::Engine, "engine::InputScript", &engine::InputScript::ResetPathResolver},
    {ResetPhase::Engine, "engine::Settings", &engine::Settings::Reset},
    {ResetPhase::Engine, "engine::Platform", &engine::Platform::Reset},
    {ResetPhase::Engine, "engine::Time", &engine::Time::Reset},
};

}  // namespace

void RunResets(std::initializer_list<ResetTable> tables) {
    // The bounds rely on Tasks being the first enumerator and Engine the last; a phase declared
    // outside them would be skipped without notice.
    for (auto phase = static_cast<int>(ResetPhase::Tasks); phase <= static_cast<int>(ResetPhase::Engine); ++phase) {
        for (const ResetTable& table : tables)
            for (const ResetStep& step : table)
                if (static_cast<int>(step.phase) == phase) step.reset();
    }
}

// The returned span doesn't own its steps; it stays valid because kCore has static storage.
ResetTable CoreResets() { return kCore; }

}  // namespace game
