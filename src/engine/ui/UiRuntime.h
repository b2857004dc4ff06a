// UiRuntime: the per-frame driver of the scene's UI — layout, widget ticks, input and the
// draw list. Engine-independent so tests drive it directly; Install() wires it to an Engine.
//
//   Layout(screen)         resolves dirty rectangles (root canvases sized by their
//                          scalers for `screen` pixels), then layout groups and fitters.
//   Update(dt)             scroll inertia, caret blink (unscaled seconds).
//   Dispatch(event)        hands input to the EventSystem (pointer, keys, text).
//   BuildDrawList(list)    appends Image/Text/Clip commands of active canvases in draw
//                          order (window pixels, y up); Layout must have run this frame.
// Text measurement goes through the measurer set by Install (the backend's MeasureText);
// without one an estimate is used (0.55 × size per Latin character, 1 × size per CJK one).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/backend/Backend.h"

namespace engine {

class Engine;
class GameObject;
class Graphic;
class Canvas;
class Selectable;

class UiRuntime {
public:
    using Measurer = std::function<Vec2(const std::string& fontFile, float size, const std::string& text, float wrap)>;

    static void Layout(Vec2i screen);
    static void Update(float dt);
    static void Dispatch(const InputEvent& event);
    static void BuildDrawList(DrawList& list);
    // Layout with the last screen size, then draw (what the render hook does).
    static void Frame(DrawList& list);

    [[nodiscard]] static Vec2i ScreenSize();
    [[nodiscard]] static Vec2 MeasureText(const std::string& fontFile, float size, const std::string& text, float wrap);
    static void SetMeasurer(Measurer measurer);

    // Graphics in draw order with their clip (world rect; w < 0 = none) and alpha, for the
    // hit test and the draw list. Cached until the scene changes.
    struct DrawItem {
        Graphic* graphic;
        Rect clip;
        bool clipped;
        float alpha;
        bool blocksRaycasts;
        const Selectable* tint;  // the selectable whose target this graphic is, or null
    };
    [[nodiscard]] static const std::vector<DrawItem>& DrawOrder();
    // The raycast targets of that list (raycastTarget and blocksRaycasts), for the hit
    // test. It need not follow every change: while the scene changes only in subtrees that
    // hold no raycast target (floating texts appearing and leaving between two taps), the
    // list of the last build is kept, so it may still name graphics since made inactive or
    // disabled: callers skip those, as they skip destroyed ones.
    [[nodiscard]] static const std::vector<DrawItem>& HitTestOrder();
    // How many times the draw order was built from the scene so far (a measure of the
    // hit test's and the frame's cost).
    [[nodiscard]] static uint64_t DrawOrderBuilds();

    // The centre (window pixels) of the first active object whose path ends with `suffix`
    // (see Scene::FindByPathSuffix); none when there is no such object.
    [[nodiscard]] static std::optional<Vec2> ResolvePath(const std::string& suffix);

    // Registers the Input hook (Dispatch), an Update hook (Update with the unscaled frame
    // time), the Render hook (Layout with the backend's screen size, then BuildDrawList and
    // end-of-frame release of destroyed objects), the text measurer, the text-input switch
    // and ResolvePath as the input script's path resolver (the caller resets that one).
    static void Install(Engine& engine);

    // Widgets with per-frame work register here while enabled. `wantsFrames`, when given,
    // says whether the ticker has work now (a hidden animation has none); without it the
    // ticker always has. HasTickers: any has work, so the loop keeps its frame rate.
    static void AddTicker(void* key, std::function<void(float)> tick, std::function<bool()> wantsFrames = nullptr);
    static void RemoveTicker(void* key);
    [[nodiscard]] static bool HasTickers();
    // Draw lists built so far (BuildDrawList counts them): a graphic that notes the count
    // when it draws can tell whether the latest list left it out.
    [[nodiscard]] static uint64_t DrawListCount();

    // Scene, event system, sprite cache, font library, template cache, runtime textures,
    // skeleton cache and this system.
    static void ResetAll();
};

}  // namespace engine
