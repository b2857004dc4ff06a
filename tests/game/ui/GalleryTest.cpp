#include "game/ui/Gallery.h"

#include "UiFrameworkTest.h"
#include "engine/backend/Backend.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

using namespace game;

namespace {

using GalleryTest = uifw::UiFrameworkTest;

TEST_F(GalleryTest, BuildsHeadlessDrawsAndReactsToTheMouse) {
    engine::LogCapture log(false);
    engine::GameObject* sheet = ui::BuildGallery();
    ASSERT_NE(sheet, nullptr);
    UISystem* system = UISystem::Ins();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->IsShowing(UIPanelType::Skin));
    EXPECT_TRUE(system->IsShowing(UIPanelType::PrivacyTips));
    EXPECT_EQ(system->GetPanel(UIPanelType::PrivacyTips)->Canvas.Get()->sortingOrder, 1100);

    engine::DrawList list;
    engine::UiSystem::Layout({1080, 1920});
    engine::UiSystem::BuildDrawList(list);
    EXPECT_GT(list.commands.size(), 60u);

    // 30 pooled items in the scroll list.
    engine::GameObject* content = sheet->Find("Content/Scroll/Content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->ChildCount(), 30);

    // The greyed button is not interactable; the other one counts clicks.
    auto* off = sheet->Find("Content/ButtonOff")->GetComponent<engine::Button>();
    EXPECT_FALSE(off->Enabled());
    auto* on = sheet->Find("Content/ButtonOn");
    int clicked = 0;
    on->GetComponent<engine::Button>()->onClick.AddListener([&] { ++clicked; });
    Tap(Centre(on));
    EXPECT_EQ(clicked, 1);
    // Every sprite the gallery names exists.
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "not found"), 0);
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, ""), 0);
}

}  // namespace
