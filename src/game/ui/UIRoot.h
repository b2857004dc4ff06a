// UIRoot: the behaviour on the root of the template "Prefab/UI/UIRoot", and the static
// facts the whole UI reads from it.
//
// Setup (run by the panel manager on the fresh instance): names the object "UIRoot",
// finds the first Canvas, Camera and CanvasScaler on it or its active descendants, and
// computes the UI's logical size from the scaler's reference height H and the screen
// (engine::Platform::ScreenSize, pixels): Height = trunc(H), Width = trunc(H × (w ÷ h)) in
// 32-bit float. A template lacking canvas, camera or scaler logs an error and leaves the
// statics as they were.
//
// InitLayers creates the containers "Background", "Normal", "Top" (UILayer order) under
// the canvas, each stretched over it. InitPanelCanvas places a panel node in its layer's
// container and gives it an override-sorting Canvas (the panel manager sets the order);
// null (and an error) before InitLayers.
//
// Units: World2UI/UI2World convert through the UI camera (identity: world = screen
// pixels); mousePosition is in UI units. Static state is reset by Reset() (tests).
#pragma once

#include <map>
#include <string>

#include "engine/Math.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "game/ui/UIDefine.h"

namespace game {

class UIRoot : public engine::Component {
    struct State {
        engine::Ref<engine::Canvas> canvas;
        engine::Ref<engine::Camera> camera;
        int height = 1920;
        int width = 1080;
    };
    static State _s;

public:
    static constexpr const char* TemplatePath = "Prefab/UI/UIRoot";

    // ---- statics read by the UI ----
    [[nodiscard]] static engine::Canvas* UICanvas() { return _s.canvas.Get(); }
    [[nodiscard]] static engine::Camera* UICamera() { return _s.camera.Get(); }
    [[nodiscard]] static engine::RectTransform* CanvasRect();
    static inline int& Height = _s.height;
    static inline int& Width = _s.width;

    // Height and Width for a reference height and a screen in pixels.
    [[nodiscard]] static engine::Vec2i ComputeSize(float referenceHeight, engine::Vec2i screen);

    // ---- instance ----
    std::map<std::string, engine::ObjectRef> layerNodeDic;

    [[nodiscard]] bool Setup();
    void InitLayers();
    engine::Canvas* InitPanelCanvas(engine::GameObject* node, UILayer layer);
    [[nodiscard]] engine::GameObject* LayerNode(UILayer layer) const;

    // ---- conversions and shakes ----
    static bool World2UI(engine::Vec3 world, engine::Vec2& local);
    [[nodiscard]] static engine::Vec3 UI2World(engine::Vec2 point, float z);
    [[nodiscard]] static engine::Vec2 mousePosition();
    // Shakes the whole UI (the root canvas's content) and puts it back when done.
    static void ShakeCamera(float duration, float strength, int vibrato, float randomness, bool fadeOut);
    // Shakes `target` (strength 50, vibrato 50, randomness 90, fade-out), then puts it back
    // at the world position it had when the shake started.
    static void ShakeNode(engine::GameObject* target, float duration);

    // Makes "UIRoot" and "SafeAreaAdapter" usable as template components (idempotent).
    static void RegisterTemplateComponents();
    static void Reset();

    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;
};

inline UIRoot::State UIRoot::_s;

}  // namespace game
