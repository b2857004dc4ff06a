/*
 * Sets up the UI root and keeps the canvas, camera and logical size that the rest of the UI reads
 * as statics. Setup must succeed before InitLayers, and InitLayers must run before
 * InitPanelCanvas, which looks up the layer containers made there. The coordinate conversions and
 * ShakeCamera work on the canvas and camera that Setup stored. The statics are shared by all
 * instances, while the layer containers belong to one instance.
 */
#include "game/ui/UIRoot.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/assets/Template.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Transform.h"
#include "game/ui/SafeAreaAdapter.h"
#include "game/ui/UIHelper.h"
#include "tween/TweenManager.h"

namespace game {

engine::RectTransform* UIRoot::CanvasRect() {
    auto* canvas = _s.canvas.Get();
    return canvas ? canvas->gameObject()->rectTransform() : nullptr;
}

// The height stays fixed and the width follows the screen's aspect. A reference height of 1920 on
// a 1440 × 2560 screen gives 0.5625 and so 1080 × 1920. A screen height of 0 gives width 0 instead
// of a division by zero.
engine::Vec2i UIRoot::ComputeSize(float referenceHeight, engine::Vec2i screen) {
    const float aspect = screen.y != 0 ? static_cast<float>(screen.x) / static_cast<float>(screen.y) : 0.f;
    return {static_cast<int>(referenceHeight * aspect), static_cast<int>(referenceHeight)};
}

bool UIRoot::Setup() {
    engine::GameObject* root = gameObject();
    if (!root) return false;
    root->SetName("UIRoot");
    auto* canvas = root->GetComponentInChildren<engine::Canvas>();
    auto* camera = root->GetComponentInChildren<engine::Camera>();
    auto* scaler = root->GetComponentInChildren<engine::CanvasScaler>();
    if (!canvas || !camera || !scaler) {
        engine::Log::Error(std::string("UIRoot: the template needs a Canvas, a Camera and a CanvasScaler; missing:") +
                           (canvas ? "" : " Canvas") + (camera ? "" : " Camera") + (scaler ? "" : " CanvasScaler"));
        return false;
    }
    // Nothing static is written until all three components are found, so a failed Setup leaves the
    // earlier values usable.
    _s.canvas = canvas;
    _s.camera = camera;
    const engine::Vec2i size = ComputeSize(scaler->referenceResolution.y, engine::Platform::ScreenSize());
    Width = size.x;
    Height = size.y;
    return true;
}

void UIRoot::InitLayers() {
    layerNodeDic.clear();
    engine::Canvas* canvas = _s.canvas.Get();
    // Without a live canvas the containers go under the root object itself.
    engine::GameObject* parent = canvas ? canvas->gameObject() : gameObject();
    for (UILayer layer : kAllLayers) {
        engine::GameObject* container = engine::Scene::Create(LayerName(layer), nullptr, true);
        UIHelper::SetUIPanelParent(parent, container);
        layerNodeDic[LayerName(layer)] = container;
    }
}

// Null when InitLayers has not made the layer, and also when the container object no longer
// exists.
engine::GameObject* UIRoot::LayerNode(UILayer layer) const {
    auto it = layerNodeDic.find(LayerName(layer));
    return it == layerNodeDic.end() ? nullptr : it->second.Get();
}

engine::Canvas* UIRoot::InitPanelCanvas(engine::GameObject* node, UILayer layer) {
    engine::GameObject* container = LayerNode(layer);
    if (!container || !node) {
        engine::Log::Error(std::string("UIRoot::InitPanelCanvas: no container for the layer ") + LayerName(layer));
        return nullptr;
    }
    UIHelper::SetUIPanelParent(container, node);
    auto* canvas = UIHelper::CheckComp<engine::Canvas>(node);
    canvas->pixelPerfect = false;
    // The panel needs its own sorting for the sortingOrder that UISystem::EnablePanel assigns to
    // take effect over the order of the parent canvas.
    canvas->overrideSorting = true;
    canvas->sortingLayerName = "Default";
    return canvas;
}

bool UIRoot::World2UI(engine::Vec3 world, engine::Vec2& local) {
    // Set first, so a missing canvas leaves a defined result of (0, 0). The return value is true
    // in that case too and does not tell the two apart.
    local = {0, 0};
    const engine::Camera* camera = _s.camera.Get();
    const engine::Vec2 screen = engine::RectUtility::WorldToScreenPoint(camera, world);
    if (auto* rect = CanvasRect())
        (void)engine::RectUtility::ScreenPointToLocalPointInRectangle(*rect, screen, camera, local);
    return true;
}

// Projects the point to the screen at depth 0, then back to the world at depth z. Without a camera
// both steps drop out and the result is (x, y, z) unchanged.
engine::Vec3 UIRoot::UI2World(engine::Vec2 point, float z) {
    const engine::Camera* camera = _s.camera.Get();
    const engine::Vec3 screen =
        camera ? camera->WorldToScreenPoint({point.x, point.y, 0}) : engine::Vec3{point.x, point.y, 0};
    return camera ? camera->ScreenToWorldPoint({screen.x, screen.y, z}) : engine::Vec3{screen.x, screen.y, z};
}

engine::Vec2 UIRoot::mousePosition() {
    const engine::Vec2i screen = engine::Platform::ScreenSize();
    const engine::Vec2 p = engine::EventSystem::PointerPosition();
    // Guards the divisions below. On a 540 × 960 screen with a UI of 1080 × 1920, a pointer at
    // (270, 480) becomes (540, 960).
    if (screen.x <= 0 || screen.y <= 0) return {0, 0};
    return {p.x / static_cast<float>(screen.x) * static_cast<float>(Width),
            p.y / static_cast<float>(screen.y) * static_cast<float>(Height)};
}

void UIRoot::ShakeCamera(float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    // The UI camera is the identity, so the visible equivalent of shaking it is shaking
    // what it shows: the layer containers, which all move together.
    engine::Canvas* canvas = _s.canvas.Get();
    if (!canvas) return;
    // One tween for each direct child of the canvas, working on local positions. The reference
    // lets a child be destroyed in mid-shake without leaving the tween a dangling pointer.
    for (engine::GameObject* child : canvas->gameObject()->Children()) {
        engine::ObjectRef ref(child);
        tween::TweenManager::Shake(
            [ref] {
                auto* o = ref.Get();
                return o ? o->transform().LocalPosition() : engine::Vec3{};
            },
            [ref](engine::Vec3 p) {
                if (auto* o = ref.Get()) o->transform().SetLocalPosition(p);
            },
            duration, strength, vibrato, randomness, fadeOut);
    }
}

void UIRoot::ShakeNode(engine::GameObject* target, float duration) {
    if (!target) return;
    engine::ObjectRef ref(target);
    // Taken before the first shake step moves the target. A second shake started during the first
    // would take the displaced position as its home.
    const engine::Vec3 home = target->transform().Position();
    tween::TweenManager::Shake(
        [ref] {
            auto* o = ref.Get();
            return o ? o->transform().Position() : engine::Vec3{};
        },
        [ref](engine::Vec3 p) {
            if (auto* o = ref.Get()) o->transform().SetPosition(p);
        },
        duration, 50, 50, 90, true)
        .OnComplete([ref, home] {
            if (auto* o = ref.Get()) o->transform().SetPosition(home);
        });
}

// Must run before the root template is instantiated, since the template names these components.
// GetOrAddComponent keeps an object that already has one from getting a second.
void UIRoot::RegisterTemplateComponents() {
    // Both take no fields and may already be on the object: plain factories, not readers.
    engine::TemplateCache::RegisterComponent("UIRoot",
                                             [](engine::GameObject& target, const engine::TemplateFields& fields) {
                                                 if (!fields.Empty()) fields.Fail("UIRoot takes no fields");
                                                 target.GetOrAddComponent<UIRoot>();
                                             });
    engine::TemplateCache::RegisterComponent("SafeAreaAdapter",
                                             [](engine::GameObject& target, const engine::TemplateFields& fields) {
                                                 if (!fields.Empty()) fields.Fail("SafeAreaAdapter takes no fields");
                                                 target.GetOrAddComponent<SafeAreaAdapter>();
                                             });
}

// Assigns into the existing State instead of replacing it, so the references Height and Width stay
// bound and read 1920 and 1080 again.
void UIRoot::Reset() { _s = State{}; }

// The copy starts with an empty layerNodeDic, because the containers belong to the original; it
// needs its own InitLayers.
std::shared_ptr<engine::Component> UIRoot::Clone() const {
    auto copy = std::make_shared<UIRoot>();
    return copy;
}

}  // namespace game
