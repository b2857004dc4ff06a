#include "game/rules/SaveRecords.h"

#include <memory>

#include "engine/Log.h"
#include "game/data/DataMgr.h"
#include "game/data/SaveRecordJson.h"
#include "game/rules/BeadSkin.h"
#include "game/rules/Beads.h"
#include "game/rules/Practice.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SkinInterface.h"

namespace game {

namespace {

// What a load leaves playable: the bracelets element (new, or mended when it was none),
// the starting beads, repairs of what would break the screens, a record for every skin,
// the practice counts (zeros for a save from before they were kept).
void InitLoadedGame() {
    DataMgr::SetValueIfEmpty<Beads>(server::Const::BEAD_ID, std::make_shared<Beads>());
    if (auto prop = DataMgr::GetCache<Beads>(server::Const::BEAD_ID); prop && !prop->Value()) {
        engine::Log::Warning("save repaired: the bracelets element was empty, a new game's bracelets given");
        prop->SetValue(std::make_shared<Beads>());
    }
    PrayerBeadsInterface::InitItem();
    (void)PrayerBeadsInterface::RepairLoadedData();
    (void)SkinInterface::AddMissingSkins();
    PracticeInterface::RepairLoaded();
}

}  // namespace

void RegisterSaveRecords() {
    DataMgr::RegisterKind(record::RecordKind<Beads>("Server.Beads", "Beads"));
    DataMgr::RegisterKind(record::RecordKind<BeadSkin>("Server.BeadSkin", "BeadSkin"));
    DataMgr::RegisterKind(record::RecordKind<Practice>("Server.Practice", "Practice"));
    DataMgr::SetGameSteps({&InitLoadedGame, &SkinInterface::SeedSkins});
}

}  // namespace game
