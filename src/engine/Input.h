// Input events as the backends deliver them to the frame loop.
//
// Pointer positions are window pixels with y growing UPWARD (origin at the bottom-left
// corner of the window); backends convert from the OS's top-left origin. One pointer:
// the mouse's left button or the first touch.
#pragma once

#include <string>

#include "engine/Math.h"

namespace engine {

enum class KeyCode {
    Unknown,
    Space,
    Return,
    Escape,
    Backspace,
    Delete,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    // Letters and digits reach text fields through TextInput; these codes exist for shortcuts.
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// "Space", "Return", "Escape", "A", "Num1", "F5"…; "Unknown" for anything else.
[[nodiscard]] const char* KeyName(KeyCode key);
// Inverse of KeyName, case-insensitive; also accepts "Enter" and "Esc". Unknown when no match.
[[nodiscard]] KeyCode KeyFromName(const std::string& name);

enum class InputEventType {
    PointerDown,
    PointerUp,
    PointerMove,
    KeyDown,
    KeyUp,
    TextInput,  // `text` holds UTF-8 typed by the user
    Quit,       // the window was closed / the OS asks the app to end
    Pause,      // minimised / sent to the background
    Resume,
    FocusGained,
    FocusLost,
    Resized,  // `size` holds the new window size in pixels
};

struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    Vec2 position;  // pointer events: window pixels, y up
    KeyCode key = KeyCode::Unknown;
    std::string text;  // TextInput
    Vec2i size;        // Resized
};

}  // namespace engine
