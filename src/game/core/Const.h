// Const: resource-path prefixes and names shared by the UI.
//
// Paths are resource paths without extension (see engine/Resources.h). Only SkillIcon
// is read by the game (image components build icon paths from it).
#pragma once

#include <array>

namespace game {

struct Const {
    static constexpr const char* DefaultAdd = "UI/Common/Add";
    static constexpr const char* BoxQuality = "UI/Common/BoxQuality/Icon/Icon_";
    static constexpr const char* SkillIcon = "UI/Skill/";
    static constexpr const char* StorePath = "UI/Store/";
    static constexpr const char* NoneGeneIcon = "UI/Skill/LockGene";
    static constexpr const char* Nothing = "UI/Common/Nothing";
    static constexpr std::array<char, 4> SkillRarityName = {'C', 'B', 'A', 'S'};
};

}  // namespace game
