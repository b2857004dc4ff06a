// AssetsManager: sprites inside sprite atlases by atlas and sprite name, and fonts by name.
//
// An atlas is the resource "Atlas/<name>" (the engine's sheet + JSON, see SpriteCache.h).
// A found atlas is cached for the process; a missing one logs the error
// "图集找不到 图集名称：<name>" on every request and is not cached. Sprites and fonts are
// owned by the engine's caches; pointers stay valid until UiRuntime::ResetAll.
// Fonts: "Font/<name>" resolved through FontLibrary; a missing one gives none, silently,
// and found ones are cached. Main thread only; Reset() forgets the caches (tests).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace engine {
struct Sprite;
}

namespace game {

enum class AtlasType : int {
    Armor = 0,
    Back = 1,
    Companion = 2,
    Hair = 3,
    Helmet = 4,
    Pant = 5,
    Skin = 6,
    Weapons = 7
};

[[nodiscard]] const char* AtlasTypeName(AtlasType type);

struct FontName {
    static constexpr const char* CRIT_NUMBER = "CritFont";
    static constexpr const char* NORMAL_NUMBER = "NormalFont";
    static constexpr const char* SKILL_NUMBER = "SkillFont";
};

// A loaded sprite atlas: its name and the file of its sprite table.
struct SpriteAtlas {
    std::string name;
    std::string file;
};

class AssetsManager {
    struct State {
        std::map<std::string, SpriteAtlas> atlasDic;
        std::map<std::string, std::string> fontsDic;
    };
    static State _s;

public:
    static constexpr const char* BundleBaseDir = "Assets/Bundles/";

    // The sprite `spriteName` of the atlas `atlasName`; null when either is missing.
    [[nodiscard]] static const engine::Sprite* GetSprite(const std::string& atlasName, const std::string& spriteName);
    [[nodiscard]] static const SpriteAtlas* GetAtlas(const std::string& atlasName);
    [[nodiscard]] static std::string GetAtlasLocalPath(const std::string& atlasName) { return "Atlas/" + atlasName; }
    // The font file for "Font/<fontName>"; none when there is no such resource.
    [[nodiscard]] static std::optional<std::string> LoadFont(const std::string& fontName);

    static void Reset();

    static inline std::map<std::string, SpriteAtlas>& AtlasDic = _s.atlasDic;
};

inline AssetsManager::State AssetsManager::_s;

}  // namespace game
