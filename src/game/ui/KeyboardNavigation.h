// KeyboardNavigation: the desktop's keys for buttons and dialogs.
//
//   Tab            moves a visible focus ring to the next reachable button, in reading
//                  order (top to bottom, then left to right), wrapping at the end;
//   Return, Space  press the button under the focus ring while it is still reachable;
//   Return         otherwise presses the reachable default button (MarkDefault) drawn
//                  topmost: the Agree, Sign in or OK of the dialog on top.
// A button is reachable when it is active and interactable and the topmost hit at its
// centre is the button or something inside it: a dialog's backdrop covers everything
// below it, so only the topmost dialog's buttons are reachable. A pointer press hides
// the focus ring; keys it does not use go on to the other listeners (the ring's Space
// and Return, Escape). Keys a focused text field takes never get here.
//
// The focus ring is an object "FocusRing" drawn over the focused button (a child of it,
// so it follows the button and goes with it). Main thread only; Reset() forgets it all.
#pragma once

#include "engine/Input.h"
#include "engine/scene/GameObject.h"

namespace engine {
class Button;
class Engine;
}  // namespace engine

namespace game {

class KeyboardNavigation {
public:
    static constexpr const char* kRingName = "FocusRing";

    // Adds the key listener and, on `engine`, the pointer watch (once until Reset).
    static void Install(engine::Engine& engine);
    // Makes `button` (an object with an engine::Button) its dialog's default button.
    static void MarkDefault(engine::GameObject* button);
    [[nodiscard]] static bool IsDefault(const engine::GameObject* button);
    // Active, interactable and not covered (see above).
    [[nodiscard]] static bool IsReachable(const engine::GameObject* button);

    // The key rules above; true when the key was used.
    static bool OnKey(engine::KeyCode key, bool down);
    // Hides the focus ring on a pointer press.
    static void OnInput(const engine::InputEvent& event);

    // The button under the focus ring, or null.
    [[nodiscard]] static engine::GameObject* Focused();
    static void ClearFocus();

    static void Reset();

private:
    static void MoveFocus();
    static void Press(engine::GameObject* button);
    static void ShowRing(engine::GameObject* button);

    struct State {
        engine::ObjectRef focus;
        engine::ObjectRef ring;
        int keyListener = 0;
    };
    static State _s;
};

}  // namespace game
