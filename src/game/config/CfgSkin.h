// CfgSkin: one row of the skin table (id = the skin id beads and skin records carry).
#pragma once

#include <string>
#include <vector>

#include "game/config/ConfigInfo.h"

namespace game {

struct CfgSkin : CfgBase {
    int id = 0;
    std::string name;
    int type = 0;            // the bracelet (SkinType value)
    int exp = 0;             // base experience of one counted bead
    std::vector<int> savvy;  // [0] chance threshold (draw 0..99 <= t), [1] bonus experience
    int proficiency = 0;     // points needed for the next star
    int gain = 0;            // extra experience per star
    std::string icon;        // unused by the game
    int unlock = 0;          // bracelet level needed
    int ADunlock = 0;        // adverts to watch
    int Sound = 0;           // "Sound/Click/<Sound>"

    // savvy[i], or 0 when the row has fewer values.
    [[nodiscard]] int Savvy(size_t i) const { return i < savvy.size() ? savvy[i] : 0; }

    static const ConfigType& Type();
};

}  // namespace game
