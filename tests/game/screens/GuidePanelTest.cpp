// The first-start guide through the real frame: shown once per machine, opened again from
// the settings, closed by its buttons and Escape, its pages changed by drags and the timer.
#include "game/screens/UIGuidePanel.h"

#include <string>

#include "GameScreenFixture.h"
#include "engine/Platform.h"
#include "engine/ui/Graphic.h"
#include "game/app/App.h"

using namespace game;

namespace {

// Opens the guide through the real panel manager with its seen-once record kept in a temporary
// folder. The helpers look the panel up again on every call, so a closed guide shows as a null
// Guide() rather than a stale pointer.
class GuidePanelTest : public gamescreen::GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        // The machine folder must be in place before the first ShowOnce, which reads and writes
        // its record there. It lies inside the test's own temporary folder, so no run sees
        // another's record.
        engine::Platform::SetDataFolder(dir.Path() + "/machine");
        UIConfig::Register<UIGuidePanel>(UIPanelType::Guide);
        App::InstallEscapeKey();
    }
    void TearDown() override {
        // The platform goes back first, while the temporary folder still exists; the base
        // tear-down then drops the engine.
        engine::Platform::Reset();
        GameScreenTest::TearDown();
    }
    UIGuidePanel* Guide() const { return dynamic_cast<UIGuidePanel*>(ui->GetShowingPanel(UIPanelType::Guide)); }
    engine::GameObject* Node(const std::string& path) const { return Guide() ? Guide()->node()->Find(path) : nullptr; }
    // Needs an open guide, since neither the panel nor its page view is checked for null. The
    // title comes from the page in the middle, so it changes with CenterIndex.
    std::string CentreTitle() const {
        auto* page = Guide()->PageView()->Center()->node()->Find("Title");
        return page->GetComponent<engine::Text>()->GetText();
    }
    void DragPages(float dx) {
        const engine::Vec2 c = Centre(Node("Pages"));
        Send(engine::InputEventType::PointerDown, c);
        // Ten equal moves make a drag rather than a jump: for dx = -500 the pointer passes -50,
        // -100 and so on to -500. They take no game time, so the distance alone decides the
        // outcome.
        for (int i = 1; i <= 10; ++i)
            Send(engine::InputEventType::PointerMove, {c.x + dx * static_cast<float>(i) / 10, c.y});
        Send(engine::InputEventType::PointerUp, {c.x + dx, c.y});
        // The 0.3 s let the released page slide on or spring back before a test reads the index.
        Run(0.3, 0.05);
    }
};

}  // namespace

TEST_F(GuidePanelTest, ShownOnceOnAMachineEvenAfterARestart) {
    EXPECT_TRUE(UIGuidePanel::ShowOnce());
    ASSERT_NE(Guide(), nullptr);
    EXPECT_EQ(CentreTitle(), "转动手串");
    Tap(Centre(Node("CloseBtn")));
    EXPECT_EQ(Guide(), nullptr);
    Run(0.6);
    EXPECT_FALSE(UIGuidePanel::ShowOnce());
    EXPECT_EQ(Guide(), nullptr);
    // The next run reads the prefs from disk.
    engine::Platform::SetDataFolder(dir.Path() + "/machine");
    // Setting the same folder again is what stands for the restart here; the answer must still be
    // no.
    EXPECT_FALSE(UIGuidePanel::ShowOnce());
    // Another machine has not seen it.
    engine::Platform::SetDataFolder(dir.Path() + "/other");
    EXPECT_TRUE(UIGuidePanel::ShowOnce());
}

TEST_F(GuidePanelTest, TheSettingsOpenItAgainOverThemAndEscapeClosesOnlyTheGuide) {
    ASSERT_TRUE(UIGuidePanel::ShowOnce());
    // The guide from the first start is closed by key here, so the one found later can only come
    // from the settings button.
    Key(engine::KeyCode::Escape);
    Key(engine::KeyCode::Escape, false);
    EXPECT_EQ(Guide(), nullptr);
    UIGamePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    Run(0.6);
    Tap(Centre(Child(panel, "Button/SettingBtn")));
    ASSERT_TRUE(Child(panel, "SettingPanel")->ActiveSelf());
    Tap(Centre(Child(panel, "SettingPanel/GuideBtn")));
    ASSERT_NE(Guide(), nullptr);
    EXPECT_EQ(Guide()->PageView()->CenterIndex(), 0);
    Key(engine::KeyCode::Escape);
    Key(engine::KeyCode::Escape, false);
    EXPECT_EQ(Guide(), nullptr);
    // One Escape takes away one layer: the guide on top goes and the settings under it stay open.
    EXPECT_TRUE(Child(panel, "SettingPanel")->ActiveSelf());
}

TEST_F(GuidePanelTest, PagesFollowDragsAndTheTimerAndTheLastOneStarts) {
    ASSERT_TRUE(UIGuidePanel::ShowOnce());
    UIGuidePageView* pages = Guide()->PageView();
    ASSERT_NE(pages, nullptr);
    EXPECT_FALSE(Node("Pages/Page/StartBtn")->ActiveSelf());
    Run(UIGuidePanel::kAutoSlideSeconds - 0.2);
    EXPECT_EQ(pages->CenterIndex(), 0);
    // 0.2 s short of the timer plus 0.6 s is 0.4 s past it, enough for one page to have changed
    // and come to rest.
    Run(0.6);
    EXPECT_EQ(pages->CenterIndex(), 1);
    EXPECT_EQ(CentreTitle(), "四条手串");
    DragPages(-500);  // to the left: the next page
    EXPECT_EQ(pages->CenterIndex(), 2);
    DragPages(300);  // under three eighths of a page: springs back
    EXPECT_EQ(pages->CenterIndex(), 2);
    // 500 is beyond the threshold that 300 missed, so the index goes from 2 back to 1. The two
    // drags after it lead through 2 to 3, the last page.
    DragPages(500);
    EXPECT_EQ(pages->CenterIndex(), 1);
    DragPages(-500);
    DragPages(-500);
    ASSERT_EQ(pages->CenterIndex(), 3);
    engine::GameObject* start = pages->Center()->node()->Find("StartBtn");
    ASSERT_TRUE(start->ActiveInHierarchy());
    // Only the current page's dot is lit.
    auto dot = [&](int i) {
        return pages->Center()->node()->Find("Dots/D" + std::to_string(i))->GetComponent<engine::Image>()->color;
    };
    // Comparing the dots with one another avoids fixing their colours: the current one differs
    // from the first, and two others are alike.
    EXPECT_NE(dot(3), dot(0));
    EXPECT_EQ(dot(0), dot(1));
    Run(0.6);
    Tap(Centre(start));
    EXPECT_EQ(Guide(), nullptr);
    // Reopened in English: from the first page, in the language of the moment.
    LanguageManager::Create(pbtest::ReadFile(pbtest::AssetsDir() + "/TextAsset/Language/Language.txt"));
    LanguageManager::ChangeLanguage(LanguageType::English);
    ui->OpenPanel(UIPanelType::Guide);
    ASSERT_NE(Guide(), nullptr);
    // The guide was closed on page 3, so an index of 0 shows that reopening starts over.
    EXPECT_EQ(Guide()->PageView()->CenterIndex(), 0);
    EXPECT_EQ(CentreTitle(), "Turn the ring");
}
