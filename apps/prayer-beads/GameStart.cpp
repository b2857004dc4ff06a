// The game's side of the composition root: everything is wired by game::InstallGame.
#include "GameStart.h"

#include "engine/CommandLine.h"
#include "engine/Engine.h"
#include "game/app/App.h"
#include "game/app/SaveCommand.h"

void StartGame(engine::Engine& engine, const engine::CommandLine& commandLine) {
    game::StartOptions options;
    options.lang = commandLine.lang;
    options.gallery = commandLine.gallery;
    options.seed = commandLine.seed;
    game::InstallGame(engine, options);
}

void StopGame() { game::ShutdownGame(); }

int RunSaveCommand(const std::vector<std::string>& args) { return game::RunSaveCommand(args); }
