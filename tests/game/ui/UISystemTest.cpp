/*
 * Drives UISystem on a headless engine and checks how panels are opened, sorted, cached, rebuilt
 * and destroyed, and how their backdrops treat clicks. Small panel classes either append their
 * life-cycle calls to g_calls or override backdrop flags, so a test can compare an exact call
 * order or the effect of a flag. The fixture binds panel classes to types, layers and templates in
 * UIConfig, then makes the UISystem. Tests open panels by type, step game time with Run or Frame,
 * and send taps through the backend, so cache times and clicks follow the engine's own frames.
 */
#include "game/ui/UISystem.h"

#include <string>
#include <vector>

#include "UiFrameworkTest.h"
#include "engine/scene/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIEventListeners.h"

using namespace game;
using engine::LogLevel;

namespace {

// Shared by all Recording panels. SetUp empties it, and tests clear it again just before the step
// whose calls they compare in full.
std::vector<std::string> g_calls;

// Records its life cycle as "<Tag>:<call>".
template <const char* Tag, typename Base = UIBasePanel<>>
class Recording : public Base {
public:
    void InitProperties() override {
        g_calls.push_back(std::string(Tag) + ":init");
        saveBtn = this->AddButtonComp("Button/SaveBtn", [] { g_calls.push_back(std::string(Tag) + ":save"); });
    }
    void Enable() override {
        g_calls.push_back(std::string(Tag) + ":enable");
        Base::Enable();
    }
    // The base runs first here, unlike in Enable and Destroy, so whatever it triggers while
    // disabling is recorded ahead of this panel's own entry.
    void Disable() override {
        Base::Disable();
        g_calls.push_back(std::string(Tag) + ":disable");
    }
    void Destroy() override {
        g_calls.push_back(std::string(Tag) + ":destroy");
        Base::Destroy();
    }
    void RegisterEvents() override { g_calls.push_back(std::string(Tag) + ":register"); }
    void UnregisterEvents() override { g_calls.push_back(std::string(Tag) + ":unregister"); }
    void OnRefresh() override { g_calls.push_back(std::string(Tag) + ":refresh"); }
    UIButtonComp* saveBtn = nullptr;
};

// Named arrays are needed because a string literal can't be a template argument.
constexpr char kA[] = "A", kB[] = "B", kBg[] = "Bg", kTip[] = "Tip", kSelf[] = "Self";
using PanelA = Recording<kA>;
using PanelB = Recording<kB>;

class BgPanel : public Recording<kBg> {
public:
    bool IsBlackBg() const override { return false; }
};

class TipPanel : public Recording<kTip, UIBasePanel<BlueLightTipsInfo>> {
public:
    bool IsBlackBg() const override { return false; }
};

// Closes itself while it is still being created, before it has been enabled or has registered its
// events.
class SelfClosingPanel : public Recording<kSelf> {
public:
    void InitProperties() override {
        Recording::InitProperties();
        Close();
    }
};

class BgClosePanel : public UIBasePanel<> {
public:
    bool IsBgClose() const override { return true; }
};
// Turns dimming off but penetration on. The backdrop test expects this pair to give a fully
// transparent backdrop that still takes hits.
class PenetratePanel : public UIBasePanel<> {
public:
    bool IsBlackBg() const override { return false; }
    bool IsPenetrate() const override { return true; }
};
class OpaqueFreePanel : public UIBasePanel<> {
public:
    bool IsClickBlackBg() const override { return false; }
};

class UISystemTest : public uifw::UiFrameworkTest {
protected:
    // The base set-up must come first, since it resets the static managers and would otherwise
    // undo what is prepared here. Mask, Skin and Game get no row: tests use Mask as an unknown
    // type and bind the other two themselves.
    void SetUp() override {
        UiFrameworkTest::SetUp();
        g_calls.clear();
        UIConfig::Register<BgPanel>(UIPanelType::Bg, UILayer::Background, "Test/PanelD");
        UIConfig::Register<PanelA>(UIPanelType::Login, UILayer::Normal, "Test/PanelA");
        UIConfig::Register<PanelB>(UIPanelType::PrivacyTips, UILayer::Normal, "Test/PanelB");
        UIConfig::Register<TipPanel>(UIPanelType::BlueLightTips, UILayer::Top, "Test/PanelC");
        ui = MakeUi();
    }
    // Gives -1 for a null panel or a missing canvas, a value that can't be mistaken for the orders
    // expected here, which start at 0.
    static int Order(UIPanel* p) { return p && p->Canvas.Get() ? p->Canvas.Get()->sortingOrder : -1; }
    UISystem* ui = nullptr;
};

TEST_F(UISystemTest, RootHasTheThreeLayerContainersInOrderAndWarnsOnceAboutItsPool) {
    // SetUp has already made a UISystem, so the start-up is repeated from a clean state. The
    // assets root and ui are both set again after the reset.
    uifw::ResetEverything();
    engine::Resources::SetRoot(pbtest::AssetsDir());
    ui = MakeUi();  // asserts the one pool warning
    ASSERT_NE(ui->uiRoot(), nullptr);
    engine::GameObject* canvas = UIRoot::UICanvas()->gameObject();
    ASSERT_EQ(canvas->ChildCount(), 3);
    EXPECT_EQ(canvas->Child(0)->Name(), "Background");
    EXPECT_EQ(canvas->Child(1)->Name(), "Normal");
    EXPECT_EQ(canvas->Child(2)->Name(), "Top");
    EXPECT_EQ(ui->uiRoot()->gameObject()->Name(), "UIRoot");
    EXPECT_EQ(UIRoot::Height, 1920);
    EXPECT_EQ(UIRoot::Width, 1080);
}

// Each layer has its own base (0, 1000, 2000) and each further showing panel in it adds 100. Login
// takes 1000 and PrivacyTips 1100; closing Login moves PrivacyTips down to 1000, and the reopened
// Login then gets 1100. Panels in the other layers don't shift these numbers.
TEST_F(UISystemTest, SortingOrdersFollowLayersAndShowingCountsAndCloseGaps) {
    UIPanel* login = ui->OpenPanel(UIPanelType::Login);
    UIPanel* privacy = ui->OpenPanel(UIPanelType::PrivacyTips);
    UIPanel* bg = ui->OpenPanel(UIPanelType::Bg);
    ui->ShowTips("hello", 2);
    UIPanel* tip = ui->GetPanel(UIPanelType::BlueLightTips);
    EXPECT_EQ(Order(login), 1000);
    EXPECT_EQ(Order(privacy), 1100);
    EXPECT_EQ(Order(bg), 0);
    EXPECT_EQ(Order(tip), 2000);
    ui->ClosePanel(UIPanelType::Login, false);
    EXPECT_EQ(Order(privacy), 1000);
    // Reopening puts the panel on top of what is showing.
    ui->OpenPanel(UIPanelType::Login);
    EXPECT_EQ(Order(login), 1100);
    EXPECT_EQ(ui->GetShowingCount(UILayer::Normal), 2);

    // Each panel's node lands in the container of its layer, named after its class.
    EXPECT_EQ(login->node()->Parent()->Name(), "Normal");
    EXPECT_EQ(bg->node()->Parent()->Name(), "Background");
    EXPECT_EQ(tip->node()->Parent()->Name(), "Top");
    EXPECT_EQ(bg->node()->Name(), "BgPanel");
    EXPECT_TRUE(login->Canvas.Get()->overrideSorting);
}

TEST_F(UISystemTest, LifeCycleCallsArriveInOrderAndAHiddenPanelIsReusedWithinTheCache) {
    UIPanel* first = ui->OpenPanel(UIPanelType::Login);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:init", "A:enable", "A:register", "A:refresh"}));
    EXPECT_TRUE(first->IsShowing);
    EXPECT_TRUE(first->node()->ActiveSelf());

    g_calls.clear();
    // Opening a panel that already shows neither enables it nor registers its events a second
    // time; it is only refreshed.
    EXPECT_EQ(ui->OpenPanel(UIPanelType::Login), first);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:refresh"}));

    g_calls.clear();
    ui->ClosePanel(UIPanelType::Login, false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:unregister", "A:disable"}));
    EXPECT_FALSE(first->IsShowing);
    EXPECT_FALSE(first->node()->ActiveSelf());
    // No frame has run since the fixture set game time to 1, so that is the recorded close time.
    EXPECT_FLOAT_EQ(first->CloseTime, 1.f);
    EXPECT_EQ(ui->GetHidePanel(UIPanelType::Login), first);

    g_calls.clear();
    // Moves game time to 31, before the first destroy check. The hidden panel therefore comes back
    // without another init, and its close time returns to 0, meaning not closed.
    Run(30);
    EXPECT_EQ(ui->OpenPanel(UIPanelType::Login), first);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:enable", "A:register", "A:refresh"}));
    EXPECT_FLOAT_EQ(first->CloseTime, 0.f);
}

TEST_F(UISystemTest, DestroyCheckRemovesPanelsHiddenForTheCacheTime) {
    // The check runs at 61, 121, 181 s of game time (every 60 s from the manager's start at 1 s).
    ui->OpenPanel(UIPanelType::Login);
    // Run steps by 0.5 s, so a frame lands exactly on each check time.
    Run(9);  // now 10
    ui->ClosePanel(UIPanelType::Login, false);
    Run(51.5);  // past the check at 61: closed only 51 s ago
    ASSERT_NE(ui->GetPanel(UIPanelType::Login), nullptr);
    Run(40);  // now 101.5
    // A second close of the hidden panel restarts its wait.
    ui->ClosePanel(UIPanelType::Login, false);
    g_calls.clear();
    Run(20);  // now 121.5: the check at 121 sees 19.5 s
    EXPECT_NE(ui->GetPanel(UIPanelType::Login), nullptr);
    Run(60);  // the check at 181 sees 79.5 s
    EXPECT_EQ(ui->GetPanel(UIPanelType::Login), nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:destroy"}));
    // Its template pool went with it.
    EXPECT_EQ(NodePool::Info("Prefab/UI/Test/PanelA"), nullptr);
}

TEST_F(UISystemTest, ImmediateCloseDestroysOnlyAShowingPanel) {
    UIPanel* login = ui->OpenPanel(UIPanelType::Login);
    // Taken before the close because the panel itself may no longer be touched afterwards; the
    // reference can still be asked whether its node lives.
    engine::ObjectRef node = login->node();
    ui->ClosePanel(UIPanelType::Login, true);
    EXPECT_EQ(ui->GetPanel(UIPanelType::Login), nullptr);
    EXPECT_FALSE(node.IsAlive());

    ui->OpenPanel(UIPanelType::PrivacyTips);
    ui->ClosePanel(UIPanelType::PrivacyTips, false);
    Run(5);
    // The panel is already hidden, so even an immediate close leaves it in place and only moves
    // its close time from 1 to 6.
    ui->ClosePanel(UIPanelType::PrivacyTips, true);
    UIPanel* hidden = ui->GetPanel(UIPanelType::PrivacyTips);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FLOAT_EQ(hidden->CloseTime, 6.f);
}

TEST_F(UISystemTest, APanelClosingItselfDuringCreationStaysHiddenUntilTheCheck) {
    UIConfig::Register<SelfClosingPanel>(UIPanelType::Skin, UILayer::Normal, "Test/PanelC");
    UIPanel* self = ui->OpenPanel(UIPanelType::Skin);
    ASSERT_NE(self, nullptr);
    // Neither enable, register nor refresh may follow the close, although OpenPanel still returns
    // the panel.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Self:init"}));
    EXPECT_FALSE(self->IsShowing);
    EXPECT_FALSE(self->node()->ActiveSelf());
    // A close time of 0 would read as never closed, and the destroy check could then not tell how
    // long the panel has been hidden.
    EXPECT_GT(self->CloseTime, 0.f);
    // Ends at 122, past the check at 121, which finds the panel hidden for 120 s. The missing
    // disable entry shows that a panel never enabled is destroyed directly.
    Run(121);
    EXPECT_EQ(ui->GetPanel(UIPanelType::Skin), nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Self:init", "Self:destroy"}));
}

TEST_F(UISystemTest, UnknownTypesLogAndGiveNothing) {
    engine::LogCapture log;
    EXPECT_EQ(ui->OpenPanel(UIPanelType::Mask), nullptr);
    ui->SetMask(true);
    ui->SetMask(false);
    // Three calls concern Mask but exactly two errors are expected, so one of them has to stay
    // silent.
    EXPECT_EQ(log.Count(LogLevel::Error, "panelName没有在UIConfig中绑定类型: Mask"), 2);
    ui->ClosePanel(UIPanelType::Game, true);  // no panel: nothing
    EXPECT_TRUE(ui->panelMap().empty());
}

TEST_F(UISystemTest, TipsAreTranslatedAndReplaceTheShowingTip) {
    // Set before the first tip so that both texts pass through it; the brackets show that the
    // content was translated exactly once.
    UISystem::Translate = [](const std::string& s) { return "[" + s + "]"; };
    ui->ShowTips("first", 2);
    auto* tip = dynamic_cast<TipPanel*>(ui->GetPanel(UIPanelType::BlueLightTips));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->arg.content, "[first]");
    EXPECT_FLOAT_EQ(tip->arg.duration, 2.f);
    g_calls.clear();
    ui->ShowTips("second", 3);
    // Read through the same pointer: the showing tip gets new data and a refresh, not a new panel,
    // so its refresh has to pick up everything that changed.
    EXPECT_EQ(tip->arg.content, "[second]");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Tip:refresh"}));
}

TEST_F(UISystemTest, DataOfTheWrongTypeIsRefusedWithAnError) {
    engine::LogCapture log;
    // PanelA is a UIBasePanel without a data type, so an int can't be handed to it. A null result
    // from this overload doesn't mean that nothing was opened.
    EXPECT_EQ(ui->OpenPanel<int>(UIPanelType::Login, 5), nullptr);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "does not take the data"), 1);
    // The panel itself did open.
    EXPECT_TRUE(ui->IsShowing(UIPanelType::Login));
}

TEST_F(UISystemTest, APanelWhoseNodeWasDestroyedIsMadeAfresh) {
    UIPanel* old = ui->OpenPanel(UIPanelType::Login);
    ui->ClosePanel(UIPanelType::Login, false);
    // The node goes without UISystem being told, and no frame runs before the next open, so
    // OpenPanel itself has to notice the loss.
    engine::GameObject::Destroy(old->node());
    g_calls.clear();
    engine::LogCapture log;
    UIPanel* fresh = ui->OpenPanel(UIPanelType::Login);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->node(), nullptr);
    EXPECT_TRUE(fresh->IsShowing);
    // The old panel was disabled when it was closed, so it is only destroyed before the new one is
    // built.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:destroy", "A:init", "A:enable", "A:register", "A:refresh"}));
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "scene object of panel Login is gone"), 1);

    // The same for a showing one: it is disabled (its events dropped) first.
    engine::GameObject::Destroy(fresh->node());
    g_calls.clear();
    ASSERT_NE(ui->OpenPanel(UIPanelType::Login), nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:unregister", "A:disable", "A:destroy", "A:init", "A:enable",
                                                 "A:register", "A:refresh"}));
    // The lost panel must leave the showing count, or its replacement would be counted as a second
    // one.
    EXPECT_EQ(ui->GetShowingCount(UILayer::Normal), 1);
}

TEST_F(UISystemTest, ATemplateThatFailsToLoadLeavesNoPanelBehind) {
    UIConfig::Register<PanelA>(UIPanelType::Game, UILayer::Normal, "Test/Missing");
    engine::LogCapture log;
    EXPECT_EQ(ui->OpenPanel(UIPanelType::Game), nullptr);
    // A half-made entry left in the map would be found by later opens and keep them from trying
    // again.
    EXPECT_EQ(ui->GetPanel(UIPanelType::Game), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "get go error: Prefab/UI/Test/Missing"), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "panel Game not opened"), 1);
    // Fixing the row makes the next open work.
    UIConfig::Register<PanelA>(UIPanelType::Game, UILayer::Normal, "Test/PanelC");
    EXPECT_NE(ui->OpenPanel(UIPanelType::Game), nullptr);
}

// One row of flags and the backdrop expected from them. When exists is false, the remaining
// expectations are not looked at.
struct BackdropCase {
    const char* name;
    UILayer layer;
    int kind;  // 0 default, 1 no dimming, 2 bg-close, 3 penetrate, 4 not a hit target
    bool exists;
    float alpha;
    bool hitTarget;
    bool closesOnClick;
};

TEST_F(UISystemTest, BackdropFollowsThePanelFlags) {
    const BackdropCase cases[] = {
        {"normal layer default", UILayer::Normal, 0, true, 0.8f, true, false},
        {"top layer default", UILayer::Top, 0, true, 0.8f, true, false},
        {"background layer default", UILayer::Background, 0, false, 0, false, false},
        {"dimming off", UILayer::Normal, 1, false, 0, false, false},
        {"closes on click", UILayer::Normal, 2, true, 0.8f, true, true},
        {"penetrate only", UILayer::Normal, 3, true, 0.f, true, false},
        {"not a hit target", UILayer::Normal, 4, true, 0.8f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.kind) {
            // Registering Skin again replaces the row of the previous case, so a single type
            // serves all of them.
            case 0: UIConfig::Register<UIBasePanel<>>(UIPanelType::Skin, c.layer, "Test/PanelC"); break;
            case 1: UIConfig::Register<BgPanel>(UIPanelType::Skin, c.layer, "Test/PanelC"); break;
            case 2: UIConfig::Register<BgClosePanel>(UIPanelType::Skin, c.layer, "Test/PanelC"); break;
            case 3: UIConfig::Register<PenetratePanel>(UIPanelType::Skin, c.layer, "Test/PanelC"); break;
            case 4: UIConfig::Register<OpaqueFreePanel>(UIPanelType::Skin, c.layer, "Test/PanelC"); break;
        }
        UIPanel* panel = ui->OpenPanel(UIPanelType::Skin);
        ASSERT_NE(panel, nullptr);
        engine::GameObject* bg = panel->goBlackBg.Get();
        EXPECT_EQ(bg != nullptr, c.exists);
        if (bg) {
            EXPECT_EQ(bg->Name(), "BlackBg");
            // First among the children, so the panel's own content lies over the backdrop and gets
            // hits before it.
            EXPECT_EQ(bg->SiblingIndex(), 0);
            auto* image = bg->GetComponent<engine::Image>();
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->color, (engine::Color{0, 0, 0, c.alpha}));
            EXPECT_EQ(image->raycastTarget, c.hitTarget);
            EXPECT_EQ(bg->rectTransform()->SizeDelta(), (engine::Vec2{1080, 1920}));
            EXPECT_EQ(bg->GetComponent<UIClickListener>() != nullptr, c.closesOnClick);
            if (c.closesOnClick) {
                Frame(0.1);
                Tap({20, 20});  // outside the panel's frame: only the backdrop is there
                EXPECT_FALSE(ui->IsShowing(UIPanelType::Skin));
            }
        }
        // An immediate close destroys only a showing panel. After the closes-on-click case the
        // panel is already hidden, so both closes leave it and DestroyPanel has to remove it;
        // otherwise the next case would reuse a panel of the wrong class.
        ui->ClosePanel(UIPanelType::Skin, true);
        ui->ClosePanel(UIPanelType::Skin, true);
        if (ui->GetPanel(UIPanelType::Skin)) ui->DestroyPanel(ui->GetPanel(UIPanelType::Skin));
    }
}

TEST_F(UISystemTest, ADimmingBackdropSwallowsClicksMeantForPanelsBelow) {
    auto* login = dynamic_cast<PanelA*>(ui->OpenPanel(UIPanelType::Login));
    ASSERT_NE(login, nullptr);
    const engine::Vec2 save = Centre(login->saveBtn->node());
    Frame(1);
    Tap(save);
    EXPECT_EQ(g_calls.back(), "A:save");
    // A plain panel on top: nothing of its own under the button, only its backdrop.
    UIConfig::Register<UIBasePanel<>>(UIPanelType::PrivacyTips, UILayer::Normal, "Test/Item");
    ui->OpenPanel(UIPanelType::PrivacyTips);
    Frame(1);
    g_calls.clear();
    Tap(save);
    EXPECT_TRUE(g_calls.empty());
    ui->ClosePanel(UIPanelType::PrivacyTips, false);
    Frame(1);
    // The closed panel is only hidden, not destroyed, so this also shows that a hidden backdrop
    // takes no hits.
    Tap(save);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:save"}));
}

TEST_F(UISystemTest, OpenPanelAsyncCompletesOnceThePanelShows) {
    bool done = false;
    // The coroutine reads its captures from the lambda object, so the lambda is kept in a named
    // variable that outlives the task.
    auto run = [&]() -> tasks::Task<void> {
        co_await ui->OpenPanelAsync(UIPanelType::Login);
        done = true;
    };
    auto task = run();
    EXPECT_TRUE(done);  // shown at once: no wait at all
}

}  // namespace
