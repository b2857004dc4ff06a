// Shared set-up for UI tests: a clean scene, the source assets and a 1:1 root canvas
// (1 UI unit per pixel on a 1080 x 1920 screen, so canvas centre = pixel (540, 960)).
#pragma once

#include <gtest/gtest.h>

#include "engine/Resources.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiRuntime.h"
#include "support/TestSupport.h"
#include "support/UiInput.h"

namespace uitest {

// UiRuntime's state is global, so it is cleared on both sides of each test. A fixture that
// overrides SetUp or TearDown must still call these versions.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::UiRuntime::ResetAll();
        engine::Resources::SetRoot(pbtest::AssetsDir());
    }
    void TearDown() override { engine::UiRuntime::ResetAll(); }

    // Constant pixel size turns off scaling to a reference resolution, which keeps one unit equal
    // to one pixel on any screen passed in. The order also goes into the name, so canvases with
    // different orders have different paths.
    engine::GameObject* MakeCanvas(int order = 0, engine::Vec2i screen = {1080, 1920}) {
        auto* c = engine::Scene::Create("Canvas" + std::to_string(order));
        c->AddComponent<engine::Canvas>()->sortingOrder = order;
        auto* s = c->AddComponent<engine::CanvasScaler>();
        s->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
        engine::UiRuntime::Layout(screen);
        return c;
    }
    // The position is an offset from the parent's anchor point with y up: {100, 0} under a default
    // canvas puts the pivot at pixel (640, 960).
    static engine::GameObject* Box(const std::string& name, engine::GameObject* parent, engine::Vec2 pos,
                                   engine::Vec2 size) {
        auto* o = engine::Scene::Create(name, parent);
        o->rectTransform()->SetAnchoredPosition(pos);
        o->rectTransform()->SetSizeDelta(size);
        return o;
    }
    static void Send(engine::InputEventType type, engine::Vec2 p) { pbtest::SendPointer(type, p); }
    static void Tap(engine::Vec2 p) { pbtest::TapAt(p); }
};

}  // namespace uitest
