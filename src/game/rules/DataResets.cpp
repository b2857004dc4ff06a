/*
 * Gathers the Reset functions of the store, the config tables, the saver, the random generator and
 * the practice counts in one constant table; DataResets only hands it out and runs none of them.
 */
#include "game/rules/DataResets.h"

#include "game/config/ConfigManager.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/rules/Common.h"
#include "game/rules/Practice.h"

namespace game {

namespace {

constexpr ResetStep kData[] = {
    {ResetPhase::Data, "DataMgr", &DataMgr::Reset},
    {ResetPhase::Data, "ConfigManager", &ConfigManager::Reset},
    {ResetPhase::Data, "JsonSaver", &JsonSaver::Reset},
    {ResetPhase::Data, "Common", &Common::Reset},
    {ResetPhase::Data, "PracticeInterface", &PracticeInterface::Reset},
};

}  // namespace

ResetTable DataResets() { return kData; }

}  // namespace game
