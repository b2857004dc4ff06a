// A clean game-data state per test: the game's records registered, empty store, no tables
// cached, seeded randomness, the save folder in a fresh temporary folder, the shipped
// tables and the build's key.
#pragma once

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "game/config/ConfigManager.h"
#include "game/core/ResetRegistry.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/rules/Common.h"
#include "game/rules/DataResets.h"
#include "game/rules/SaveRecords.h"
#include "support/TestSupport.h"

namespace pbtest {

inline constexpr const char* kTestKey = "3f9a1c7e5b2d8064";

class DataFixture : public ::testing::Test {
protected:
    // The libraries these tests link: the engine layer, game/core and the data library.
    static void ResetEverything() { game::RunResets({game::CoreResets(), game::DataResets()}); }

    void SetUp() override {
        game::RegisterSaveRecords();
        ResetEverything();
        game::JsonSaver::SetFolder(dir.Path());
        game::JsonSaver::SetClock([] { return std::time_t{1767225600}; });  // 2026-01-01 00:00:00 UTC
        engine::Resources::SetRoot(AssetsDir());
        engine::Settings::Set("save.codeKey", kTestKey);
    }
    void TearDown() override { ResetEverything(); }

    TempDir dir;
};

}  // namespace pbtest
