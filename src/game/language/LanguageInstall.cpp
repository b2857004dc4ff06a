// Production wiring of the language layer, kept apart so that unit tests link without
// the platform's preference file.
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "game/language/LanguageManager.h"

namespace game {

void LanguageManager::Install(engine::Engine& /*engine*/) {
    SetPrefStore({[](const std::string& key, int fallback) { return engine::Platform::GetPrefInt(key, fallback); },
                  [](const std::string& key, int value) { engine::Platform::SetPrefInt(key, value); }});
    Create(engine::Resources::LoadText("TextAsset/Language/Language"));
    InitConfig(engine::Resources::LoadText("TextAsset/Language/ConfigNames"));
    SetLocaleReader([] { return engine::Platform::SystemLocale(); });
    Start();
}

}  // namespace game
