// Fixtures of the store channel tests: settings and data folder in a TempDir, a
// main-thread queue drained by hand, a settable store clock and a scripted presenter.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "game/app/GameReset.h"
#include "game/core/Observable.h"
#include "game/services/SdkManager.h"
#include "game/services/StoreSDK.h"
#include "store/StoreClock.h"
#include "store/StoreTestSupport.h"
#include "support/TestSupport.h"

namespace storesdktest {

inline constexpr const char* kClientId = "pbx7k2m9q4w1n8r3t5";
inline constexpr const char* kClientToken = "Tk7Qm8Xr2Tz6Lw1Nc9Vh3Ks7Jd5Fg0Ya2Ue8Ri4q";

// The store SDK's own tests drain their main-thread queue the same way.
using MainQueue = storetest::MainQueue;

class FakeClock final : public store::IStoreClock {
public:
    explicit FakeClock(store::LocalTime at) : now(std::move(at)) {}
    store::LocalTime now;
    store::LocalTime Now() const override { return now; }
    double PlaySeconds() const override { return 0; }
};

// Answers each sheet with the scripted value, inside the Show call; unscripted sheets
// stay open (their callbacks are kept).
class ScriptedPresenter final : public store::ISheetPresenter {
public:
    std::optional<std::string> signInAs;  // none: cancel
    std::optional<store::RealNameChoice> realName;
    int signInShown = 0;
    int realNameShown = 0;

    void ShowSignIn(std::function<void(std::string)> onSignIn, std::function<void()> onCancel) override {
        ++signInShown;
        if (signInAs) onSignIn(*signInAs);
        else onCancel();
    }
    void ShowRealName(std::function<void(store::RealNameChoice)> onChoice) override {
        ++realNameShown;
        if (realName) onChoice(*realName);
    }
};

class StoreSDKTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        engine::Settings::Set("store.clientId", kClientId);
        engine::Settings::Set("store.clientToken", kClientToken);
        engine::Settings::Set("store.serverUrl", "https://store.prayer-beads.invalid");
        engine::Platform::SetDataFolder(dir.Path());
        game::SdkManager::SetPoster(queue.Poster());
    }
    void TearDown() override { ResetAll(); }
    static void ResetAll() { game::ResetGame(); }

    // A started channel over the TempDir, as one run of the game makes it.
    std::unique_ptr<game::StoreSDK> MakeChannel(store::ISheetPresenter* presenter,
                                                std::unique_ptr<store::IStoreClock> clock = nullptr) {
        auto channel = std::make_unique<game::StoreSDK>();
        store::StoreEnvironment environment;
        environment.clock = std::move(clock);
        channel->SetEnvironment(std::move(environment));
        channel->SetSheetPresenter(presenter);
        channel->OnInitialize();
        return channel;
    }

    struct Answer {
        int calls = 0;
        game::Sdk::LoginResult result;
        game::Sdk::LoginCallback Callback() {
            return [this](const game::Sdk::LoginResult& r) {
                ++calls;
                result = r;
            };
        }
    };

    pbtest::TempDir dir;
    MainQueue queue;
    engine::LogCapture log;
};

}  // namespace storesdktest
