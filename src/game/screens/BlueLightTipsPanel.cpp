/*
 * Each refresh replaces the text, drops the previous tip's timers and schedules a fade-out
 * followed by Close. Disable clears the timers, the tween and the visible flag, so the next
 * opening fades in again.
 */
#include "game/screens/BlueLightTipsPanel.h"

#include "engine/Log.h"
#include "engine/scene/Canvas.h"
#include "game/core/Observable.h"
#include "game/ui/UITextComp.h"
#include "tween/TweenManager.h"

namespace game {

void BlueLightTipsPanel::InitProperties() { _textContent = AddTextComp("Image/Text"); }

void BlueLightTipsPanel::OnRefresh() {
    // What the player was told, for scripted runs that have no eyes on the screen.
    engine::Log::Info("tip: " + arg.content);
    if (_textContent) _textContent->SetText(arg.content);
    CancelTimers();
    const float duration = arg.duration > 0 ? arg.duration : kDefaultDuration;
    if (!_visible) {
        _visible = true;
        Fade(1);
    }
    // The fade-out starts early enough to end at the close: for 2 s, at 1.8 s. Tips of 0.4 s or
    // less have no room for both fades and just close.
    if (duration > 2 * kFadeSeconds)
        _fadeTimerId = Observable::Delay(duration - kFadeSeconds, Action<>([this] { Fade(0); }));
    _timerId = Observable::Delay(duration, Action<>([this] { Close(); }));
}

void BlueLightTipsPanel::Disable() {
    UIBasePanel<BlueLightTipsInfo>::Disable();
    CancelTimers();
    _visible = false;
    tween::TweenManager::KillAll(this);
}

void BlueLightTipsPanel::CancelTimers() {
    if (_timerId) Observable::RemoveTimer(_timerId);
    if (_fadeTimerId) Observable::RemoveTimer(_fadeTimerId);
    _timerId = 0;
    _fadeTimerId = 0;
}

void BlueLightTipsPanel::Fade(float to) {
    engine::GameObject* n = node();
    auto* group = n ? n->GetComponent<engine::CanvasGroup>() : nullptr;
    if (!group) return;
    engine::Ref<engine::CanvasGroup> ref(group);
    // A fade-in starts from 0; a fade-out starts from the present alpha, so it does not jump when
    // the fade-in is unfinished.
    const float from = to > 0.5f ? 0.f : group->alpha;
    group->alpha = from;
    tween::TweenManager::To(
        from, to, kFadeSeconds,
        [ref](float a) {
            if (auto* g = ref.Get()) g->alpha = a;
        },
        tween::TweenKey{this, 1});
}

}  // namespace game
