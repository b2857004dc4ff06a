// Placeholders until the game's integrator and the save tool land.
#include "GameStart.h"

#include <cstdio>

#include "engine/CommandLine.h"
#include "engine/Engine.h"

void StartGame(engine::Engine& engine, const engine::CommandLine& commandLine) {
    (void)engine;
    (void)commandLine;
}

int RunSaveCommand(const std::vector<std::string>& args) {
    (void)args;
    std::fprintf(stderr, "save: not available yet\n");
    return 2;
}
