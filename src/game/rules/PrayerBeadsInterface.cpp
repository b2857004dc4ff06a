/*
 * Reads and changes the state of the bracelets: which one is current, their levels and experience,
 * and the skins on their beads. Most calls act on the current bracelet, whose number is kept in
 * the store apart from the Beads record; when the record or the slot is missing, getters return a
 * default and setters do nothing. InitItem fills a record that has no beads yet, and
 * RepairLoadedData brings a loaded one back to four slots and twelve beads per bracelet.
 */
#include "game/rules/PrayerBeadsInterface.h"

#include <algorithm>

#include "engine/Log.h"
#include "game/config/CfgSkin.h"
#include "game/config/ConfigManager.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/rules/Common.h"
#include "game/rules/SkinInterface.h"

namespace game {
namespace {

int CurrentSlot() {
    int index = PrayerBeadsInterface::GetBraceletIndex();
    return index >= 0 && index < server::Const::BEAD_FOUR ? index : -1;
}

// Points into `values`, so the result is good only until that list is resized. Null covers both a
// bracelet number outside 0..3 and a list too short for it.
int* Slot(std::vector<int>& values) {
    int i = CurrentSlot();
    return i >= 0 && static_cast<size_t>(i) < values.size() ? &values[static_cast<size_t>(i)] : nullptr;
}

// No range check: the caller must pass 0..3.
const char* ListName(int bracelet) {
    static constexpr const char* kNames[4] = {"BeasMerit", "BeasUndertaking", "BeasAffection", "BeasLuck"};
    return kNames[bracelet];
}

}  // namespace

std::shared_ptr<Beads> PrayerBeadsInterface::GetBeadsData() {
    auto prop = DataMgr::GetCache<Beads>(server::Const::BEAD_ID);
    return prop ? prop->Value() : nullptr;
}

int PrayerBeadsInterface::GetBraceletIndex() { return DataMgr::Get<int>(PropertyId::BeadIndex); }

// The number is stored unchecked. With one outside 0..3, Slot gives null, so the level reads as 1,
// the experience as 0, and changes to them are dropped.
void PrayerBeadsInterface::ChangeBraceletIndex(int index) { DataMgr::SetValue<int>(PropertyId::BeadIndex, index); }

int PrayerBeadsInterface::GetBraceletLevel() {
    auto beads = GetBeadsData();
    const int* level = beads ? Slot(beads->Level) : nullptr;
    return level && *level != 0 ? *level : 1;
}

int PrayerBeadsInterface::GetBraceletExp() {
    auto beads = GetBeadsData();
    const int* exp = beads ? Slot(beads->Exp) : nullptr;
    return exp ? *exp : 0;
}

void PrayerBeadsInterface::ChangeBraceletLevel(int level) {
    auto beads = GetBeadsData();
    if (int* slot = beads ? Slot(beads->Level) : nullptr) *slot = level;
}

void PrayerBeadsInterface::ChangeBraceletExp(int exp) {
    auto beads = GetBeadsData();
    if (int* slot = beads ? Slot(beads->Exp) : nullptr) *slot = exp;
}

std::vector<Bead>* PrayerBeadsInterface::GetBeads() {
    auto beads = GetBeadsData();
    // The local shared_ptr ends here, so the raw pointer is good only while the record is kept
    // alive elsewhere.
    return beads ? beads->GetBeads() : nullptr;
}

// Searches by Index because a bead's position in the list need not match it. The pointer goes
// stale when a bead is added to the list.
Bead* PrayerBeadsInterface::GetBeadItem(int index) {
    auto* list = GetBeads();
    if (!list) return nullptr;
    auto it = std::find_if(list->begin(), list->end(), [&](const Bead& b) { return b.Index == index; });
    return it == list->end() ? nullptr : &*it;
}

void PrayerBeadsInterface::ChangeSkinId(int index, int skinId) {
    if (Bead* bead = GetBeadItem(index)) {
        // Compared before the assignment, so putting on the skin already worn causes no write to
        // disk.
        const bool changed = bead->SkinId != skinId;
        bead->SkinId = skinId;
        // A skin put on is a choice the player made once, not a bead among thousands: it
        // is written at once (nothing is written before a login or while a load is pending).
        if (changed) DataMgr::Serialize2Disk();
    } else {
        engine::Log::Warning("ChangeSkinId: the current bracelet has no bead " + std::to_string(index));
    }
}

// Does not look for a bead with the same Index; with two of them GetBeadItem would find only the
// first.
void PrayerBeadsInterface::AddItem(int id, int index, SkinType skinType, int level) {
    auto beads = GetBeadsData();
    if (!beads) return;
    Bead bead;
    bead.Uid = Common::GetUid();
    bead.Level = level;
    bead.Ad = 0;
    bead.SkinId = id;
    bead.Index = index;
    beads->AddItem(skinType, bead);
}

void PrayerBeadsInterface::InitItem() {
    auto beads = GetBeadsData();
    // The Merit list stands for all four: once it has beads nothing is added, so a second call
    // does not double them.
    if (!beads || !beads->BeasMerit.empty()) return;
    for (int index = 0; index < server::Const::Bead_Number; ++index) {
        // These ids match StartingSkinOf for bracelets 0 to 3, which RepairLoadedData uses for its
        // replacements, so the two have to change together.
        AddItem(201, index, SkinType::Merit, 1);
        AddItem(204, index, SkinType::Undertaking, 1);
        AddItem(207, index, SkinType::Affection, 1);
        AddItem(210, index, SkinType::Luck, 1);
    }
}

void PrayerBeadsInterface::AllRemove() { DataMgr::AllRemove<Bead>(); }

// Each repair is logged and counted, and the total is returned. The bracelet number and the stars
// are checked before the Beads record is fetched, so they are repaired even when that record is
// absent.
int PrayerBeadsInterface::RepairLoadedData() {
    int repairs = 0;
    auto repaired = [&](const std::string& what) {
        engine::Log::Warning("save repaired: " + what);
        ++repairs;
    };

    const int index = GetBraceletIndex();
    if (index < 0 || index >= server::Const::BEAD_FOUR) {
        repaired("BeadIndex " + std::to_string(index) + " is outside 0..3, set to 0");
        ChangeBraceletIndex(0);
    }

    // Stars multiply a bead's gain: a count beyond the rules' six from a save would
    // overflow it.
    if (auto skins = SkinInterface::GetBeadSkins()) {
        for (const auto& skin : *skins) {
            // Passes over null entries and star counts already in range.
            if (!skin || (skin->proficiencyStar >= 0 && skin->proficiencyStar <= SkinInterface::MaxStar)) continue;
            const int fixed = skin->proficiencyStar < 0 ? 0 : SkinInterface::MaxStar;
            repaired("skin " + std::to_string(skin->Id) + " has " + std::to_string(skin->proficiencyStar) +
                     " stars, set to " + std::to_string(fixed));
            skin->proficiencyStar = fixed;
        }
    }

    auto beads = GetBeadsData();
    if (!beads) return repairs;
    for (auto* values : {&beads->Exp, &beads->Level}) {
        const char* name = values == &beads->Exp ? "Exp" : "Level";
        if (values->size() != static_cast<size_t>(server::Const::BEAD_FOUR)) {
            repaired(std::string(name) + " has " + std::to_string(values->size()) + " values, set to 4");
            // Keeps the leading values and pads with 0, which reads as level 1. This has to come
            // before the loop below, which indexes all four levels.
            values->resize(server::Const::BEAD_FOUR, 0);
        }
    }
    for (int i = 0; i < server::Const::BEAD_FOUR; ++i) {
        int& level = beads->Level[static_cast<size_t>(i)];
        // 0 is accepted because GetBraceletLevel reads it as 1. A level of 35 becomes 30, and -2
        // becomes 0.
        if (level > server::Const::MaxLevel || level < 0) {
            const int fixed = level < 0 ? 0 : server::Const::MaxLevel;
            repaired("Level[" + std::to_string(i) + "] " + std::to_string(level) + " set to " + std::to_string(fixed));
            level = fixed;
        }
    }

    // Without a skin table every skin would look unknown; the worn skins are then kept.
    const bool haveSkinTable = ConfigManager::GetCfgCount<CfgSkin>() > 0;
    for (int bracelet = 0; bracelet < server::Const::BEAD_FOUR; ++bracelet) {
        // The dereference relies on each of the numbers 0..3 having a list in Beads::GetBeads.
        auto& list = *beads->GetBeads(static_cast<SkinType>(bracelet));
        const std::string where = ListName(bracelet);
        const int startSkin = StartingSkinOf(bracelet);
        bool present[server::Const::Bead_Number] = {};
        std::vector<Bead> kept;
        kept.reserve(server::Const::Bead_Number);
        // Works on a copy of each bead, collecting the good ones in `kept`. For Index values 3, 3,
        // 12 the first 3 stays, the other two beads are dropped, and the pass below adds the
        // eleven missing ones.
        for (Bead bead : list) {
            if (bead.Index < 0 || bead.Index >= server::Const::Bead_Number) {
                repaired(where + ": bead with Index " + std::to_string(bead.Index) + " dropped");
                continue;
            }
            // Reads present[] with the bead's own Index, so the range check above must come first.
            if (present[bead.Index]) {
                repaired(where + ": second bead with Index " + std::to_string(bead.Index) + " dropped");
                continue;
            }
            present[bead.Index] = true;
            // An unknown skin costs the bead only its skin: it keeps its place and its other
            // values.
            if (haveSkinTable && !ConfigManager::GetCfg<CfgSkin>(bead.SkinId, false)) {
                repaired(where + ": bead " + std::to_string(bead.Index) + " wears unknown skin " +
                         std::to_string(bead.SkinId) + ", given " + std::to_string(startSkin));
                bead.SkinId = startSkin;
            }
            kept.push_back(bead);
        }
        // Added beads go to the end, so the list may be out of Index order afterwards.
        for (int i = 0; i < server::Const::Bead_Number; ++i) {
            if (present[i]) continue;
            repaired(where + ": missing bead " + std::to_string(i) + " added with skin " + std::to_string(startSkin));
            Bead bead;
            bead.Uid = Common::GetUid();
            bead.Level = 1;
            bead.SkinId = startSkin;
            bead.Index = i;
            kept.push_back(bead);
        }
        // Replaces the whole list, so bead pointers obtained before the repair are no longer
        // valid.
        list = std::move(kept);
    }
    return repairs;
}

}  // namespace game
