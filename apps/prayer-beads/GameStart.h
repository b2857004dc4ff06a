// GameStart: the seam between the composition root (main.cpp) and the game.
//
// main.cpp has set the resource roots, the data folder and the settings, created the
// backend and the Engine, and attached any input script before calling StartGame; the
// game adds its behaviours and hooks there and returns (the frame loop runs after).
#pragma once

#include <string>
#include <vector>

namespace engine {
class Engine;
struct CommandLine;
}  // namespace engine

// Builds the game on `engine` (language from commandLine.lang, the gallery with
// commandLine.gallery). Throws nothing the player should see: errors are logged.
void StartGame(engine::Engine& engine, const engine::CommandLine& commandLine);

// Tears the game down after the frame loop ended, while `engine` is still alive.
void StopGame();

// `prayer-beads save ARGS...`: the save inspector. Returns the process exit code.
int RunSaveCommand(const std::vector<std::string>& args);
