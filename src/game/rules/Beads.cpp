/*
 * Maps a bracelet number to its list of beads and to its starting skin. The const GetBeads holds
 * the only switch and the other look-ups end in it; a number outside 0..3 gives null, which
 * AddItem turns into doing nothing.
 */
#include "game/rules/Beads.h"

#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"

namespace game {

int StartingSkinOf(int braceletIndex) {
    static constexpr int kStart[4] = {201, 204, 207, 210};
    return braceletIndex >= 0 && braceletIndex < 4 ? kStart[braceletIndex] : 0;
}

void Beads::AddItem(SkinType type, const Bead& bead) {
    if (auto* list = GetBeads(type)) list->push_back(bead);
}

std::vector<Bead>* Beads::GetBeads() {
    return GetBeads(static_cast<SkinType>(DataMgr::Get<int>(PropertyId::BeadIndex)));
}

std::vector<Bead>* Beads::GetBeads(SkinType type) {
    // Casting const away is allowed because this overload runs on a non-const object.
    return const_cast<std::vector<Bead>*>(static_cast<const Beads*>(this)->GetBeads(type));
}

const std::vector<Bead>* Beads::GetBeads(SkinType type) const {
    switch (type) {
        case SkinType::Merit: return &BeasMerit;
        case SkinType::Undertaking: return &BeasUndertaking;
        case SkinType::Affection: return &BeasAffection;
        case SkinType::Luck: return &BeasLuck;
    }
    return nullptr;
}

}  // namespace game
