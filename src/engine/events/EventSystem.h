// EventSystem: one pointer (mouse or first touch) and the keyboard, delivered to scene
// objects through handler interfaces.
//
// Pointer delivery:
//   - The target is the topmost raycast-target graphic under the pointer (reverse draw
//     order: sorting groups by order, then siblings), skipping inactive objects, disabled
//     graphics, points clipped by a RectMask2D ancestor and subtrees whose CanvasGroup
//     does not block raycasts. A raycast-target graphic with no handler (a backdrop)
//     still is the target, so what lies under it gets nothing.
//   - Each event kind goes to the nearest object, from the target up through its
//     ancestors, with an enabled component implementing that kind's interface; all such
//     components on that one object receive it.
//   - Down: pointerPress = the down receiver (or, lacking one, the click receiver), and
//     pointerDrag = the drag receiver, both found from the pressed target.
//   - Move while pressed: once the pointer is `DragThreshold` pixels from the press
//     position, BeginDrag reaches pointerDrag; from then on Drag on every move. If the
//     press and drag receivers differ, the press receiver gets Up at that moment and no
//     click follows (a button inside a scroll view).
//   - Release, in this order: Up to pointerPress; Click to pointerPress when it is also
//     the click receiver of the object now under the pointer; Drop to the drop receiver
//     under the pointer (only while dragging); EndDrag to pointerDrag (only while dragging).
//   - Enter/Exit go to each object of the hovered chain (not bubbling) when the pointer
//     moves from one object to another.
// Keyboard: key and text events go first to the focused InputField (see Selectable.h), then
// to the key listeners in the order they were added until one returns true. A key whose
// press the focused field consumed (Return and Escape end the edit) has its release
// swallowed as well, so listeners never see half a key press.
//
// Handlers may destroy objects or reparent during delivery: the system re-checks every
// object it still holds through ObjectRef before touching it again.
#pragma once

#include <functional>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {

class InputField;

struct PointerEventData {
    Vec2 position;  // window pixels, y up
    Vec2 delta;     // since the previous pointer event
    Vec2 pressPosition;
    GameObject* pointerEnter = nullptr;           // object under the pointer (the hit target)
    GameObject* pointerPress = nullptr;           // object that received the press
    GameObject* pointerDrag = nullptr;            // object receiving drag events
    GameObject* pointerCurrentRaycast = nullptr;  // same as pointerEnter, the engine's other name
    double clickTime = 0;                         // unscaled seconds of the last click
    int clickCount = 0;
    bool dragging = false;
    bool eligibleForClick = false;
    bool used = false;
    void Use() { used = true; }
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& e) = 0;
};

class EventSystem {
    // The whole class-wide state; Reset assigns a fresh one.
    struct State {
        PointerEventData pointer;
        bool pressed = false;
        ObjectRef press, drag, hover, clickTarget;
        std::vector<ObjectRef> hoverChain;
        Ref<InputField> focus;
        std::vector<std::pair<int, std::function<bool(KeyCode, bool)>>> keyListeners;
        std::vector<KeyCode> fieldKeys;  // consumed presses awaiting their release
        int nextKeyId = 1;
        Vec2 lastClickPosition;
        ObjectRef lastClickObject;
        std::function<void(bool)> textInputSwitch;
    };
    static State _s;

public:
    // Pixels the pointer must travel from the press before a drag begins.
    static inline float DragThreshold = 10;
    // Seconds between two clicks that still count as a double click.
    static constexpr double DoubleClickTime = 0.3;

    // Handles one input event (pointer and keyboard kinds; others are ignored).
    static void Dispatch(const InputEvent& event);

    // The topmost raycast target under `screen`, null when none.
    [[nodiscard]] static GameObject* RaycastTop(Vec2 screen);
    // All raycast targets under `screen`, topmost first.
    [[nodiscard]] static std::vector<GameObject*> RaycastAll(Vec2 screen);

    // Nearest object from `start` up with a component implementing T; null when none.
    template <typename T>
    [[nodiscard]] static GameObject* GetEventHandler(GameObject* start) {
        for (GameObject* o = start; o; o = o->Parent())
            if (HasHandler<T>(o)) return o;
        return nullptr;
    }
    template <typename T>
    [[nodiscard]] static bool HasHandler(const GameObject* o) {
        if (!o || o->IsDestroyed() || !o->ActiveInHierarchy()) return false;
        for (const auto& c : o->Components())
            if (c->Enabled() && dynamic_cast<T*>(c.get())) return true;
        return false;
    }
    // Calls `fn` on every enabled T of `o`; false when there was none.
    template <typename T>
    static bool Execute(GameObject* o, const std::function<void(T&)>& fn) {
        if (!HasHandler<T>(o)) return false;
        ObjectRef ref(o);
        auto comps = o->Components();  // copy: handlers may add or remove components
        bool any = false;
        for (const auto& c : comps) {
            if (!ref.IsAlive()) break;
            if (!c->Enabled()) continue;
            if (auto* h = dynamic_cast<T*>(c.get())) {
                fn(*h);
                any = true;
            }
        }
        return any;
    }

    // The pointer state (last position, press, drag). Read-only for the game.
    [[nodiscard]] static const PointerEventData& Pointer() { return _s.pointer; }
    [[nodiscard]] static bool IsPointerDown() { return _s.pressed; }
    [[nodiscard]] static Vec2 PointerPosition() { return _s.pointer.position; }

    // ---- keyboard ----
    [[nodiscard]] static InputField* Focused();
    static void SetFocus(InputField* field);  // null clears; starts/stops backend text input
    // `listener(key, down)` returns true when it consumed the key. Returns an id for RemoveKeyListener.
    // `first` puts it before every listener added so far (an overlay that takes every key).
    static int AddKeyListener(std::function<bool(KeyCode, bool)> listener, bool first = false);
    static void RemoveKeyListener(int id);
    // Called by SetFocus; Install() points it at the backend's Start/StopTextInput.
    static inline std::function<void(bool)>& textInputSwitch = _s.textInputSwitch;

    // Forgets the pointer, the focus, the key listeners, the last click and the text-input
    // switch.
    static void Reset();

private:
    static void PointerDown(Vec2 position);
    static void PointerMove(Vec2 position);
    static void PointerUp(Vec2 position);
    static void UpdateHover(GameObject* target);
};

inline EventSystem::State EventSystem::_s;

}  // namespace engine
