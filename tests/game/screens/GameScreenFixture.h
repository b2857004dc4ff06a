// Shared set-up for the play-screen tests: every static manager reset, the source assets,
// a signed-in new game (twelve beads per bracelet, every skin record) saved in a temporary
// folder, a headless engine at the reference size (vibrations and opened addresses
// recorded) running the game's frame stages, a recording audio device, the panel manager
// with the game panel registered and a tips panel that records what it is asked to show.
// Frames are the engine's own (RunFrame): input, timers, frame subscribers, tasks, tweens,
// late update, layout and the release of destroyed objects.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiRuntime.h"
#include "game/app/GameReset.h"
#include "game/audio/AudioHelper.h"
#include "game/audio/FakeAudioDevice.h"
#include "game/audio/SoundManager.h"
#include "game/config/ConfigManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/FrameStages.h"
#include "game/core/Global.h"
#include "game/core/ObjectPool.h"
#include "game/core/Observable.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/language/LanguageManager.h"
#include "game/rules/Common.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SaveRecords.h"
#include "game/screens/UIGamePanel.h"
#include "game/services/SdkManager.h"
#include "game/ui/AssetsManager.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIItemPool.h"
#include "game/ui/UIRoot.h"
#include "game/ui/UISystem.h"
#include "support/TestSupport.h"
#include "support/UiInput.h"
#include "tasks/Scheduler.h"
#include "tween/TweenManager.h"

namespace gamescreen {

// Records the content of every tip instead of showing it.
class RecordingTips : public game::UIBasePanel<game::BlueLightTipsInfo> {
public:
    static inline std::vector<std::string> shown;
    [[nodiscard]] bool IsBlackBg() const override { return false; }
    void OnRefresh() override { shown.push_back(arg.content); }
};

inline void ResetEverything() {
    game::ResetGame();
    RecordingTips::shown.clear();  // the fixture's own recorder, beyond what the game resets
}

class GameScreenTest : public ::testing::Test {
protected:
    static constexpr const char* kChatGroup = "https://example.com/join/prayer-beads-01";

    void SetUp() override {
        quiet = std::make_unique<engine::LogCapture>();
        ResetEverything();
        game::RegisterSaveRecords();
        engine::Resources::SetRoot(pbtest::AssetsDir());
        engine::Settings::Set("save.codeKey", "3f9a1c7e5b2d8064");
        engine::Settings::Set("web.chatGroup", kChatGroup);
        game::JsonSaver::SetFolder(dir.Path());
        game::JsonSaver::SetClock([] { return std::time_t{1767225600}; });
        game::Common::Seed(20240601);
        auto backend = std::make_unique<engine::HeadlessBackend>();
        headless = backend.get();
        EXPECT_TRUE(headless->Init(engine::BackendConfig{.size = {1080, 1920}}));
        eng = std::make_unique<engine::Engine>(std::move(backend));
        game::InstallFrameStages(*eng);
        game::SoundManager::SetFileResolver([](const std::string& p) { return std::optional<std::string>(p); });
        game::SoundManager::Create(&audio);
        engine::Time::BeginFrame(1.0);  // button clicks are filtered in the first 0.5 s
        game::DataMgr::OnGameStartup("tester");
        Frame(0);  // the (empty) cloud archive's answer
        EXPECT_FALSE(game::DataMgr::IsLoadPending());
        ui = game::Global::AddSystem<game::UISystem>();
        game::UIGamePanel::Register();
        game::UIConfig::Register<RecordingTips>(game::UIPanelType::BlueLightTips, game::UILayer::Top,
                                                "Common/BlueLightTipsPanel");
    }
    void TearDown() override {
        ResetEverything();
        eng.reset();
        quiet.reset();
    }

    game::UIGamePanel* Open() { return dynamic_cast<game::UIGamePanel*>(ui->OpenPanel(game::UIPanelType::Game)); }

    // One frame of `dt` game seconds.
    void Frame(double dt) { eng->RunFrame(dt); }
    void Run(double seconds, double step = 0.1) {
        while (seconds > 1e-9) {
            const double dt = seconds < step ? seconds : step;
            Frame(dt);
            seconds -= dt;
        }
    }
    // Input reaches the game as the player's does: through the backend, in a frame (of no
    // game time, so that timings stay the test's own).
    void Send(engine::InputEventType type, engine::Vec2 p) {
        engine::InputEvent e;
        e.type = type;
        e.position = p;
        headless->InjectEvent(e);
        Frame(0);
    }
    void Key(engine::KeyCode key, bool down = true) {
        engine::InputEvent e;
        e.type = down ? engine::InputEventType::KeyDown : engine::InputEventType::KeyUp;
        e.key = key;
        headless->InjectEvent(e);
        Frame(0);
    }
    void Tap(engine::Vec2 p) {
        Send(engine::InputEventType::PointerDown, p);
        Send(engine::InputEventType::PointerUp, p);
    }
    static engine::Vec2 Centre(engine::GameObject* o) { return pbtest::CentreOf(o); }
    engine::GameObject* Child(game::UIGamePanel* panel, const std::string& path) const {
        return panel && panel->node() ? panel->node()->Find(path) : nullptr;
    }
    // How often the sound `file` started playing.
    [[nodiscard]] int Plays(const std::string& file) const {
        int n = 0;
        for (const auto& [voice, v] : audio.voices) {
            auto clip = audio.clips.find(v.clip);
            n += clip != audio.clips.end() && clip->second == file;
        }
        return n;
    }
    [[nodiscard]] bool SoundLoaded(const std::string& file) const { return Plays(file) > 0; }

    // Keeps the expected chatter of start-up and ring building off stderr; tests that
    // assert on messages open their own capture.
    std::unique_ptr<engine::LogCapture> quiet;
    pbtest::TempDir dir;
    engine::HeadlessBackend* headless = nullptr;
    std::unique_ptr<engine::Engine> eng;
    gametest::FakeAudioDevice audio;
    game::UISystem* ui = nullptr;
};

}  // namespace gamescreen
