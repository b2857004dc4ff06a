// Gallery: a scene that shows every widget of the UI framework working, for `--gallery`
// and for eyes: images (simple, sliced, filled), rich and Chinese text, buttons (normal
// and greyed), a toggle, a slider, a scrolling grid of 30 pooled items, an input field, a
// dropdown, a raw image, and two stacked panels that print their sorting orders.
//
// BuildGallery needs the assets root set (engine::Resources) and a running frame service
// for clicks' timing; it creates the UISystem when none is registered and registers its
// own panel classes under the Bg, Skin and PrivacyTips types (the gallery replaces the
// game's screens for that run). Sprites come from "UI/Common/…"; a missing one draws as a
// plain colour quad. Returns the gallery panel's scene object, null when the UI root or
// the gallery template cannot be loaded (logged).
#pragma once

namespace engine {
class GameObject;
}

namespace game::ui {

engine::GameObject* BuildGallery();

}  // namespace game::ui
