// The four bracelets and their beads: the record stored under Const::BEAD_ID.
//
// Saved as a save record (game/data/SaveRecord.h): the SaveFields below name its members
// and their order.
#pragma once

#include <vector>

#include "game/data/SaveRecord.h"

namespace game {

enum class SkinType : int { Merit = 0, Undertaking = 1, Affection = 2, Luck = 3 };

namespace server {
struct Const {
    static constexpr int BEAD_FOUR = 4;         // bracelets
    static constexpr int Bead_Number = 12;      // beads per bracelet
    static constexpr int Init_Bead_Skin = 201;  // the first starting skin
    static constexpr int BEAD_ID = 9999;        // data id of the Beads element
    static constexpr int MaxLevel = 30;         // rows of the level table
};
}  // namespace server

// The starting skin of a bracelet index (201, 204, 207, 210); 0 outside 0..3.
[[nodiscard]] int StartingSkinOf(int braceletIndex);

struct Bead {
    int Uid = 0;     // random at creation, never read
    int Level = 1;   // never read
    int Ad = 0;      // never read
    int SkinId = 0;  // the worn skin's table id
    int Index = 0;   // place on the bracelet, 0..11
};

constexpr auto SaveFields(record::Of<Bead>) {
    return record::Fields(record::Field("Uid", &Bead::Uid), record::Field("Level", &Bead::Level),
                          record::Field("Ad", &Bead::Ad), record::Field("SkinId", &Bead::SkinId),
                          record::Field("Index", &Bead::Index));
}

class Beads {
public:
    std::vector<int> Exp = std::vector<int>(4, 0);    // within the current level
    std::vector<int> Level = std::vector<int>(4, 0);  // 0 reads as 1
    std::vector<Bead> BeasMerit;
    std::vector<Bead> BeasUndertaking;
    std::vector<Bead> BeasAffection;
    std::vector<Bead> BeasLuck;

    // Appends to the list of `type`; nothing for a value outside the enumeration.
    void AddItem(SkinType type, const Bead& bead);
    // The list of the current bracelet (the store's BeadIndex); null outside 0..3.
    [[nodiscard]] std::vector<Bead>* GetBeads();
    [[nodiscard]] std::vector<Bead>* GetBeads(SkinType type);
    [[nodiscard]] const std::vector<Bead>* GetBeads(SkinType type) const;
};

constexpr auto SaveFields(record::Of<Beads>) {
    return record::Fields(
        record::Field("Exp", &Beads::Exp), record::Field("Level", &Beads::Level),
        record::Field("BeasMerit", &Beads::BeasMerit), record::Field("BeasUndertaking", &Beads::BeasUndertaking),
        record::Field("BeasAffection", &Beads::BeasAffection), record::Field("BeasLuck", &Beads::BeasLuck));
}

}  // namespace game
