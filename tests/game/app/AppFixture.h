// The whole game on a headless engine, frame by frame: game::InstallGame on a fresh
// HeadlessBackend, the source assets (and the generated sounds when built), the settings
// of the build, the data folder (save files and the store's accounts) in a per-test
// folder. Boot() may run several times in one test over the same folder (a second start).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiRuntime.h"
#include "game/app/App.h"
#include "game/app/GameReset.h"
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
#include "game/screens/UIGuidePanel.h"
#include "game/services/SdkManager.h"
#include "game/ui/AssetsManager.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIItemPool.h"
#include "game/ui/UIRoot.h"
#include "game/ui/UISystem.h"
#include "support/TestSupport.h"
#include "tasks/Scheduler.h"
#include "tween/TweenManager.h"

namespace apptest {

inline void ResetEverything() { game::ResetGame(); }

class AppTest : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 20;

    void SetUp() override { ResetEverything(); }
    void TearDown() override { Shutdown(); }

    // A fresh process over the test's data folder, up to (not including) its first frame.
    void Boot(const std::string& lang = "") {
        Shutdown();
        engine::Resources::SetRoot(pbtest::AssetsDir());
        if (std::filesystem::is_directory(pbtest::GeneratedDir())) engine::Resources::AddRoot(pbtest::GeneratedDir());
        engine::Platform::SetDataFolder(dir.Path());
        // A machine that has shown the first-start guide (GuidePanelTest and the end-to-end
        // runs cover it), so the flows reach the main menu's buttons.
        engine::Platform::SetPrefInt(game::UIGuidePanel::kShownKey, 1);
        engine::Platform::SetSystemLocale(locale);  // the machine's own must not decide
        ASSERT_FALSE(engine::Settings::Load(pbtest::AssetsDir() + "/settings.json", dir.File("settings.json")));
        auto backend = std::make_unique<engine::HeadlessBackend>();
        headless = backend.get();
        eng = std::make_unique<engine::Engine>(std::move(backend));
        game::StartOptions options;
        options.lang = lang;
        game::InstallGame(*eng, options);
    }
    void Shutdown() {
        if (eng) {
            eng->RequestQuit();
            eng->RunFrames(0, kDt);
        }
        ResetEverything();
        eng.reset();
        headless = nullptr;
    }

    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9 && !eng->QuitRequested(); t += kDt) eng->RunFrame(kDt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng->RunFrame(kDt);
    }

    static game::UISystem* UI() { return game::UISystem::Ins(); }
    static bool Showing(game::UIPanelType type) { return UI() && UI()->IsShowing(type); }

    static engine::GameObject* Find(const std::string& suffix) { return engine::Scene::FindByPathSuffix(suffix); }
    static bool Active(const std::string& suffix) {
        auto* o = Find(suffix);
        return o && o->ActiveInHierarchy();
    }

    // A tap at the centre of the active object whose path ends with `suffix`, then a short
    // wait so that buttons' repeat filters and the store's answers settle.
    void Press(const std::string& suffix, double settle = 0.6) {
        auto at = engine::UiRuntime::ResolvePath(suffix);
        ASSERT_TRUE(at.has_value()) << "nothing to press at " << suffix;
        headless->InjectPointerDown(*at);
        eng->RunFrame(kDt);
        headless->InjectPointerUp(*at);
        eng->RunFrame(kDt);
        Run(settle);
    }
    void Type(const std::string& text) {
        headless->InjectText(text);
        Frames(2);
    }
    void Key(engine::KeyCode key) {
        headless->InjectKey(key);
        Frames(2);
    }

    // First start up to the consent panel (2 s after the login panel opened).
    void ToConsent() {
        Boot();
        Run(2.6);
        ASSERT_TRUE(Showing(game::UIPanelType::PrivacyTips));
    }
    // Agree, log in with a new account named `name` (adult), reach the main menu.
    void SignUp(const std::string& name = "tester") {
        ToConsent();
        Press("AgreeBtn");
        Press("Login/LoginBtn");
        Press("SignInSheet/Name");
        Type(name);
        Press("SignInSheet/SignInBtn", 1.0);
        if (Find("RealNameSheet/AdultBtn")) {
            Press("RealNameSheet/AdultBtn");
            Press("Confirm/ConfirmBtn", 1.0);
        }
    }
    [[nodiscard]] static std::string SavePath() { return game::JsonSaver::GetPath(game::DataMgr::FileName()); }
    [[nodiscard]] static bool SaveExists() {
        return !game::DataMgr::FileName().empty() && std::filesystem::exists(SavePath());
    }

    std::string locale = "zh_CN.UTF-8";  // of the "machine" Boot starts on
    pbtest::TempDir dir;
    std::unique_ptr<engine::Engine> eng;
    engine::HeadlessBackend* headless = nullptr;
};

}  // namespace apptest
