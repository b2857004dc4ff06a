/*
 * Drives a pooled label with two tweens, a fade on the text and a rise on the item's node, beside
 * a plain delay that tells the caller when to take the item back. Disabling and destroying both
 * stop the motion before the base class runs.
 */
#include "game/screens/HudText.h"

#include "engine/ui/Graphic.h"
#include "game/ui/UITextComp.h"
#include "tween/TweenManager.h"

namespace game {

namespace {
// Paired with the node as the rise tween's key.
constexpr int kPropRise = 0x4801;
}

void HudText::InitProperties() { _uIText = AddTextComp("Hp"); }

void HudText::Disable() {
    StopMotion();
    UIBaseComp::Disable();
}

void HudText::Destroy() {
    StopMotion();
    UIBaseComp::Destroy();
}

void HudText::StopMotion() {
    // Jump to the end values: the task may end a frame before the tweens' last step, and a
    // parked label must not keep a trace of alpha.
    if (auto* n = node()) tween::TweenManager::KillAll(n, true);
    // The fade is stopped through the text's widget, a different target from the node.
    if (_uIText)
        if (auto* label = _uIText->widget()) tween::TweenManager::KillAll(label, true);
}

void HudText::SetColor(engine::Color color) {
    if (!_uIText) return;
    // Keeps the running fade's alpha, so recolouring never makes a half-faded label opaque.
    color.a = _uIText->color().a;
    _uIText->SetColor(color);
}

tasks::Task<> HudText::PlayTween(std::string conent, const engine::Transform* unitTransform) {
    engine::GameObject* n = node();
    // An absolute height: a unit at y 40 gives 230, a null transform 190.
    const float targetY = (unitTransform ? unitTransform->LocalPosition().y : 0) + kRise;
    if (n) {
        if (_uIText) {
            _uIText->SetText(conent);
            engine::Color c = _uIText->color();
            c.a = 1;
            _uIText->SetColor(c);
            _uIText->DoFade(0, kFadeSeconds);
        }
        n->transform().SetLocalPosition({0, 0, 0});
        engine::ObjectRef ref(n);
        tween::TweenManager::To(
            [ref]() -> float {
                auto* o = ref.Get();
                return o ? o->transform().LocalPosition().y : 0.f;
            },
            [ref](float y) {
                if (auto* o = ref.Get()) {
                    // Re-reads the position each step so only y changes.
                    engine::Vec3 p = o->transform().LocalPosition();
                    p.y = y;
                    o->transform().SetLocalPosition(p);
                }
            },
            targetY, kMoveSeconds, {n, kPropRise})
            .SetEase(tween::Ease::InOutQuad);
    }
    co_await tasks::DelaySeconds(kFadeSeconds);
}

}  // namespace game
