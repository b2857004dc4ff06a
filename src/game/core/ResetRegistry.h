// ResetRegistry: how every class-wide manager of the game and of the engine layer under it
// goes back to the state of a fresh process, in one call.
//
// Each library lists its managers once, in its own table of steps: CoreResets() here (the
// engine layer, tasks, tweens and game/core), UiResets() (game/ui/UIResets.h),
// DataResets() (game/rules/DataResets.h) and GameResets() (game/app/GameReset.h).
// ResetGame and ShutdownGame run all four; a test fixture runs the tables of the
// libraries its test links, so no fixture keeps a list of its own.
//
// A step is one manager's Reset, which puts back its whole state in one assignment of its
// state struct (after the tear-down its live objects need). The phases run in the order
// below; a manager whose reset reaches into another manager's state, or whose objects'
// destructors do, stands in an earlier phase than that manager. Inside a phase the steps
// run in table order and the tables in the order given, but nothing may rely on that.
//
//   Tasks      frames of pending tasks: their locals point into everything below
//   Services   the store and advert channels, the App behaviour's composition
//   Systems    Global's systems and, through them, the open panels
//   Framework  pools, the panel table, frame events and timers, the event bus, sound
//   Data       the data store, config tables, the saver, randomness, language tables
//   Engine     tweens, the scene and the UI runtime, settings, platform, the clock
//
// Main thread only; never from inside a task, a tween or a frame hook.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

namespace game {

enum class ResetPhase : uint8_t { Tasks, Services, Systems, Framework, Data, Engine };

struct ResetStep {
    ResetPhase phase;
    const char* name;  // the manager, for a reader of the table
    void (*reset)();
};

using ResetTable = std::span<const ResetStep>;

// Every step of `tables`, phase by phase.
void RunResets(std::initializer_list<ResetTable> tables);

// The engine layer (tasks, tweens, scene and UI runtime, input-script resolver, settings,
// platform, clock) and game/core (systems, frame events and timers, object pool, events).
[[nodiscard]] ResetTable CoreResets();

}  // namespace game
