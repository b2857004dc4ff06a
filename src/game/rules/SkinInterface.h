// SkinInterface: the facade over the bead-skin records (element type BeadSkin, id = skin id).
//
// Every operation is safe for a skin without a record: it logs a warning, changes nothing
// and reads 0 (GetProficiencyStar reads 0 silently, as the game asks it for any skin).
// Lookups never leave an empty element behind. Changes are direct writes to the stored
// record and reach the disk with the next save.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "game/rules/BeadSkin.h"

namespace game {

class SkinInterface {
public:
    static constexpr int MaxStar = 6;

    // Every record in store order; none when no record exists at all.
    [[nodiscard]] static std::optional<std::vector<std::shared_ptr<BeadSkin>>> GetBeadSkins();
    // The records of the current bracelet, in store order.
    [[nodiscard]] static std::vector<std::shared_ptr<BeadSkin>> GetBeads();
    // A new record (proficiency and stars 0) replacing any earlier one of that id.
    static void AddBeadSkin(int id, int unlockLevel, int unlockAd, int tpye);
    static void ReduceAd(int skinId);
    [[nodiscard]] static int GetProficiency(int skinId);
    [[nodiscard]] static int GetProficiencyStar(int skinId);
    static void ChangeProficiencyExp(int skinId);
    static void UpGradeProficiency(int skinId);

    // Seeding by the background panel: one record per table row when none exists at all.
    static void SeedSkins();
    // A record for every table skin the store lacks (after every load). Returns how many.
    static int AddMissingSkins();

private:
    [[nodiscard]] static std::shared_ptr<BeadSkin> Record(int skinId, const char* operation);
};

}  // namespace game
