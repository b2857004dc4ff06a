// UiRuntime installed in a real frame loop on the headless driver: a scripted press finds
// its object through the UI and clicks it like a finger would.
#include <memory>

#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

class UiRuntimeInstallTest : public uitest::UiTest {
protected:
    void TearDown() override {
        InputScript::ResetPathResolver();
        UiTest::TearDown();
    }
};

TEST_F(UiRuntimeInstallTest, ScriptedPressClicksTheObjectFoundByItsPath) {
    Engine engine(std::make_unique<HeadlessBackend>());  // 540 x 960
    UiRuntime::Install(engine);
    auto* canvas = Scene::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();  // 1080 x 1920 reference, scaled to half
    auto* panel = Scene::Create("Panel", canvas);
    panel->rectTransform()->SetSizeDelta({1080, 1920});
    auto* button = Box("SaveBtn", panel, {300, -500}, {200, 100});
    button->AddComponent<Image>();
    int clicks = 0;
    button->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });

    InputScript script;
    ASSERT_FALSE(InputScript::Parse("0.1 press Panel/SaveBtn\n", "s.txt", script));
    script.Attach(engine);
    engine.RunFrames(5, 0.05);
    script.Detach();
    EXPECT_FALSE(script.Failed()) << script.Error();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(*UiRuntime::ResolvePath("Panel/SaveBtn"), (Vec2{270 + 150, 480 - 250}));
}

}  // namespace
