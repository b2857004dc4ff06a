// Kept apart from UiRuntime.cpp so unit tests that never call Install do not need the
// Engine's implementation at link time.
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Time.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiRuntime.h"

namespace engine {

void UiRuntime::Install(Engine& engine) {
    IBackend* backend = &engine.Backend();
    SetMeasurer([backend](const std::string& font, float size, const std::string& text, float wrap) {
        return backend->MeasureText(font, size, text, wrap);
    });
    EventSystem::textInputSwitch = [backend](bool on) {
        if (on) backend->StartTextInput();
        else backend->StopTextInput();
    };
    // Scripted `press <path>` taps the object the player would see under that path.
    InputScript::SetPathResolver([](const std::string& suffix) { return ResolvePath(suffix); });
    engine.AddInputHook([](const InputEvent& e) { Dispatch(e); });
    engine.AddHook(FrameStage::Update, [] { Update(Time::UnscaledDeltaTime()); });
    // Tickers run only while something moves (a coasting scroll view, a focused field's
    // caret): the window keeps its full frame rate exactly then.
    engine.AddBusyCheck([] { return HasTickers(); });
    engine.AddRenderHook([backend](DrawList& list) {
        Scene::FlushDestroyed();
        Layout(backend->ScreenSize());
        BuildDrawList(list);
    });
}

}  // namespace engine
