// UIButtonComp: wraps the node's engine Button and filters its clicks.
//
// A click is accepted only when at least 0.5 s of game time (engine::Time::Now) has
// passed since the last accepted one; `lastClickTime` starts at 0, so clicks in the first
// 0.5 s of game time are ignored. `onClick` runs for accepted clicks. The subscription to
// the button is dropped when the component is given back to the pool or destroyed, so a
// recycled component never hears its old button.
#pragma once

#include <functional>

#include "engine/Math.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIBaseComp.h"

namespace game {

class UIButtonComp : public UIWidgetComp<engine::Button> {
public:
    static constexpr float ClickInterval = 0.5f;

    std::function<void()> onClick;
    float lastClickTime = 0;
    bool isChangeColor = false;

    UIButtonComp() = default;
    ~UIButtonComp() override;

    void InitProperties() override;
    void OnRetrieve() override;
    void OnClick();
    void AddListener(std::function<void()> action) { onClick = std::move(action); }

    [[nodiscard]] bool enable() const;
    void SetEnable(bool value);
    [[nodiscard]] bool interactable() const { return enable(); }
    // Enables or disables the button and whitens or greys its target image.
    void SetInteractable(bool value);
    void SetColor(engine::Color color);
    [[nodiscard]] bool interactableClick() const { return isChangeColor; }
    // Greys every graphic of the button when false, whitens them when true.
    void SetInteractableClick(bool value);

private:
    void Unsubscribe();
    engine::Ref<engine::Button> _subscribed;
    int _listenerId = 0;
};

}  // namespace game
