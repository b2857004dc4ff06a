/*
 * Turns queued-up input events into calls on scene objects, with all progress kept in the shared
 * state `_s` from one event to the next. Dispatch picks a pointer step or the keyboard path; the
 * pointer steps find a target with RaycastTop, refresh the hover chain, then climb to the nearest
 * object with the right handler. A press stores its receivers, moves may turn it into a drag, and
 * the release reads them back and clears them. Handlers run in the middle of these steps, so held
 * objects are fetched again from their references between calls.
 */
#include "engine/events/EventSystem.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRuntime.h"

namespace engine {

// Walks the draw order backwards, so the result is sorted topmost first. An object appears once
// for each of its graphics that is hit; duplicates are not removed.
std::vector<GameObject*> EventSystem::RaycastAll(Vec2 screen) {
    std::vector<GameObject*> out;
    const auto& items = UiRuntime::HitTestOrder();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto& item = *it;
        Graphic* g = item.graphic;
        if (!g->raycastTarget || !item.blocksRaycasts || !g->gameObject() || g->gameObject()->IsDestroyed()) continue;
        if (item.clipped && !item.clip.Contains(screen)) continue;
        if (!g->HitTest(screen) || !g->IsActiveAndEnabled()) continue;
        out.push_back(g->gameObject());
    }
    return out;
}

// Applies the same filters as RaycastAll but stops at the first hit. A change to the filters
// belongs in both, or the two will disagree about what is on top.
GameObject* EventSystem::RaycastTop(Vec2 screen) {
    const auto& items = UiRuntime::HitTestOrder();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto& item = *it;
        Graphic* g = item.graphic;
        if (!g->raycastTarget || !item.blocksRaycasts || !g->gameObject() || g->gameObject()->IsDestroyed()) continue;
        if (item.clipped && !item.clip.Contains(screen)) continue;
        if (g->HitTest(screen) && g->IsActiveAndEnabled()) return g->gameObject();
    }
    return nullptr;
}

void EventSystem::Dispatch(const InputEvent& event) {
    switch (event.type) {
        case InputEventType::PointerDown: PointerDown(event.position); break;
        case InputEventType::PointerMove: PointerMove(event.position); break;
        case InputEventType::PointerUp: PointerUp(event.position); break;
        case InputEventType::KeyDown:
        case InputEventType::KeyUp: {
            bool down = event.type == InputEventType::KeyDown;
            // Only presses are offered to the field. One it declines goes on to the listeners, and
            // so does its release.
            if (InputField* f = Focused(); f && down && f->OnKey(event.key)) {
                // A held key repeats its key-down but is released once.
                if (std::find(_s.fieldKeys.begin(), _s.fieldKeys.end(), event.key) == _s.fieldKeys.end())
                    _s.fieldKeys.push_back(event.key);
                return;
            }
            // The release of a key the field consumed belongs to the field too, even though
            // the field may have lost the focus by then (Return, Escape).
            if (!down) {
                auto it = std::find(_s.fieldKeys.begin(), _s.fieldKeys.end(), event.key);
                if (it != _s.fieldKeys.end()) {
                    _s.fieldKeys.erase(it);
                    return;
                }
            }
            // Iterates over a copy because a listener may add or remove listeners while it runs.
            // Such a change takes effect from the next key event.
            auto listeners = _s.keyListeners;
            for (auto& [id, fn] : listeners)
                if (fn && fn(event.key, down)) return;
            break;
        }
        case InputEventType::TextInput:
            if (InputField* f = Focused()) f->OnTextInput(event.text);
            break;
        case InputEventType::FocusLost:
        case InputEventType::Pause:
            // A press can never finish while the app is away: end it without a click.
            if (_s.pressed) {
                // Cleared first, so PointerUp still delivers Up, and Drop and EndDrag if a drag is
                // running, but skips the click.
                _s.pointer.eligibleForClick = false;
                PointerUp(_s.pointer.position);
            }
            break;
        default: break;
    }
}

// Compares the old and new ancestor chains and notifies only the difference. Moving from button A
// to button B in the same panel sends Exit to A and Enter to B, and nothing to the panel. Exits
// run from the innermost object outwards, enters from the outermost inwards.
void EventSystem::UpdateHover(GameObject* target) {
    std::vector<GameObject*> chain;
    for (GameObject* o = target; o; o = o->Parent()) chain.push_back(o);
    auto inChain = [&](GameObject* o) { return std::find(chain.begin(), chain.end(), o) != chain.end(); };
    auto old = _s.hoverChain;
    _s.pointer.pointerEnter = target;
    _s.pointer.pointerCurrentRaycast = target;
    for (auto& ref : old) {
        GameObject* o = ref.Get();
        if (o && !inChain(o))
            Execute<IPointerExitHandler>(o, [](IPointerExitHandler& h) { h.OnPointerExit(_s.pointer); });
    }
    // Resolved again after the exit handlers, which may have destroyed some of these objects. The
    // pointers are only compared, not dereferenced.
    std::vector<GameObject*> oldObjs;
    for (auto& ref : old)
        if (GameObject* o = ref.Get()) oldObjs.push_back(o);
    _s.hoverChain.clear();
    for (GameObject* o : chain) _s.hoverChain.emplace_back(o);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        GameObject* o = *it;
        if (std::find(oldObjs.begin(), oldObjs.end(), o) != oldObjs.end()) continue;
        ObjectRef ref(o);
        Execute<IPointerEnterHandler>(o, [](IPointerEnterHandler& h) { h.OnPointerEnter(_s.pointer); });
    }
    _s.hover = target;
}

void EventSystem::PointerDown(Vec2 position) {
    if (_s.pressed) PointerUp(_s.pointer.position);  // a lost release: close the old press first
    _s.pointer.delta = position - _s.pointer.position;
    _s.pointer.position = position;
    _s.pointer.pressPosition = position;
    _s.pointer.dragging = false;
    _s.pointer.used = false;
    _s.pressed = true;
    GameObject* target = RaycastTop(position);
    UpdateHover(target);
    // Enter and exit handlers have just run, so the target is read back through its reference.
    target = _s.hover.Get();
    // A click elsewhere ends the edit of the focused field.
    if (InputField* f = Focused(); f && (!target || !target->IsChildOf(f->gameObject()))) SetFocus(nullptr);
    GameObject* press = GetEventHandler<IPointerDownHandler>(target);
    GameObject* click = GetEventHandler<IPointerClickHandler>(target);
    // PointerUp clicks only the object held as the press, so an object with just a click handler
    // must be stored here to be clickable.
    if (!press) press = click;
    _s.press = press;
    _s.clickTarget = click;
    _s.drag = GetEventHandler<IDragHandler>(target);
    _s.pointer.pointerPress = press;
    _s.pointer.pointerDrag = _s.drag.Get();
    // Set before the down handler runs, so a handler that clears it cancels the click.
    _s.pointer.eligibleForClick = true;
    if (press) Execute<IPointerDownHandler>(press, [](IPointerDownHandler& h) { h.OnPointerDown(_s.pointer); });
    // A handler may have destroyed what we hold.
    _s.pointer.pointerPress = _s.press.Get();
    _s.pointer.pointerDrag = _s.drag.Get();
}

void EventSystem::PointerMove(Vec2 position) {
    _s.pointer.delta = position - _s.pointer.position;
    _s.pointer.position = position;
    GameObject* target = RaycastTop(position);
    // A destroyed hover object reads as null, the same as empty space. The second test still runs
    // UpdateHover then, so surviving ancestors get their Exit.
    if (target != _s.hover.Get() || !_s.hover.IsAlive()) UpdateHover(target);
    if (!_s.pressed) return;
    GameObject* drag = _s.drag.Get();
    _s.pointer.pointerDrag = drag;
    if (!drag) return;
    // Straight-line distance: with the default of 10, a press at (100, 100) is not yet a drag at
    // (106, 107), about 9.2 away, but is one at (106, 108), exactly 10.
    if (!_s.pointer.dragging && (position - _s.pointer.pressPosition).Length() >= DragThreshold) {
        Execute<IBeginDragHandler>(drag, [](IBeginDragHandler& h) { h.OnBeginDrag(_s.pointer); });
        _s.pointer.dragging = true;
        GameObject* press = _s.press.Get();
        // When one object takes both press and drag, it keeps the press: its Up waits for the
        // release, and a click can still follow the drag.
        if (press && press != _s.drag.Get()) {
            // The press turned into a drag of another object (a button in a scroll view).
            Execute<IPointerUpHandler>(press, [](IPointerUpHandler& h) { h.OnPointerUp(_s.pointer); });
            _s.pointer.eligibleForClick = false;
            _s.press = nullptr;
            _s.pointer.pointerPress = nullptr;
        }
    }
    // The move that begins a drag also delivers the first Drag, unless OnBeginDrag destroyed the
    // receiver.
    if (_s.pointer.dragging)
        if (GameObject* d = _s.drag.Get()) Execute<IDragHandler>(d, [](IDragHandler& h) { h.OnDrag(_s.pointer); });
}

void EventSystem::PointerUp(Vec2 position) {
    // A release without a press only updates position and hover.
    if (!_s.pressed) {
        PointerMove(position);
        return;
    }
    _s.pointer.delta = position - _s.pointer.position;
    _s.pointer.position = position;
    // Cleared ahead of the handlers, so IsPointerDown already returns false inside them.
    _s.pressed = false;
    GameObject* target = RaycastTop(position);
    GameObject* press = _s.press.Get();
    _s.pointer.pointerPress = press;
    if (press) Execute<IPointerUpHandler>(press, [](IPointerUpHandler& h) { h.OnPointerUp(_s.pointer); });
    press = _s.press.Get();
    // Cast again because the Up handler may have moved or hidden what was under the pointer.
    GameObject* clickUnder = GetEventHandler<IPointerClickHandler>(RaycastTop(position));
    if (press && _s.pointer.eligibleForClick && clickUnder == press) {
        double now = Time::UnscaledNow();
        // Each click is timed against the one before it, not the first: clicks on one object at
        // 5.00, 5.25 and 5.50 s count 1, 2, 3, and another at 5.90 starts again at 1.
        if (_s.lastClickObject.Get() == press && now - _s.pointer.clickTime < DoubleClickTime) ++_s.pointer.clickCount;
        else _s.pointer.clickCount = 1;
        _s.pointer.clickTime = now;
        _s.lastClickObject = press;
        Execute<IPointerClickHandler>(press, [](IPointerClickHandler& h) { h.OnPointerClick(_s.pointer); });
    }
    if (_s.pointer.dragging) {
        target = RaycastTop(position);
        if (GameObject* drop = GetEventHandler<IDropHandler>(target))
            Execute<IDropHandler>(drop, [](IDropHandler& h) { h.OnDrop(_s.pointer); });
        if (GameObject* d = _s.drag.Get())
            Execute<IEndDragHandler>(d, [](IEndDragHandler& h) { h.OnEndDrag(_s.pointer); });
    }
    // Cleared only after the last handler, so Click, Drop and EndDrag still see the press and drag
    // objects. The click time and count stay for the next release.
    _s.pointer.dragging = false;
    _s.pointer.eligibleForClick = false;
    _s.press = nullptr;
    _s.drag = nullptr;
    _s.pointer.pointerPress = nullptr;
    _s.pointer.pointerDrag = nullptr;
    // The handlers may have changed the scene, so hover is corrected now instead of at the next
    // move.
    GameObject* now = RaycastTop(position);
    if (now != _s.hover.Get()) UpdateHover(now);
}

InputField* EventSystem::Focused() { return _s.focus.Get(); }

void EventSystem::SetFocus(InputField* field) {
    InputField* old = _s.focus.Get();
    if (old == field) return;
    // Stored before the old field is deactivated, so Focused() already gives the new value during
    // that call.
    _s.focus = field;
    if (old) old->DeactivateInputField();
    if (textInputSwitch) {
        // Switches only between no field and some field; going straight from one field to another
        // leaves text input on.
        if (field && !old) textInputSwitch(true);
        else if (!field && old) textInputSwitch(false);
    }
}

// List position decides who hears a key first, not the id. Adding A, B with `first`, C, then D
// with `first` gives D, B, A, C.
int EventSystem::AddKeyListener(std::function<bool(KeyCode, bool)> listener, bool first) {
    int id = _s.nextKeyId++;
    if (first) _s.keyListeners.emplace(_s.keyListeners.begin(), id, std::move(listener));
    else _s.keyListeners.emplace_back(id, std::move(listener));
    return id;
}

void EventSystem::RemoveKeyListener(int id) {
    _s.keyListeners.erase(
        std::remove_if(_s.keyListeners.begin(), _s.keyListeners.end(), [&](const auto& p) { return p.first == id; }),
        _s.keyListeners.end());
}

// Calls no handlers, so nothing receives Up, Exit or EndDrag. Ids start from 1 again, so one kept
// from before may match a newer listener.
void EventSystem::Reset() { _s = State{}; }

}  // namespace engine
