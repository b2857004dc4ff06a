/*
 * Turns raw pointer events on a scene object into callbacks for clicks, presses, drags, hovering
 * and long presses. The Get functions fetch the listener through UIHelper::CheckComp and overwrite
 * its callbacks, so a later call for the same listener replaces the earlier handlers. The
 * listeners keep a little state between events, such as the time of the press, the axis of the
 * drag or a pending timer, and the event that ends the gesture reads or clears it. The long press
 * also needs a per-frame update, which it holds only while enabled.
 */
#include "game/ui/UIEventListeners.h"

#include <cmath>

#include "engine/Time.h"
#include "game/core/Observable.h"
#include "game/ui/UIHelper.h"

namespace game {

namespace {
float Now() { return static_cast<float>(engine::Time::Now()); }
void Call(const PointerCallback& fn, engine::PointerEventData& e) {
    if (fn) fn(e);
}
// Copies of listeners (template clones) start without callbacks or timers.
template <typename T>
std::shared_ptr<engine::Component> FreshCopy() {
    return std::make_shared<T>();
}
}  // namespace

// ---- UIClickListener ----

UIClickListener* UIClickListener::Get(engine::GameObject* node, PointerCallback onClick) {
    auto* l = UIHelper::CheckComp<UIClickListener>(node);
    if (l) l->onClick = std::move(onClick);
    return l;
}

void UIClickListener::OnClick(engine::PointerEventData& eventData) { Call(onClick, eventData); }

void UIClickListener::OnPointerDown(engine::PointerEventData& e) { pointerDownTime = Now(); }

// Only a short press counts as a click. The time runs from the last OnPointerDown, and a press of
// exactly MaxPressSeconds is still accepted.
void UIClickListener::OnPointerClick(engine::PointerEventData& e) {
    if (Now() - pointerDownTime > MaxPressSeconds) return;
    OnClick(e);
}

std::shared_ptr<engine::Component> UIClickListener::Clone() const { return FreshCopy<UIClickListener>(); }

// ---- UIUpDownListener ----

UIUpDownListener* UIUpDownListener::Get(engine::GameObject* node, std::function<void()> onUp,
                                        std::function<void()> onDown) {
    // The release callback comes before the press callback in the parameter list. Both have the
    // same type, so swapped arguments compile without complaint.
    auto* l = UIHelper::CheckComp<UIUpDownListener>(node);
    if (l) {
        l->onUp = std::move(onUp);
        l->onDown = std::move(onDown);
    }
    return l;
}

void UIUpDownListener::OnPointerDown(engine::PointerEventData& e) {
    if (onDown) onDown();
}

void UIUpDownListener::OnPointerUp(engine::PointerEventData& e) {
    if (onUp) onUp();
}

std::shared_ptr<engine::Component> UIUpDownListener::Clone() const { return FreshCopy<UIUpDownListener>(); }

// ---- UIDragListener ----

void UIDragListener::Get(engine::GameObject* node, PointerCallback onStartDrag, PointerCallback onDrag,
                         PointerCallback onEndDrag, PointerCallback onDrop) {
    auto* l = UIHelper::CheckComp<UIDragListener>(node);
    if (!l) return;
    // The four callbacks are replaced together; one passed empty switches that event off.
    l->onStartDrag = std::move(onStartDrag);
    l->onDrag = std::move(onDrag);
    l->onEndDrag = std::move(onEndDrag);
    l->onDrop = std::move(onDrop);
}

void UIDragListener::OnBeginDrag(engine::PointerEventData& e) { Call(onStartDrag, e); }
void UIDragListener::OnDrag(engine::PointerEventData& e) { Call(onDrag, e); }
void UIDragListener::OnEndDrag(engine::PointerEventData& e) { Call(onEndDrag, e); }
void UIDragListener::OnDrop(engine::PointerEventData& e) { Call(onDrop, e); }
std::shared_ptr<engine::Component> UIDragListener::Clone() const { return FreshCopy<UIDragListener>(); }

// ---- UIDragOrScrollListener ----

void UIDragOrScrollListener::OnBeginDrag(engine::PointerEventData& e) {
    // 0 means the axis is still undecided, 1 a horizontal drag and 2 a vertical one.
    _dragType = 0;
    isDraging = true;
    _startDragPos = e.position;
}

// Locks the drag to one axis until it ends. The event that first moves more than AxisThreshold
// from the start sends only the start callback; later ones send onDragX or onDragY. X is tested
// first, so a single jump past the threshold on both axes counts as horizontal even when the
// vertical distance is larger.
void UIDragOrScrollListener::OnDrag(engine::PointerEventData& e) {
    switch (_dragType) {
        case 0:
            if (std::fabs(_startDragPos.x - e.position.x) > AxisThreshold) {
                _dragType = 1;
                Call(onStartDragX, e);
            } else if (std::fabs(_startDragPos.y - e.position.y) > AxisThreshold) {
                _dragType = 2;
                Call(onStartDragY, e);
            }
            break;
        case 1: Call(onDragX, e); break;
        case 2: Call(onDragY, e); break;
        default: break;
    }
}

// A drag that never passed the threshold had no start callback, so it ends without an end callback
// too.
void UIDragOrScrollListener::OnEndDrag(engine::PointerEventData& e) {
    if (_dragType == 1) Call(onEndDragX, e);
    else if (_dragType == 2) Call(onEndDragY, e);
    isDraging = false;
    _dragType = 0;
}

void UIDragOrScrollListener::OnPointerClick(engine::PointerEventData& e) {
    // Drops a click that arrives during a drag. This works only for clicks delivered before
    // OnEndDrag, which clears the flag.
    if (isDraging) return;
    Call(onClick, e);
}

std::shared_ptr<engine::Component> UIDragOrScrollListener::Clone() const { return FreshCopy<UIDragOrScrollListener>(); }

// ---- UIEnterExitListener ----

UIEnterExitListener* UIEnterExitListener::Get(engine::GameObject* node, PointerCallback onEnter, PointerCallback onExit,
                                              float delay) {
    auto* l = UIHelper::CheckComp<UIEnterExitListener>(node);
    if (l) {
        l->onEnter = std::move(onEnter);
        l->onExit = std::move(onExit);
        l->_delay = delay;
    }
    return l;
}

void UIEnterExitListener::OnPointerEnter(engine::PointerEventData& e) {
    // The event is copied because a delayed onEnter runs after this call has returned, when the
    // reference may no longer be valid.
    _data = e;
    if (_delay > 0) {
        RemoveTimer();  // a second enter restarts the wait instead of firing twice
        _showTimerId = Observable::Delay(_delay, Action<>(this, &UIEnterExitListener::OnEnterEvent));
    } else {
        OnEnterEvent();
    }
}

// Leaving before the delay has passed cancels the pending onEnter, yet onExit is still called, so
// it can arrive without a matching enter.
void UIEnterExitListener::OnPointerExit(engine::PointerEventData& e) {
    Call(onExit, e);
    RemoveTimer();
}

void UIEnterExitListener::OnEnterEvent() {
    Call(onEnter, _data);
    RemoveTimer();
}

void UIEnterExitListener::RemoveTimer() {
    // An id of 0 means that no timer is pending, which makes repeated calls harmless.
    if (_showTimerId > 0) {
        Observable::RemoveTimer(_showTimerId);
        _showTimerId = 0;
    }
}

std::shared_ptr<engine::Component> UIEnterExitListener::Clone() const { return FreshCopy<UIEnterExitListener>(); }

// ---- UILongPressListener ----

UILongPressListener* UILongPressListener::Get(engine::GameObject* node, std::function<void(bool)> onLongPress,
                                              float time, int mode) {
    auto* l = UIHelper::CheckComp<UILongPressListener>(node);
    if (l) {
        l->time = time;
        l->onLongPress = std::move(onLongPress);
        l->mode = mode;
    }
    return l;
}

void UILongPressListener::OnPointerDown(engine::PointerEventData& e) {
    isCalled = false;
    _downTime = Now();
}

void UILongPressListener::OnPointerUp(engine::PointerEventData& e) {
    _downTime = 0;
    // The false call is sent only if this press became long, so a short tap reports nothing.
    if (isCalled && onLongPress) onLongPress(false);
}

// A _downTime of 0 means that nothing is pressed. With time 0.5 and a press at 10.0, the first
// update at or after 10.5 calls onLongPress(true). In mode 1 the press time is then cleared,
// giving one call per press; in other modes it stays, and the call repeats on each update until
// release.
void UILongPressListener::Update() {
    if (_downTime > 0 && Now() >= _downTime + time) {
        if (mode == 1) _downTime = 0;
        isCalled = true;
        if (onLongPress) onLongPress(true);
    }
}

void UILongPressListener::OnEnable() {
    // A second subscription would run Update twice per frame.
    if (_subscribed) return;
    Observable::OnUpdate.Add(Action<>(this, &UILongPressListener::Update));
    _subscribed = true;
    // A held pointer sends nothing more: an idle loop must still wake when the press
    // becomes long.
    _wake = engine::EngineCheck::Wake([this]() -> std::optional<double> {
        // No wake time is asked for while nothing is pressed, or in mode 1 once the long press has
        // fired.
        if (_downTime <= 0) return std::nullopt;
        return static_cast<double>(_downTime + time);
    });
}

void UILongPressListener::OnDisable() { Unsubscribe(); }
void UILongPressListener::OnDestroy() { Unsubscribe(); }

// Disabling and destroying both lead here; the flag makes the second call do nothing.
void UILongPressListener::Unsubscribe() {
    if (!_subscribed) return;
    Observable::OnUpdate.Remove(Action<>(this, &UILongPressListener::Update));
    _subscribed = false;
    // The wake function captures this, so it must not outlive the listener.
    _wake.Reset();
}

std::shared_ptr<engine::Component> UILongPressListener::Clone() const { return FreshCopy<UILongPressListener>(); }

}  // namespace game
