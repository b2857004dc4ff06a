// Pointer and key input for UI tests: events go through the engine's real dispatch, at
// window pixels (y up), after a layout so hit tests see the current rectangles.
#pragma once

#include "engine/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiRuntime.h"

namespace pbtest {

inline void SendPointer(engine::InputEventType type, engine::Vec2 p) {
    engine::InputEvent e;
    e.type = type;
    e.position = p;
    engine::UiRuntime::Layout(engine::UiRuntime::ScreenSize());
    engine::UiRuntime::Dispatch(e);
}

inline void TapAt(engine::Vec2 p) {
    SendPointer(engine::InputEventType::PointerDown, p);
    SendPointer(engine::InputEventType::PointerUp, p);
}

inline void SendKey(engine::KeyCode key, bool down = true) {
    engine::InputEvent e;
    e.type = down ? engine::InputEventType::KeyDown : engine::InputEventType::KeyUp;
    e.key = key;
    engine::UiRuntime::Dispatch(e);
}

// The centre of an object in window pixels.
inline engine::Vec2 CentreOf(engine::GameObject* o) {
    engine::UiRuntime::Layout(engine::UiRuntime::ScreenSize());
    return o->rectTransform()->WorldRect().Center();
}

}  // namespace pbtest
