#include "engine/events/EventSystem.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRuntime.h"

namespace engine {

std::vector<GameObject*> EventSystem::RaycastAll(Vec2 screen) {
    std::vector<GameObject*> out;
    const auto& items = UiRuntime::DrawOrder();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto& item = *it;
        Graphic* g = item.graphic;
        if (!g->raycastTarget || !item.blocksRaycasts || !g->gameObject() || g->gameObject()->IsDestroyed()) continue;
        if (item.clipped && !item.clip.Contains(screen)) continue;
        if (!g->HitTest(screen)) continue;
        out.push_back(g->gameObject());
    }
    return out;
}

GameObject* EventSystem::RaycastTop(Vec2 screen) {
    const auto& items = UiRuntime::DrawOrder();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto& item = *it;
        Graphic* g = item.graphic;
        if (!g->raycastTarget || !item.blocksRaycasts || !g->gameObject() || g->gameObject()->IsDestroyed()) continue;
        if (item.clipped && !item.clip.Contains(screen)) continue;
        if (g->HitTest(screen)) return g->gameObject();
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
            if (InputField* f = Focused(); f && down && f->OnKey(event.key)) {
                // A held key repeats its key-down but is released once.
                if (std::find(_fieldKeys.begin(), _fieldKeys.end(), event.key) == _fieldKeys.end())
                    _fieldKeys.push_back(event.key);
                return;
            }
            // The release of a key the field consumed belongs to the field too, even though
            // the field may have lost the focus by then (Return, Escape).
            if (!down) {
                auto it = std::find(_fieldKeys.begin(), _fieldKeys.end(), event.key);
                if (it != _fieldKeys.end()) {
                    _fieldKeys.erase(it);
                    return;
                }
            }
            auto listeners = _keyListeners;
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
            if (_pressed) {
                _pointer.eligibleForClick = false;
                PointerUp(_pointer.position);
            }
            break;
        default: break;
    }
}

void EventSystem::UpdateHover(GameObject* target) {
    std::vector<GameObject*> chain;
    for (GameObject* o = target; o; o = o->Parent()) chain.push_back(o);
    auto inChain = [&](GameObject* o) { return std::find(chain.begin(), chain.end(), o) != chain.end(); };
    auto old = _hoverChain;
    _pointer.pointerEnter = target;
    _pointer.pointerCurrentRaycast = target;
    for (auto& ref : old) {
        GameObject* o = ref.Get();
        if (o && !inChain(o)) Execute<IPointerExitHandler>(o, [](IPointerExitHandler& h) { h.OnPointerExit(_pointer); });
    }
    std::vector<GameObject*> oldObjs;
    for (auto& ref : old)
        if (GameObject* o = ref.Get()) oldObjs.push_back(o);
    _hoverChain.clear();
    for (GameObject* o : chain) _hoverChain.emplace_back(o);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        GameObject* o = *it;
        if (std::find(oldObjs.begin(), oldObjs.end(), o) != oldObjs.end()) continue;
        ObjectRef ref(o);
        Execute<IPointerEnterHandler>(o, [](IPointerEnterHandler& h) { h.OnPointerEnter(_pointer); });
    }
    _hover = target;
}

void EventSystem::PointerDown(Vec2 position) {
    if (_pressed) PointerUp(_pointer.position);  // a lost release: close the old press first
    _pointer.delta = position - _pointer.position;
    _pointer.position = position;
    _pointer.pressPosition = position;
    _pointer.dragging = false;
    _pointer.used = false;
    _pressed = true;
    GameObject* target = RaycastTop(position);
    UpdateHover(target);
    target = _hover.Get();
    // A click elsewhere ends the edit of the focused field.
    if (InputField* f = Focused(); f && (!target || !target->IsChildOf(f->gameObject()))) SetFocus(nullptr);
    GameObject* press = GetEventHandler<IPointerDownHandler>(target);
    GameObject* click = GetEventHandler<IPointerClickHandler>(target);
    if (!press) press = click;
    _press = press;
    _clickTarget = click;
    _drag = GetEventHandler<IDragHandler>(target);
    _pointer.pointerPress = press;
    _pointer.pointerDrag = _drag.Get();
    _pointer.eligibleForClick = true;
    if (press) Execute<IPointerDownHandler>(press, [](IPointerDownHandler& h) { h.OnPointerDown(_pointer); });
    // A handler may have destroyed what we hold.
    _pointer.pointerPress = _press.Get();
    _pointer.pointerDrag = _drag.Get();
}

void EventSystem::PointerMove(Vec2 position) {
    _pointer.delta = position - _pointer.position;
    _pointer.position = position;
    GameObject* target = RaycastTop(position);
    if (target != _hover.Get() || !_hover.IsAlive()) UpdateHover(target);
    if (!_pressed) return;
    GameObject* drag = _drag.Get();
    _pointer.pointerDrag = drag;
    if (!drag) return;
    if (!_pointer.dragging && (position - _pointer.pressPosition).Length() >= DragThreshold) {
        Execute<IBeginDragHandler>(drag, [](IBeginDragHandler& h) { h.OnBeginDrag(_pointer); });
        _pointer.dragging = true;
        GameObject* press = _press.Get();
        if (press && press != _drag.Get()) {
            // The press turned into a drag of another object (a button in a scroll view).
            Execute<IPointerUpHandler>(press, [](IPointerUpHandler& h) { h.OnPointerUp(_pointer); });
            _pointer.eligibleForClick = false;
            _press = nullptr;
            _pointer.pointerPress = nullptr;
        }
    }
    if (_pointer.dragging)
        if (GameObject* d = _drag.Get()) Execute<IDragHandler>(d, [](IDragHandler& h) { h.OnDrag(_pointer); });
}

void EventSystem::PointerUp(Vec2 position) {
    if (!_pressed) {
        PointerMove(position);
        return;
    }
    _pointer.delta = position - _pointer.position;
    _pointer.position = position;
    _pressed = false;
    GameObject* target = RaycastTop(position);
    GameObject* press = _press.Get();
    _pointer.pointerPress = press;
    if (press) Execute<IPointerUpHandler>(press, [](IPointerUpHandler& h) { h.OnPointerUp(_pointer); });
    press = _press.Get();
    GameObject* clickUnder = GetEventHandler<IPointerClickHandler>(RaycastTop(position));
    if (press && _pointer.eligibleForClick && clickUnder == press) {
        double now = Time::UnscaledNow();
        if (_lastClickObject.Get() == press && now - _pointer.clickTime < DoubleClickTime) ++_pointer.clickCount;
        else _pointer.clickCount = 1;
        _pointer.clickTime = now;
        _lastClickObject = press;
        Execute<IPointerClickHandler>(press, [](IPointerClickHandler& h) { h.OnPointerClick(_pointer); });
    }
    if (_pointer.dragging) {
        target = RaycastTop(position);
        if (GameObject* drop = GetEventHandler<IDropHandler>(target))
            Execute<IDropHandler>(drop, [](IDropHandler& h) { h.OnDrop(_pointer); });
        if (GameObject* d = _drag.Get()) Execute<IEndDragHandler>(d, [](IEndDragHandler& h) { h.OnEndDrag(_pointer); });
    }
    _pointer.dragging = false;
    _pointer.eligibleForClick = false;
    _press = nullptr;
    _drag = nullptr;
    _pointer.pointerPress = nullptr;
    _pointer.pointerDrag = nullptr;
    GameObject* now = RaycastTop(position);
    if (now != _hover.Get()) UpdateHover(now);
}

InputField* EventSystem::Focused() { return _focus.Get(); }

void EventSystem::SetFocus(InputField* field) {
    InputField* old = _focus.Get();
    if (old == field) return;
    _focus = field;
    if (old) old->DeactivateInputField();
    if (textInputSwitch) {
        if (field && !old) textInputSwitch(true);
        else if (!field && old) textInputSwitch(false);
    }
}

int EventSystem::AddKeyListener(std::function<bool(KeyCode, bool)> listener) {
    int id = _nextKeyId++;
    _keyListeners.emplace_back(id, std::move(listener));
    return id;
}

void EventSystem::RemoveKeyListener(int id) {
    _keyListeners.erase(std::remove_if(_keyListeners.begin(), _keyListeners.end(),
                                       [&](const auto& p) { return p.first == id; }),
                        _keyListeners.end());
}

void EventSystem::Reset() {
    _pointer = PointerEventData{};
    _pressed = false;
    _press = _drag = _hover = _clickTarget = nullptr;
    _hoverChain.clear();
    _focus = nullptr;
    _keyListeners.clear();
    _fieldKeys.clear();
    _nextKeyId = 1;
    _lastClickObject = nullptr;
    textInputSwitch = nullptr;
}

}  // namespace engine
