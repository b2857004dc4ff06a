// PrayerBeadsInterface: the screens' facade over the bracelets (the Beads element) and
// the current bracelet (the int element BeadIndex).
//
// Every operation is safe before the Beads element exists or with a bracelet index
// outside 0..3: reads give 0 (level 1) or null, writes change nothing. Only
// ChangeBraceletIndex notifies subscribers; the rest write the stored object directly.
#pragma once

#include <memory>
#include <vector>

#include "game/rules/Beads.h"

namespace game {

class PrayerBeadsInterface {
public:
    // The stored instance itself; null before the first load.
    [[nodiscard]] static std::shared_ptr<Beads> GetBeadsData();
    [[nodiscard]] static int GetBraceletIndex();
    static void ChangeBraceletIndex(int index);
    // Level of the current bracelet; a stored 0 reads as 1.
    [[nodiscard]] static int GetBraceletLevel();
    [[nodiscard]] static int GetBraceletExp();
    static void ChangeBraceletLevel(int level);
    static void ChangeBraceletExp(int exp);
    // The current bracelet's list itself; null when there is none.
    [[nodiscard]] static std::vector<Bead>* GetBeads();
    // The first bead of the current bracelet whose Index is `index`; null when none.
    [[nodiscard]] static Bead* GetBeadItem(int index);
    // Does nothing (a warning) when the current bracelet has no bead at `index`. A change
    // of skin writes the save file at once (DataMgr::Serialize2Disk).
    static void ChangeSkinId(int index, int skinId);
    static void AddItem(int id, int index, SkinType skinType, int level);
    // Twelve starting beads per bracelet when the first bracelet has none.
    static void InitItem();
    static void AllRemove();

    // After a load: makes the loaded bracelets safe to play (index, array lengths, twelve
    // beads with Index 0..11 per bracelet, known skins, levels within 0..30), logging
    // every repair. Returns the number of repairs.
    static int RepairLoadedData();
};

}  // namespace game
