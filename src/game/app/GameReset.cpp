#include "game/app/GameReset.h"

#include "engine/InputScript.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/ui/UiRuntime.h"
#include "game/app/App.h"
#include "game/audio/AudioHelper.h"
#include "game/audio/SoundManager.h"
#include "game/config/ConfigManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/Global.h"
#include "game/core/ObjectPool.h"
#include "game/core/Observable.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/language/LanguageManager.h"
#include "game/rules/Common.h"
#include "game/services/SdkManager.h"
#include "game/ui/AssetsManager.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIItemPool.h"
#include "game/ui/UIRoot.h"
#include "game/ui/UISystem.h"
#include "tasks/Scheduler.h"
#include "tween/TweenManager.h"

namespace game {

void ResetGame() {
    // Frames of pending tasks and the services go first: they point into what follows.
    tasks::Scheduler::Reset();
    SdkManager::Reset();
    App::Reset();
    Global::Reset();
    UIItemPool::Reset();
    NodePool::Reset();
    UIConfig::Reset();
    UIRoot::Reset();
    AssetsManager::Reset();
    UISystem::Translate = nullptr;
    Observable::Reset();
    ObjectPool::Reset();
    EventDispatcher::Reset();
    SoundManager::Reset();
    AudioHelper::Reset();
    DataMgr::Reset();
    ConfigManager::Reset();
    JsonSaver::Reset();
    Common::Reset();
    tween::TweenManager::Reset();
    engine::UiRuntime::ResetAll();
    LanguageManager::Reset();
    engine::InputScript::ResetPathResolver();
    engine::Settings::Reset();
    engine::Platform::Reset();
    engine::Time::Reset();
}

}  // namespace game
