// BeadSkin: what the player has made of one skin, stored under the skin's id. Gene and
// BagItem: record types of the same family with no use in the game.
//
// BeadSkin is a save record (game/data/SaveRecord.h): its SaveFields name its members and
// their order.
#pragma once

#include "game/data/SaveRecord.h"

namespace game {

struct BeadSkin {
    int Id = 0;
    int UnlockLevel = 0;      // bracelet level needed
    int UnlockAd = 0;         // adverts still to watch, never below 0
    int proficiencyExp = 0;   // points towards the next star
    int proficiencyStar = 0;  // 0..6
    int SkinType = 0;         // the bracelet index the skin belongs to
};

constexpr auto SaveFields(record::Of<BeadSkin>) {
    return record::Fields(
        record::Field("Id", &BeadSkin::Id), record::Field("UnlockLevel", &BeadSkin::UnlockLevel),
        record::Field("UnlockAd", &BeadSkin::UnlockAd), record::Field("proficiencyExp", &BeadSkin::proficiencyExp),
        record::Field("proficiencyStar", &BeadSkin::proficiencyStar), record::Field("SkinType", &BeadSkin::SkinType));
}

struct Gene {
    int Id = 0;
    int Level = 0;
    int AdvancedLevel = 0;
    int Ad = 0;
};

struct BagItem {
    int uid = 0;
    int cfgId = 0;
    int level = 0;
};

}  // namespace game
