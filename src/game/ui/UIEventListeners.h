// Pointer listeners: engine components that turn the UI toolkit's pointer events on one
// object into the game's callbacks. The node needs a raycast-target graphic to be hit.
//
//   UIClickListener        a click counts only when the press lasted at most 0.25 s of
//                          game time (engine::Time::Now).
//   UIUpDownListener       pointer down / up.
//   UIDragListener         begin drag, drag, end drag, drop.
//   UIDragOrScrollListener decides once per drag whether it is horizontal or vertical:
//                          the first drag event more than 30 px (window pixels) from the
//                          begin-drag position along x (tested first) or y starts it.
//                          Clicks are ignored while dragging.
//   UIEnterExitListener    enter after `delay` seconds of game time, cancelled by exit.
//   UILongPressListener    reports true after holding `time` seconds (mode 1: once per
//                          press; other modes: every frame while held), false on release
//                          after it reported true.
//
// `Get` adds the listener when the node has none and replaces its callbacks, so calling it
// again rebinds rather than stacks. A callback that is not set is skipped. Timers and
// frame subscriptions end with the component (no callback reaches a dead listener).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/Engine.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/GameObject.h"

namespace game {

using PointerCallback = std::function<void(engine::PointerEventData&)>;

class UIClickListener : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerClickHandler {
public:
    static constexpr float MaxPressSeconds = 0.25f;

    PointerCallback onClick;
    float pointerDownTime = 0;
    float lastClickTime = 0;

    static UIClickListener* Get(engine::GameObject* node, PointerCallback onClick);
    void OnClick(engine::PointerEventData& eventData);
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;
};

class UIUpDownListener : public engine::Component,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler {
public:
    std::function<void()> onUp, onDown;

    static UIUpDownListener* Get(engine::GameObject* node, std::function<void()> onUp, std::function<void()> onDown);
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;
};

class UIDragListener : public engine::Component,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler,
                       public engine::IEndDragHandler,
                       public engine::IDropHandler {
public:
    PointerCallback onStartDrag, onDrag, onEndDrag, onDrop;

    static void Get(engine::GameObject* node, PointerCallback onStartDrag, PointerCallback onDrag,
                    PointerCallback onEndDrag, PointerCallback onDrop);
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnDrop(engine::PointerEventData& e) override;
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;
};

class UIDragOrScrollListener : public engine::Component,
                               public engine::IBeginDragHandler,
                               public engine::IDragHandler,
                               public engine::IEndDragHandler,
                               public engine::IPointerClickHandler {
public:
    static constexpr float AxisThreshold = 30;

    bool isDraging = false;
    engine::Vec2 _startDragPos;
    int _dragType = 0;  // 0 undecided, 1 horizontal, 2 vertical
    PointerCallback onClick, onStartDragX, onDragX, onEndDragX, onStartDragY, onDragY, onEndDragY;

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;
};

class UIEnterExitListener : public engine::Component,
                            public engine::IPointerEnterHandler,
                            public engine::IPointerExitHandler {
public:
    PointerCallback onEnter, onExit;
    float _delay = 0;
    int64_t _showTimerId = 0;
    engine::PointerEventData _data;

    static UIEnterExitListener* Get(engine::GameObject* node, PointerCallback onEnter, PointerCallback onExit,
                                    float delay);
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnEnterEvent();
    void RemoveTimer();
    void OnDestroy() override { RemoveTimer(); }
    void OnDisable() override { RemoveTimer(); }
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;
};

class UILongPressListener : public engine::Component,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler {
public:
    float _downTime = 0;
    int mode = 1;
    bool isCalled = false;
    std::function<void(bool)> onLongPress;
    float time = 0;

    static UILongPressListener* Get(engine::GameObject* node, std::function<void(bool)> onLongPress, float time,
                                    int mode = 1);
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    // The per-frame check (subscribed to Observable::OnUpdate while enabled).
    void Update();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;

private:
    void Unsubscribe();
    bool _subscribed = false;
    engine::EngineCheck _wake;
};

}  // namespace game
