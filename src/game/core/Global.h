// Global: the static registry of systems.
//
// `Systems` holds at most one system per type, keyed by the exact type it was added
// under. Global owns the systems. AddSystem<T> for a type already present replaces the
// stored system without calling anything on the old one; the old one is kept alive
// (retired) until Reset, so pointers handed out earlier never dangle.
//
// `Quit()` asks the engine to end the application (engine::Platform::Quit); it lives
// in Global.cpp alone so that code which never quits links without the platform layer.
// Main thread only.
//
// [SECTION] The class-wide managers
// Everything the game keeps for the whole run, how it is reached, and whether it can be
// absent. Each keeps its state in one struct that its Reset assigns afresh; the reset
// registry (game/core/ResetRegistry.h) lists every one of them in its library's table.
//
//   reached as                        what                                    absent?
//   engine::Engine::Current()         the frame loop and the backend          null before construction
//                                                                             and after destruction
//   engine::Time, Settings, Platform  clock, build settings, data folder and  never (static)
//                                     preferences
//   engine::Resources                 the assets root                         never; start-up sets it
//                                                                             and no reset touches it
//   engine::Scene, EventSystem,       scene roots, pointer/keys/focus, the    never (static); reset
//   UiRuntime                         UI frame (layout, draw list, tickers)   together by
//                                                                             UiRuntime::ResetAll
//   engine::TemplateCache,            parsed templates, sprites, fonts,       never (caches); the
//   SpriteCache, FontLibrary,         runtime textures, skeletons             component table outlives
//   RuntimeTextures, SkeletonCache                                            resets
//   tasks::Scheduler,                 pending tasks, running tweens           never (static); stepped
//   tween::TweenManager                                                       only once installed
//   Global::Systems / GetSystem<T>    the systems                             GetSystem<T> null until
//                                                                             AddSystem<T>
//   Global::UI, UISystem::Ins()       the panel manager                       null before StartUp
//   Observable (static events,        frame events, timers, input state       never; they advance only
//   timers)                                                                   while its behaviour runs
//                                                                             (InstallFrameStages)
//   EventDispatcher, ObjectPool       the event bus, pooled objects           never (static)
//   UIItemPool, NodePool, UIConfig,   item/node pools, the panel table, the   never (static)
//   UIRoot (static), AssetsManager    root canvas and size, atlases, fonts
//   KeyboardNavigation                Tab focus ring, default buttons         never; inert until its
//                                                                             key listener is installed
//   DataMgr, ConfigManager,           the data store, config tables, the      never (static); empty
//   JsonSaver, Common,                saver, the game's randomness, the       until loaded
//   PracticeInterface                 session's practice counts
//   UISkinPanel::onStartDrag, …       the skin panel's drag actions           empty while no skin panel
//                                                                             is enabled
//   SoundManager, AudioHelper         sound players and switches              never; before Create
//                                                                             nothing plays
//   LanguageManager                   phrase tables and the language          never; empty until Create
//   SdkManager::Ins()                 the store and advert channels           never null (made on first
//                                                                             use); its channels may be
//                                                                             (channel(), IsHasAdsChannel)
//   RuntimePermissions                the permission request                  never; reset with SdkManager
//   App::Ins()                        the game's App behaviour                null until InstallGame adds
//                                                                             it (none in a gallery run)
#pragma once

#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/core/BaseSystem.h"

namespace game {

class UISystem;

class Global {
    struct State {
        UISystem* ui = nullptr;
        std::unordered_map<std::type_index, std::unique_ptr<BaseSystem>> systems;
        std::vector<std::unique_ptr<BaseSystem>> retired;
    };
    static State _s;

public:
    // The panel manager, set by StartUp; null before.
    static inline UISystem*& UI = _s.ui;

    // Start-up of the screens (defined with the application, src/game/app): StartUp adds
    // the UI system, waits one frame, then EnterInitScene opens the background panel and
    // then the login panel.
    static void StartUp();
    static void EnterInitScene();
    // The player chose to let someone else sign in (the play-limit notice): the account's
    // save is written, it is signed out and the login panel comes back (src/game/app).
    static void SwitchAccount();

    static inline std::unordered_map<std::type_index, std::unique_ptr<BaseSystem>>& Systems = _s.systems;

    // Creates a T, calls its RegisterEvents() when `isRegisterEvent`, stores it under T.
    template <typename T>
    static T* AddSystem(bool isRegisterEvent = true) {
        static_assert(std::is_base_of_v<BaseSystem, T>, "systems derive from BaseSystem");
        auto system = std::make_unique<T>();
        T* raw = system.get();
        if (isRegisterEvent) raw->RegisterEvents();
        auto& slot = Systems[typeid(T)];
        if (slot) _s.retired.push_back(std::move(slot));
        slot = std::move(system);
        return raw;
    }

    // The system stored under exactly T; nullptr when there is none.
    template <typename T>
    [[nodiscard]] static T* GetSystem() {
        auto it = Systems.find(typeid(T));
        return it == Systems.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    static void Quit();

    // Destroys every system, retired ones too (tests). Their destructors see an empty
    // registry.
    static void Reset() {
        State old = std::exchange(_s, State{});
        old.systems.clear();
        old.retired.clear();
    }
};

inline Global::State Global::_s;

}  // namespace game
