// InstallFrameStages: the stages of the game's frame on an engine, in the engine's frame
// order — the UI runtime's input dispatch, then the Observable behaviour (timers, then its
// frame subscribers), due tasks, tweens, late update, and the UI runtime's layout, draw
// list and end-of-frame release of destroyed objects.
//
// InstallGame builds the game on them; a test fixture installs them on its headless
// engine and steps it with engine.RunFrame(dt), so a test runs the frame the game runs.
#pragma once

namespace engine {
class Engine;
}

namespace game {

void InstallFrameStages(engine::Engine& engine);

}  // namespace game
