// CfgLevel: one row of the level table (id = bracelet level 1..30); the four column pairs
// follow the SkinType order.
#pragma once

#include <string>

#include "game/config/ConfigInfo.h"

namespace game {

struct CfgLevel : CfgBase {
    int id = 0;
    std::string content;  // realm name, Merit
    int value1 = 0;       // experience to complete this level, Merit
    std::string career;   // Undertaking
    int value2 = 0;
    std::string love;  // Affection
    int value3 = 0;
    std::string luck;  // Luck
    int value4 = 0;

    // value1..value4 for 0..3; 0 otherwise.
    [[nodiscard]] int GetBeadValue(int index) const;
    // content, career, love, luck for 0..3; empty otherwise.
    [[nodiscard]] const std::string& GetBeadName(int index) const;

    static const ConfigType& Type();
};

}  // namespace game
