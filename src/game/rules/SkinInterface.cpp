/*
 * Reads and edits the per-skin records kept in DataMgr under the skin id. The single-record
 * operations go through Record, which hands out the stored shared pointer, so a change made
 * through it lands in the store without another SetValue. AddBeadSkin is the one place that puts a
 * new object there. Two paths fill the store from the CfgSkin table: SeedSkins acts only when
 * there is nothing at all, AddMissingSkins goes id by id.
 */
#include "game/rules/SkinInterface.h"

#include <climits>

#include "engine/Log.h"
#include "game/config/CfgSkin.h"
#include "game/config/ConfigManager.h"
#include "game/data/DataMgr.h"
#include "game/rules/PrayerBeadsInterface.h"

namespace game {

namespace {
// A loaded record may hold any int; the points stop at the top instead of overflowing.
void AddPoint(int& points) {
    if (points < INT_MAX) ++points;
}
}  // namespace

// Null elements are dropped, so callers may dereference each entry. Elements that all hold null
// give an empty list, not nullopt, and SeedSkins tells the two apart.
std::optional<std::vector<std::shared_ptr<BeadSkin>>> SkinInterface::GetBeadSkins() {
    auto all = DataMgr::GetAll<BeadSkin>();
    if (!all) return std::nullopt;
    std::vector<std::shared_ptr<BeadSkin>> out;
    for (auto& skin : *all)
        if (skin) out.push_back(std::move(skin));
    return out;
}

std::vector<std::shared_ptr<BeadSkin>> SkinInterface::GetBeads() {
    const int bracelet = PrayerBeadsInterface::GetBraceletIndex();
    std::vector<std::shared_ptr<BeadSkin>> out;
    if (auto all = GetBeadSkins())
        for (auto& skin : *all)
            if (skin->SkinType == bracelet) out.push_back(skin);
    return out;
}

void SkinInterface::AddBeadSkin(int id, int unlockLevel, int unlockAd, int tpye) {
    auto record = std::make_shared<BeadSkin>();
    record->Id = id;
    record->UnlockLevel = unlockLevel;
    record->UnlockAd = unlockAd;
    record->SkinType = tpye;
    DataMgr::SetValue<BeadSkin>(id, record);
}

std::shared_ptr<BeadSkin> SkinInterface::Record(int skinId, const char* operation) {
    auto prop = DataMgr::GetCache<BeadSkin>(skinId);
    auto record = prop ? prop->Value() : nullptr;
    if (!record && operation)
        engine::Log::Warning(std::string(operation) + ": no record for skin " + std::to_string(skinId));
    return record;
}

void SkinInterface::ReduceAd(int skinId) {
    if (auto r = Record(skinId, "ReduceAd"); r && r->UnlockAd > 0) --r->UnlockAd;
}

int SkinInterface::GetProficiency(int skinId) {
    auto r = Record(skinId, "GetProficiency");
    return r ? r->proficiencyExp : 0;
}

int SkinInterface::GetProficiencyStar(int skinId) {
    auto r = Record(skinId, nullptr);
    return r ? r->proficiencyStar : 0;
}

void SkinInterface::ChangeProficiencyExp(int skinId) {
    if (auto r = Record(skinId, "ChangeProficiencyExp")) AddPoint(r->proficiencyExp);
}

void SkinInterface::UpGradeProficiency(int skinId) {
    auto r = Record(skinId, "UpGradeProficiency");
    if (!r) return;
    AddPoint(r->proficiencyExp);
    // No threshold is checked: the call itself grants the star. With 5 stars and 9 points the
    // result is 6 stars and 0 points; with 6 stars the points go from 9 to 10.
    if (r->proficiencyStar <= MaxStar - 1) {
        r->proficiencyExp = 0;
        ++r->proficiencyStar;
    }
}

void SkinInterface::SeedSkins() {
    if (GetBeadSkins()) return;
    for (const auto& row : ConfigManager::GetCfgGroup<CfgSkin>())
        AddBeadSkin(row->id, row->unlock, row->ADunlock, row->type);
}

int SkinInterface::AddMissingSkins() {
    int added = 0;
    std::string ids;
    for (const auto& row : ConfigManager::GetCfgGroup<CfgSkin>()) {
        // A skin that has a record must be skipped, because AddBeadSkin would replace it and lose
        // its stars.
        if (Record(row->id, nullptr)) continue;
        AddBeadSkin(row->id, row->unlock, row->ADunlock, row->type);
        ids += " " + std::to_string(row->id);
        ++added;
    }
    if (added > 0) engine::Log::Info("skin records added for the table's skins" + ids);
    return added;
}

}  // namespace game
