#include "game/rules/SaveRecords.h"

#include <memory>

#include "engine/Log.h"
#include "game/data/DataMgr.h"
#include "game/data/SaveRecordJson.h"
#include "game/rules/BeadSkin.h"
#include "game/rules/Beads.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SkinInterface.h"

namespace game {

namespace {

// What a load leaves playable: the bracelets element (new, or mended when it was none),
// the starting beads, repairs of what would break the screens, a record for every skin.
void InitLoadedGame() {
    DataMgr::SetValueIfEmpty<Beads>(server::Const::BEAD_ID, std::make_shared<Beads>());
    if (auto prop = DataMgr::GetCache<Beads>(server::Const::BEAD_ID); prop && !prop->Value()) {
        engine::Log::Warning("save repaired: the bracelets element was empty, a new game's bracelets given");
        prop->SetValue(std::make_shared<Beads>());
    }
    PrayerBeadsInterface::InitItem();
    (void)PrayerBeadsInterface::RepairLoadedData();
    (void)SkinInterface::AddMissingSkins();
}

}  // namespace

void RegisterSaveRecords() {
    DataMgr::RegisterKind(record::RecordKind<Beads>("Server.Beads", "Beads"));
    DataMgr::RegisterKind(record::RecordKind<BeadSkin>("Server.BeadSkin", "BeadSkin"));
    DataMgr::SetGameSteps({&InitLoadedGame, &SkinInterface::SeedSkins});
}

}  // namespace game
