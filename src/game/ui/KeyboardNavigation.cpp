/*
 * Turns Tab, Return and Space into focus moves and button presses, sharing one static state: the
 * focused button, the ring object and the listener id. Key events enter at OnKey, which either
 * moves the focus or presses a button; pointer presses enter at OnInput and drop the focus. No
 * button list is cached: each Tab lays out the UI again and rebuilds the list from the current
 * draw order, so dialogs that opened or closed in between are taken into account. Focus and ring
 * are held by ObjectRef because the scene may destroy either at any time.
 */
#include "game/ui/KeyboardNavigation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRuntime.h"

namespace game {

KeyboardNavigation::State KeyboardNavigation::_s;

namespace {

// Marks a dialog's default button; carries nothing else.
class DefaultButtonMark final : public engine::Component {
public:
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override { return engine::CloneAs(*this); }
};

constexpr float kRingPadding = 10;  // UI units the ring stands off the button
// Centres at heights 500 and 495 differ by 5, so x decides their order; at 500 and 490 the higher
// one comes first.
constexpr float kRowTolerance = 8;  // pixels: centres this close in height read as one row

// Gives one null for a missing object, a destroyed one and one without a button, so callers need a
// single test.
engine::Button* ButtonOf(const engine::GameObject* o) {
    return o && !o->IsDestroyed() ? o->GetComponent<engine::Button>() : nullptr;
}

engine::Vec2 CentreOf(const engine::GameObject* o) {
    auto* rect = o->rectTransform();
    return rect ? rect->WorldRect().Center() : engine::Vec2{};
}

// Reachable buttons in reading order.
std::vector<engine::GameObject*> ReachableButtons() {
    std::vector<engine::GameObject*> out;
    for (const auto& item : engine::UiRuntime::DrawOrder()) {
        engine::GameObject* o = item.graphic ? item.graphic->gameObject() : nullptr;
        // An object can own several draw items. Were A listed twice before B, MoveFocus would find
        // the first A, step to the second and never reach B.
        if (!o || std::find(out.begin(), out.end(), o) != out.end()) continue;
        if (KeyboardNavigation::IsReachable(o)) out.push_back(o);
    }
    // Stable, so buttons with the same centre keep their draw order and Tab visits them in the
    // same sequence each time.
    std::stable_sort(out.begin(), out.end(), [](engine::GameObject* a, engine::GameObject* b) {
        const engine::Vec2 pa = CentreOf(a), pb = CentreOf(b);
        if (std::fabs(pa.y - pb.y) > kRowTolerance) return pa.y > pb.y;  // y grows upward
        return pa.x < pb.x;
    });
    return out;
}

}  // namespace

void KeyboardNavigation::Install(engine::Engine& engine) {
    // A non-zero listener id means installed; a second listener would move the focus twice for one
    // Tab.
    if (_s.keyListener != 0) return;
    _s.keyListener =
        engine::EventSystem::AddKeyListener([](engine::KeyCode key, bool down) { return OnKey(key, down); });
    engine.AddInputHook(&OnInput);
}

void KeyboardNavigation::MarkDefault(engine::GameObject* button) {
    if (button && !button->GetComponent<DefaultButtonMark>()) button->AddComponent<DefaultButtonMark>();
}

bool KeyboardNavigation::IsDefault(const engine::GameObject* button) {
    return button && button->GetComponent<DefaultButtonMark>() != nullptr;
}

// Casts a ray at the button's own centre. A hit on a child, such as its label, counts as the
// button; a hit on anything else means it is covered there.
bool KeyboardNavigation::IsReachable(const engine::GameObject* button) {
    engine::Button* b = ButtonOf(button);
    if (!b || !b->IsInteractable() || !button->rectTransform()) return false;
    engine::GameObject* top = engine::EventSystem::RaycastTop(CentreOf(button));
    return top && top->IsChildOf(button);
}

engine::GameObject* KeyboardNavigation::Focused() {
    engine::GameObject* focus = _s.focus.Get();
    return focus && !focus->IsDestroyed() ? focus : nullptr;
}

void KeyboardNavigation::ClearFocus() {
    _s.focus = engine::ObjectRef();
    if (engine::GameObject* ring = _s.ring.Get()) engine::GameObject::Destroy(ring);
    _s.ring = engine::ObjectRef();
}

// Both halves of Tab are used up, even when no button is reachable. For Return and Space the press
// alone can be used; their release is passed on.
bool KeyboardNavigation::OnKey(engine::KeyCode key, bool down) {
    using engine::KeyCode;
    if (key != KeyCode::Tab && key != KeyCode::Return && key != KeyCode::Space) return false;
    if (key == KeyCode::Tab) {
        if (down) MoveFocus();
        return true;
    }
    if (!down) return false;
    if (engine::GameObject* focus = Focused()) {
        if (IsReachable(focus)) {
            Press(focus);
            return true;
        }
        ClearFocus();  // its dialog closed or another covers it
    }
    // A Return whose focus has just been cleared goes on to the default button within the same key
    // press, while Space ends here.
    if (key != KeyCode::Return) return false;
    engine::GameObject* best = nullptr;
    for (const auto& item : engine::UiRuntime::DrawOrder()) {  // later = drawn over
        engine::GameObject* o = item.graphic ? item.graphic->gameObject() : nullptr;
        if (IsDefault(o) && IsReachable(o)) best = o;
    }
    if (!best) return false;
    Press(best);
    return true;
}

void KeyboardNavigation::OnInput(const engine::InputEvent& event) {
    if (event.type == engine::InputEventType::PointerDown && _s.focus.Get()) ClearFocus();
}

void KeyboardNavigation::MoveFocus() {
    // Tab leaves a text field for the buttons (the field would keep Return and Space).
    if (engine::EventSystem::Focused()) engine::EventSystem::SetFocus(nullptr);
    // Draw order, centres and ray hits depend on current rectangles, so layout must come before
    // ReachableButtons.
    engine::UiRuntime::Layout(engine::UiRuntime::ScreenSize());
    const std::vector<engine::GameObject*> buttons = ReachableButtons();
    if (buttons.empty()) {
        ClearFocus();
        return;
    }
    // With A, B, C reachable, focus on B moves to C and C wraps to A. No focus, or one that is no
    // longer reachable, is not found and starts at A. The test for end must come first, since it +
    // 1 is invalid there.
    auto it = std::find(buttons.begin(), buttons.end(), Focused());
    engine::GameObject* next = it == buttons.end() || it + 1 == buttons.end() ? buttons.front() : *(it + 1);
    _s.focus = engine::ObjectRef(next);
    ShowRing(next);
}

void KeyboardNavigation::ShowRing(engine::GameObject* button) {
    engine::GameObject* ring = _s.ring.Get();
    // The ring is a child of the last focused button and is destroyed with it, so it may have to
    // be made anew.
    if (!ring || ring->IsDestroyed()) {
        ring = engine::Scene::Create(kRingName, button);
        auto* image = ring->AddComponent<engine::Image>();
        image->SetSprite("UI/Common/FocusRing");
        image->type = engine::ImageType::Sliced;
        // The ring lies over the button, so it must not take pointer hits meant for what is
        // beneath.
        image->raycastTarget = false;
        _s.ring = engine::ObjectRef(ring);
    } else if (ring->Parent() != button) {
        ring->SetParent(button, false);
    }
    auto* rect = ring->rectTransform();
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchoredPosition({0, 0});
    // With anchors stretched to the button's corners, this is the size added to the button's: a
    // 200 x 80 button gets a 220 x 100 ring, 10 units out on each side.
    rect->SetSizeDelta({2 * kRingPadding, 2 * kRingPadding});
    ring->SetAsLastSibling();
}

void KeyboardNavigation::Press(engine::GameObject* button) {
    engine::Button* b = ButtonOf(button);
    if (!b) return;
    // The click handler may destroy the button, so it is looked up again through a reference
    // afterwards instead of using the raw pointer.
    engine::ObjectRef ref(button);
    b->onClick.Invoke();
    // The press may have closed the dialog: a ring left on a hidden button means nothing.
    if (!ref.Get() || !ref.Get()->ActiveInHierarchy()) ClearFocus();
}

void KeyboardNavigation::Reset() {
    if (_s.keyListener != 0) engine::EventSystem::RemoveKeyListener(_s.keyListener);
    _s = State{};
}

}  // namespace game
