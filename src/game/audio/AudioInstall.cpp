// Production wiring of the audio layer, kept apart so that unit tests of the sound
// manager link without the engine's frame loop or the data store.
#include "engine/Engine.h"
#include "game/audio/AudioHelper.h"
#include "game/audio/SoundManager.h"
#include "game/data/DataMgr.h"

namespace game {

void AudioHelper::Install(engine::Engine& engine) {
    SoundManager::Create(&engine.Backend().Audio());
    engine.AddHook(engine::FrameStage::LateUpdate, [] { SoundManager::LateUpdate(); });
    SetToggleReader([](int id) { return DataMgr::Get<int>(id); });
    DataMgr::SetInitAudioHook([] { InitAudio(); });
}

}  // namespace game
