// ResetGame puts back every class-wide manager: state left in any of them would leak into
// the next test or the next start in the same process.
#include <gtest/gtest.h>

#include <string>

#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiRuntime.h"
#include "game/app/GameReset.h"
#include "game/audio/AudioHelper.h"
#include "game/audio/FakeAudioDevice.h"
#include "game/audio/SoundManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/Global.h"
#include "game/core/Observable.h"
#include "game/data/DataMgr.h"
#include "game/language/LanguageManager.h"
#include "game/services/SdkManager.h"
#include "game/ui/UIRoot.h"
#include "game/ui/UISystem.h"
#include "tween/TweenManager.h"

namespace {

// Adds nothing to BaseSystem: the test needs only a type of its own to register and then look up
// again.
class CountingSystem : public game::BaseSystem {};

// Works in three steps: reset, change state in one manager after another, reset again and compare.
// The values set differ from the expected defaults, such as volume 0.25 against 1, fps 30 against
// 60 and time scale 0.5 against 1, so a manager that the reset skips shows up as a failed line.
TEST(GameResetTest, EveryManagerIsBackToAFreshProcess) {
    // Clears what earlier tests in this process may have left, so the setup below starts from
    // known state.
    game::ResetGame();
    // The sound manager is given this local's address, so the device has to stay alive until the
    // second ResetGame has dropped the manager.
    gametest::FakeAudioDevice device;
    game::SoundManager::Create(&device);
    game::SoundManager::Mute(true, game::track::All);
    game::SoundManager::Volume(0.25f, game::track::BackgroundSound);
    game::SoundManager::fps(30);
    game::AudioHelper::PlayBackground("Bg");
    engine::Time::BeginFrame(2.0);
    engine::Time::SetTimeScale(0.5f);
    // No update runs before the reset, so this delay is still pending then and a timer count of 0
    // can only come from the reset.
    game::Observable::Delay(5, game::Action<>([] {}));
    game::Observable::OnUpdate.Add(game::Action<>([] {}));
    game::EventDispatcher::Register(game::EventsType::OnClickBead, game::Action<>([] {}));
    game::Global::AddSystem<CountingSystem>(false);
    game::UIRoot::Height = 100;
    game::UISystem::Translate = [](const std::string& text) { return text; };
    game::SdkManager::isPlayingAd = true;
    game::LanguageManager::SetLanguage(game::LanguageType::English);
    engine::Settings::Set("web.chatGroup", "https://example.com/");
    engine::Scene::Create("Left over");
    engine::UiRuntime::Layout({300, 500});
    (void)tween::TweenManager::To(0.f, 1.f, 5, [](float) {});
    // Read after the leftover scene was made, so the later comparison covers the change that the
    // reset itself makes.
    const uint64_t version = engine::Scene::Version();

    game::ResetGame();

    EXPECT_FALSE(game::SoundManager::IsCreated());
    EXPECT_FALSE(game::SoundManager::allMuted());
    EXPECT_EQ(game::SoundManager::backgroundVolume(), 1.f);
    EXPECT_EQ(game::SoundManager::fps(), 60);
    EXPECT_FALSE(game::AudioHelper::PlayingBackground().has_value());
    EXPECT_EQ(engine::Time::Now(), 0);
    EXPECT_EQ(engine::Time::FrameCount(), 0);
    EXPECT_EQ(engine::Time::TimeScale(), 1.f);
    EXPECT_EQ(game::Observable::TimerCount(), 0u);
    EXPECT_EQ(game::Observable::OnUpdate.Count(), 0u);
    EXPECT_EQ(game::EventDispatcher::GetCallbackCount(game::EventsType::OnClickBead), 0);
    // The lookup has to give null here: the reset drops registered systems, and asking for one
    // does not create it.
    EXPECT_EQ(game::Global::GetSystem<CountingSystem>(), nullptr);
    EXPECT_EQ(game::UIRoot::Height, 1920);
    EXPECT_FALSE(game::UISystem::Translate);
    EXPECT_FALSE(game::SdkManager::isPlayingAd);
    EXPECT_EQ(game::LanguageManager::Type(), game::LanguageType::Chinese);
    EXPECT_FALSE(engine::Settings::Get("web.chatGroup").has_value());
    EXPECT_TRUE(engine::Scene::Roots().empty());
    EXPECT_GT(engine::Scene::Version(), version);  // caches keyed on it never match the old scene
    EXPECT_EQ(engine::UiRuntime::ScreenSize(), (engine::Vec2i{1080, 1920}));
    EXPECT_EQ(tween::TweenManager::ActiveCount(), 0u);
    EXPECT_TRUE(game::DataMgr::IsEmpty());
}

}  // namespace
