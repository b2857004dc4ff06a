// Fuzzes the config-table loader: the bytes are a table's text, loaded as both row types,
// then every row is parsed and a few ids are looked up.
#include <cstdint>
#include <string>

#include "engine/Log.h"
#include "game/config/CfgLevel.h"
#include "game/config/CfgSkin.h"
#include "game/config/ConfigManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::LogCapture quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    game::ConfigManager::Reset();
    game::ConfigManager::LoadTableText("CfgSkin", text);
    game::ConfigManager::LoadTableText("CfgLevel", text);
    size_t total = 0;
    for (const auto& row : game::ConfigManager::GetCfgGroup<game::CfgSkin>())
        total += row->name.size() + row->savvy.size();
    for (const auto& row : game::ConfigManager::GetCfgGroup<game::CfgLevel>())
        for (int i = -1; i < 5; ++i)
            total += row->GetBeadName(i).size() + static_cast<size_t>(row->GetBeadValue(i) & 1);
    for (int id : {0, 1, 30, 201, 212}) {
        (void)game::ConfigManager::GetCfg<game::CfgSkin>(id);
        (void)game::ConfigManager::GetCfg<game::CfgLevel>(id, false);
    }
    (void)game::ConfigManager::RandomCfg<game::CfgSkin>();
    return static_cast<int>(total & 0);
}
