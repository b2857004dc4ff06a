/*
 * Connects the engine button's click event to onClick through a time filter. InitProperties
 * subscribes OnClick, and Unsubscribe undoes that before a rebind, on return to the pool and on
 * destruction, since the listener captures this.
 */
#include "game/ui/UIButtonComp.h"

#include "engine/Time.h"
#include "engine/ui/Graphic.h"
#include "game/ui/UIHelper.h"

namespace game {

UIButtonComp::~UIButtonComp() { Unsubscribe(); }

void UIButtonComp::InitProperties() {
    Unsubscribe();
    UIWidgetComp::InitProperties();
    if (auto* button = widget()) {
        _listenerId = button->onClick.AddListener([this] { OnClick(); });
        // Remembered apart from the widget so that the listener id is later removed from the very
        // button that issued it.
        _subscribed = button;
    }
}

void UIButtonComp::OnRetrieve() {
    Unsubscribe();
    onClick = nullptr;
    UIWidgetComp::OnRetrieve();
}

void UIButtonComp::Unsubscribe() {
    if (auto* button = _subscribed.Get()) button->onClick.RemoveListener(_listenerId);
    _subscribed = nullptr;
    _listenerId = 0;
}

// An ignored click does not restart the wait: after one accepted at 10.0, a click at 10.4 is
// dropped and one at 10.5 passes.
void UIButtonComp::OnClick() {
    const float now = static_cast<float>(engine::Time::Now());
    if (now - lastClickTime < ClickInterval) return;
    lastClickTime = now;
    if (onClick) onClick();
}

bool UIButtonComp::enable() const {
    auto* button = widget();
    return button && button->Enabled();
}

void UIButtonComp::SetEnable(bool value) {
    if (auto* button = widget()) button->SetEnabled(value);
}

void UIButtonComp::SetInteractable(bool value) {
    SetEnable(value);
    SetColor(value ? engine::Color::White() : UIHelper::Grey);
}

void UIButtonComp::SetColor(engine::Color color) {
    auto* button = widget();
    if (!button) return;
    engine::Graphic* target = button->targetGraphic;
    if (!target && button->gameObject()) target = button->gameObject()->GetComponent<engine::Image>();
    if (target) target->color = color;
}

void UIButtonComp::SetInteractableClick(bool value) {
    isChangeColor = value;
    UIHelper::SetGray(node(), !value);
}

}  // namespace game
