// Gallery: a scene that shows every widget of the UI framework working, for `--gallery`
// and for eyes, in labelled sections laid out on the 1080 x 1920 reference (they fit it
// and any screen of that shape, none overlapping): images (simple, sliced at two sizes,
// filled at 30 % and 70 %, radial, raw), text (sizes, colour markup, wrapping in a box),
// buttons (accent, outline, greyed), two toggles, a slider, an input field, a dropdown, a
// clipped scroll list of 30 pooled rows, and two small stacked panels that print their
// sorting orders inside their own area at the bottom right. The sheet's "Content/Status"
// line tells the last action (button clicks counted, toggle state, slider value, typed
// text, chosen option, list position); "Content/SliderValue" and "Content/Toggle?State"
// show those widgets' values.
//
// BuildGallery needs the assets root set (engine::Resources) and a running frame service
// for clicks' timing; it creates the UISystem when none is registered and registers its
// own panel classes under the Bg, Skin and PrivacyTips types (the gallery replaces the
// game's screens for that run); templates come from "Prefab/UI/Test/Gallery…", sprites
// from "UI/Common/…" and "UI/FoZhu/…". Returns the gallery panel's scene object, null when
// the UI root or the gallery template cannot be loaded (logged).
#pragma once

namespace engine {
class GameObject;
}

namespace game::ui {

engine::GameObject* BuildGallery();

}  // namespace game::ui
