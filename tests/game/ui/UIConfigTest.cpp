/*
 * Pins down the fixed data and small helpers the UI layer is built on. The panel table is compared
 * with a literal copy, then registration is shown to build a panel's config from its row or from
 * explicit arguments. Size and anchor calculations run over tables of worked cases, while the safe
 * area adapter, atlas cache and sorting routines are checked by their effects. Registered types
 * and live timers are shared state, so some checks depend on what ran just before them.
 */
#include "game/ui/UIConfig.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "UiFrameworkTest.h"
#include "engine/scene/Transform.h"
#include "game/ui/SafeAreaAdapter.h"
#include "game/ui/SortHelper.h"

using namespace game;
using engine::LogLevel;

namespace {

// Its C++ name differs from the table's UISkinPanel, which lets a test see whether a ClassName
// came from the table or from the type.
class UISkinPanelStandIn : public UIBasePanel<> {};

using UIConfigTest = uifw::UiFrameworkTest;

// Rows are compared by index, so reordering the table fails here as surely as changing a path
// does.
TEST_F(UIConfigTest, PanelTableRowsAreTheGamesScreens) {
    struct Row {
        UIPanelType type;
        UILayer layer;
        std::string path, className;
        bool dim;
    };
    const std::vector<Row> expected = {
        {UIPanelType::Bg, UILayer::Background, "Main/UIBgPanel", "UIBgPanel", false},
        {UIPanelType::Main, UILayer::Normal, "Main/UIMainPanel", "UIMainPanel", false},
        {UIPanelType::Game, UILayer::Normal, "Main/UIGamePanel", "UIGamePanel", false},
        {UIPanelType::Skin, UILayer::Normal, "Skin/UISkinPanel", "UISkinPanel", true},
        {UIPanelType::Login, UILayer::Normal, "Login/UILoginPanel", "UILoginPanel", true},
        {UIPanelType::PrivacyTips, UILayer::Normal, "Login/UIPrivacyTipsPanel", "UIPrivacyTipsPanel", true},
        {UIPanelType::BlueLightTips, UILayer::Top, "Common/BlueLightTipsPanel", "BlueLightTipsPanel", false},
        {UIPanelType::Guide, UILayer::Normal, "Common/UIGuidePanel", "UIGuidePanel", true},
    };
    const auto& table = UIConfig::PanelTable();
    // This has to stop the test on a mismatch, because the loop indexes expected by the table's
    // size.
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected[i].className);
        EXPECT_EQ(table[i].type, expected[i].type);
        EXPECT_EQ(table[i].layer, expected[i].layer);
        EXPECT_EQ(table[i].path, expected[i].path);
        EXPECT_EQ(table[i].className, expected[i].className);
        EXPECT_EQ(table[i].isBlackBg, expected[i].dim);
    }
    // Mask is a valid panel type without a table row, and the lookup answers that with null.
    EXPECT_EQ(UIConfig::TableRow(UIPanelType::Mask), nullptr);
}

TEST_F(UIConfigTest, RegisteringATypeTakesItsRowFromTheTable) {
    // Needs Skin to be unregistered at this point: a table row alone does not make a type
    // available.
    EXPECT_EQ(UIConfig::GetPanelType(UIPanelType::Skin), nullptr);
    UIConfig::Register<UISkinPanelStandIn>(UIPanelType::Skin);
    const UIPanelConfig* row = UIConfig::GetPanelType(UIPanelType::Skin);
    ASSERT_NE(row, nullptr);
    // The table stores "Skin/UISkinPanel"; registration puts "Prefab/UI/" in front of it.
    EXPECT_EQ(row->TemplatePath, "Prefab/UI/Skin/UISkinPanel");
    EXPECT_EQ(row->layer, UILayer::Normal);
    EXPECT_EQ(row->ClassName, "UISkinPanel");
    EXPECT_EQ(row->ClassType, std::type_index(typeid(UISkinPanelStandIn)));
    EXPECT_NE(dynamic_cast<UISkinPanelStandIn*>(row->Create().get()), nullptr);
    EXPECT_EQ(UIConfig::GetPanelType(UIPanelType::Mask), nullptr);

    // Registering again with a layer and path replaces the earlier config. The class name now
    // comes from the C++ type instead of the table row.
    UIConfig::Register<UISkinPanelStandIn>(UIPanelType::Skin, UILayer::Top, "Test/PanelA");
    EXPECT_EQ(UIConfig::GetPanelType(UIPanelType::Skin)->TemplatePath, "Prefab/UI/Test/PanelA");
    EXPECT_EQ(UIConfig::GetPanelType(UIPanelType::Skin)->ClassName, "UISkinPanelStandIn");
    EXPECT_EQ(PanelTypeName(UIPanelType::PrivacyTips), std::string("PrivacyTips"));
    EXPECT_EQ(LayerName(UILayer::Top), std::string("Top"));
}

TEST_F(UIConfigTest, LogicalUiSizeFromTheReferenceHeightAndTheScreen) {
    struct Case {
        float refHeight;
        engine::Vec2i screen;
        engine::Vec2i size;
    };
    const Case cases[] = {
        {1920, {1080, 1920}, {1080, 1920}}, {1920, {540, 960}, {1080, 1920}},      {1920, {1080, 2340}, {886, 1920}},
        {1920, {1920, 1080}, {3413, 1920}}, {1920.9f, {1000, 1000}, {1920, 1920}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.x * 10000 + c.screen.y);
        EXPECT_EQ(UIRoot::ComputeSize(c.refHeight, c.screen), c.size);
    }
}

// The same inset is taken off both ends so that the content stays vertically centred. In these
// cases it equals the screen height minus the safe height: with 80 at the top and 40 at the
// bottom, 2340 - 2220 = 120, giving anchors 120/2340 and 2220/2340. The horizontal anchors stay at
// 0 and 1.
TEST_F(UIConfigTest, SafeAreaRemovesTheLargerInsetAtBothEnds) {
    struct Case {
        const char* name;
        engine::Rect safe;
        engine::Vec2i screen;
        float bottom, top;  // anchor min y, anchor max y
    };
    const Case cases[] = {
        {"80 px notch at the top", {0, 0, 1080, 2340 - 80}, {1080, 2340}, 80.f / 2340, 2260.f / 2340},
        {"top 80, bottom 40", {0, 40, 1080, 2340 - 120}, {1080, 2340}, 120.f / 2340, 2220.f / 2340},
        {"whole screen", {0, 0, 1080, 2340}, {1080, 2340}, 0, 1},
        {"bottom 60 only", {0, 60, 1080, 2340 - 60}, {1080, 2340}, 60.f / 2340, 2280.f / 2340},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Vec2 min, max;
        SafeAreaAdapter::ComputeAnchors(c.safe, c.screen, min, max);
        EXPECT_FLOAT_EQ(min.x, 0);
        EXPECT_FLOAT_EQ(max.x, 1);
        EXPECT_NEAR(min.y, c.bottom, 1e-6);
        EXPECT_NEAR(max.y, c.top, 1e-6);
    }
}

TEST_F(UIConfigTest, SafeAreaAdapterRefreshesOnTheNextTenFramesOnly) {
    auto* o = engine::Scene::Create("Safe");
    // Anchors that no refresh would produce here, so an untouched transform can be told from a
    // refreshed one.
    o->rectTransform()->SetAnchors({0.2f, 0.2f}, {0.8f, 0.8f});
    auto* adapter = o->AddComponent<SafeAreaAdapter>();
    // The same safe area as the last applied one leaves the anchors alone.
    adapter->_lastSafeArea = SafeAreaAdapter::GetSafeArea();
    adapter->Refresh();
    EXPECT_EQ(o->rectTransform()->AnchorMin(), (engine::Vec2{0.2f, 0.2f}));
    // A new one is applied by the frame timer.
    adapter->_lastSafeArea = {};
    // Clearing the remembered area makes the current one count as new. The expected anchors of 0
    // and 1 mean the fixture's safe area is the whole screen.
    Frame(0.016);
    EXPECT_EQ(o->rectTransform()->AnchorMin(), (engine::Vec2{0, 0}));
    EXPECT_EQ(o->rectTransform()->AnchorMax(), (engine::Vec2{1, 1}));
    // Together with the frame above this makes 13 frames, enough for the ten-frame timer to finish
    // and remove itself.
    for (int i = 0; i < 12; ++i) Frame(0.016);
    EXPECT_EQ(Observable::TimerCount(), 0u);
    // Destroyed before its frames ran: its timer goes with it.
    auto* other = engine::Scene::Create("Safe2");
    other->AddComponent<SafeAreaAdapter>();
    // An exact count works because the first adapter's timer was just shown to be gone.
    EXPECT_EQ(Observable::TimerCount(), 1u);
    engine::GameObject::Destroy(other);
    EXPECT_EQ(Observable::TimerCount(), 0u);
}

TEST_F(UIConfigTest, AtlasesAreCachedAndAMissingOneIsReportedEveryTime) {
    pbtest::TempDir dir;
    std::filesystem::create_directories(dir.File("Atlas"));
    pbtest::WriteFile(dir.File("Atlas/Hair.json"), R"({"sprites": {"a": {"rect": [0, 0, 4, 4]}}})");
    pbtest::WriteFile(dir.File("Atlas/Hair.svg"),
                      R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"></svg>)");
    // The root must point at the temporary directory before the first atlas request, since atlas
    // paths are resolved against it.
    engine::Resources::SetRoot(dir.Path());
    ASSERT_NE(AssetsManager::GetAtlas("Hair"), nullptr);
    // With the description file gone a fresh load could not succeed, so a result from the next
    // call has to come from the cache.
    std::remove(dir.File("Atlas/Hair.json").c_str());
    EXPECT_NE(AssetsManager::GetAtlas("Hair"), nullptr);  // cached: no second load
    EXPECT_EQ(AssetsManager::GetAtlasLocalPath("Hair"), "Atlas/Hair");
    engine::LogCapture log;
    EXPECT_EQ(AssetsManager::GetSprite("Nope", "a"), nullptr);
    EXPECT_EQ(AssetsManager::GetSprite("Nope", "a"), nullptr);
    // Two requests give two errors: a failed lookup is not remembered and does not silence the
    // next one.
    EXPECT_EQ(log.Count(LogLevel::Error, "图集找不到 图集名称：Nope"), 2);
    EXPECT_FALSE(AssetsManager::LoadFont(FontName::CRIT_NUMBER).has_value());
    EXPECT_EQ(AtlasTypeName(AtlasType::Weapons), std::string("Weapons"));
}

// The same "greater" comparator sorts ascending in SelectSort and BubbleSort but descending in
// Insert, where {1, 3, 2} becomes {3, 2, 1}. Swapping one routine for another can therefore
// reverse a list.
TEST_F(UIConfigTest, SortingRoutinesAndTheirConventions) {
    auto greater = [](const int& x, const int& y) { return x > y; };
    std::vector<int> v{3, 1, 2};
    SortHelper<int>::SelectSort(v, greater);
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3}));
    v = {3, 1, 2, 5, 4};
    SortHelper<int>::BubbleSort(v, greater);
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5}));
    v = {1, 3, 2};
    SortHelper<int>::Insert(v, greater);
    EXPECT_EQ(v, (std::vector<int>{3, 2, 1}));

    // Covers an empty list, a single element, duplicates and a fully reversed run.
    const std::vector<std::vector<int>> inputs = {{5, 3, 8, 1}, {}, {1}, {2, 2, 1, 2}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
    for (const auto& in : inputs) {
        auto sorted = in;
        std::sort(sorted.begin(), sorted.end());
        auto q = in, s = in, b = in;
        // Quick takes inclusive bounds, so four elements are sorted with 0 and 3. An empty list
        // would give an upper bound of -1 and is skipped.
        if (!q.empty()) IntSortHelper::Quick(q, 0, static_cast<int>(q.size()) - 1);
        IntSortHelper::Selection(s);
        IntSortHelper::Bubble(b);
        EXPECT_EQ(q, sorted);
        EXPECT_EQ(s, sorted);
        EXPECT_EQ(b, sorted);
    }
}

}  // namespace
