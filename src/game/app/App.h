// App: the one behaviour the engine starts the game with, and the start-up wiring.
//
// Start (its first frame): App::Ins = this; arms the one save 60 s of game time later
// (Observable::Delay, once); starts the services (SdkManager::Ins().OnInitialize(), with
// the store channel and its sheet presenter installed by InstallServices); then
// Global::StartUp(), which adds the UI system, waits one frame and opens the background
// panel, then the login panel.
//
// Saving: every 60 s of game time while the document differs from the one last written or
// loaded (DataMgr::SaveIfChanged); at once after a level-up (the game panel) and a skin
// change (PrayerBeadsInterface::ChangeSkinId); on every pause, and also when the application quits (window closed, the
// settings' quit button, the consent panel's exit, an anti-addiction refusal: every path
// ends in Engine::RequestQuit and so in OnApplicationQuit) — through SaveIfLoaded, which
// writes only when an account has logged in and its load has completed (DataMgr
// skips a save otherwise), so quitting never loses beads and never shadows a cloud copy.
//
// Save notices (installed by InstallServices): a write that failed, a write that works
// again after one failed, and a save file set aside as unreadable are told at once with a
// tip; the settings view's save line follows the latest write.
//
// Escape (installed by InstallEscapeKey): closes the in-game privacy policy when it is
// open; else closes the guide; else leaves focus mode, or closes the session chooser, on
// the play screen; else hides the settings view or the bracelet view when it is shown, else
// closes the topmost dialog (the skin panel, then the consent panel), else on the play
// screen with nothing over its settings button it opens the settings; otherwise it is not
// used. F11 switches the window between full screen and its windowed bounds.
//
// Main thread only. Reset() forgets the instance, the presenter and the wiring (tests).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdOverlayPresenter.h"
#include "engine/Behaviour.h"
#include "engine/Input.h"
#include "game/data/DataMgr.h"
#include "game/services/StoreSheetPresenter.h"

namespace engine {
class Engine;
}

namespace game {

class StoreSheetPresenter;

class App : public engine::Behaviour {
public:
    static constexpr float kFirstSaveSeconds = 60;
    static constexpr float kAutoSaveSeconds = 60;

    // The instance whose start hook ran; null before.
    [[nodiscard]] static App* Ins() { return _s.ins; }

    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // Registers the panel classes of the screens with UIConfig (idempotent).
    static void RegisterPanels();
    // Makes the services manager use the store channel with the engine-drawn sheets and
    // the data store ask it for cloud archives, and the load-completed notification reach
    // the login panel. Call before the first SdkManager::Ins() (StartGame does). The
    // advertising channel (when "ads.enabled") shows its adverts with the engine-drawn
    // overlay in the interface language and draws its fills from `adSeed`.
    static void InstallServices(uint32_t adSeed = 1);
    // Writes the save when an account has logged in and its load has completed.
    static void SaveIfLoaded();
    // The periodic save: written only when something changed since the last write or load.
    static void SaveIfChanged();
    // What the player is told about `notice` (see above).
    static void OnSaveNotice(const DataMgr::SaveNotice& notice);
    static constexpr float kSaveTipSeconds = 5;
    // The Escape rule above; true when it closed something.
    static bool OnEscape();
    // Routes Escape key presses to OnEscape and F11 to full screen (once).
    static void InstallEscapeKey();

    [[nodiscard]] static StoreSheetPresenter* Presenter() { return _s.presenter.get(); }
    [[nodiscard]] static ads::AdOverlayPresenter* AdPresenter() { return _s.adPresenter.get(); }

    static void Reset();

private:
    struct State {
        App* ins = nullptr;
        std::unique_ptr<StoreSheetPresenter> presenter;
        std::unique_ptr<ads::AdOverlayPresenter> adPresenter;
        int escapeListener = 0;
        bool lastWriteFailed = false;
    };
    static State _s;
};

inline App::State App::_s;

// The composition of the game on a running engine (what `StartGame` does): the frame
// stages (task scheduler, tweens, the UI runtime with the input script's path resolver,
// the Observable behaviour with its input feed; game/core/FrameStages.h), audio, the
// language (then `lang`: "zh", "en" or empty), and the App behaviour (or, with `gallery`,
// the widget gallery instead of the game).
struct StartOptions {
    std::string lang;
    bool gallery = false;
    std::optional<uint32_t> seed;  // the game's randomness; none: fresh from the OS
};
void InstallGame(engine::Engine& engine, const StartOptions& options);
// Tears the game down in the reset registry's order (pending tasks, services, App,
// systems and panels, pools and sound, data, tweens and the scene, settings and clock).
// Call it once the frame loop has ended, with the engine alive.
void ShutdownGame();

}  // namespace game
