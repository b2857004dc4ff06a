/*
 * Looks up atlases and fonts by name, first in the maps held in _s and then in the engine's
 * resources, storing only what was found. GetSprite goes through GetAtlas, so the first sprite
 * asked of an atlas also fills the map. Reset empties both maps.
 */
#include "game/ui/AssetsManager.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/assets/FontLibrary.h"
#include "engine/assets/SpriteCache.h"

namespace game {

const char* AtlasTypeName(AtlasType type) {
    switch (type) {
        case AtlasType::Armor: return "Armor";
        case AtlasType::Back: return "Back";
        case AtlasType::Companion: return "Companion";
        case AtlasType::Hair: return "Hair";
        case AtlasType::Helmet: return "Helmet";
        case AtlasType::Pant: return "Pant";
        case AtlasType::Skin: return "Skin";
        case AtlasType::Weapons: return "Weapons";
    }
    // Reached only by a number cast to AtlasType that matches no enumerator.
    return "?";
}

const engine::Sprite* AssetsManager::GetSprite(const std::string& atlasName, const std::string& spriteName) {
    const SpriteAtlas* atlas = GetAtlas(atlasName);
    if (!atlas) return nullptr;
    return engine::SpriteCache::GetFromAtlas(atlasName, spriteName);
}

const SpriteAtlas* AssetsManager::GetAtlas(const std::string& atlasName) {
    if (auto it = AtlasDic.find(atlasName); it != AtlasDic.end()) return &it->second;
    auto file = engine::Resources::FindFile(GetAtlasLocalPath(atlasName), {".json"});
    if (!file) {
        engine::Log::Error("图集找不到 图集名称：" + atlasName);
        return nullptr;
    }
    // Map nodes don't move on insertion, so returned pointers survive later loads, until Reset.
    return &AtlasDic.emplace(atlasName, SpriteAtlas{atlasName, *file}).first->second;
}

std::optional<std::string> AssetsManager::LoadFont(const std::string& fontName) {
    if (auto it = _s.fontsDic.find(fontName); it != _s.fontsDic.end()) return it->second;
    const std::string resource = "Font/" + fontName;
    // Checked before Resolve, so a missing font is neither resolved nor cached.
    if (!engine::Resources::FindFile(resource, {"", ".json", ".txt"})) return std::nullopt;
    std::string file = engine::FontLibrary::Resolve(resource);
    _s.fontsDic[fontName] = file;
    return file;
}

// Assigns into the same object, so the AtlasDic reference stays bound to the emptied map.
void AssetsManager::Reset() { _s = State{}; }

}  // namespace game
