/*
 * Turns the ring of beads by tap, swipe, key and bead click, and compares the slot an item holds,
 * the beads reported as counted, and the position, scale and drawing order of its node. A step
 * changes the slots and reports the bead at once, while the nodes travel there over the next
 * frames. The tests therefore read PosId and the counted list straight after the input, but let
 * time pass before they read a node. Those that need a ring open it through the fixture, which
 * also listens for the counted beads.
 */
#include "game/screens/RotationImage2D.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/data/PropertyId.h"
#include "game/screens/GameScreenFixture.h"
#include "game/screens/SettingPanel.h"
#include "game/ui/UIImageComp.h"

using namespace game;
using engine::InputEventType;
using engine::LogLevel;

namespace {

class RotationImageTest : public gamescreen::GameScreenTest {
protected:
    // The listener is registered before a ring exists, so a bead wrongly counted while the ring is
    // built would show up in the list too.
    void SetUp() override {
        GameScreenTest::SetUp();
        EventDispatcher::Register(EventsType::OnClickBead, counter);
    }
    // Keeps the panel for the other helpers and gives null when it could not be opened, which the
    // tests assert against before they go on.
    RotationImage2D* OpenRing() {
        panel = Open();
        return panel ? panel->rotationImage() : nullptr;
    }
    // Needs a successful OpenRing first, since it goes through the stored panel without a check.
    engine::Vec2 RingCentre() { return Centre(panel->rotationImage()->node()); }

    std::vector<int> counted;  // Index of every counted bead
    // Appends instead of tallying, so a test can see the order of the beads and a bead counted
    // twice.
    Action<const Bead&> counter{[this](const Bead& b) { counted.push_back(b.Index); }};
    UIGamePanel* panel = nullptr;
};

// Over one turn x rises to a quarter of the width, falls through 0 to the negative quarter and
// returns; the scale falls evenly to its minimum at half a turn and climbs back. For 0.125 this
// gives 1176 * 0.125 = 147 and 1.3 - 0.8 * 0.25 = 1.1.
TEST_F(RotationImageTest, PositionFormulasFollowTheTriangleWaveAndRejectRatiosOutsideZeroToOne) {
    struct Case {
        float ratio, x, scale;
    } cases[] = {{0, 0, 1.3f},        {0.125f, 147, 1.1f},  {0.25f, 294, 0.9f}, {0.5f, 0, 0.5f},
                 {0.75f, -294, 0.9f}, {0.875f, -147, 1.1f}, {1, 0, 1.3f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(RotationImage2D::GetX(c.ratio, 1176), c.x, 1e-3) << c.ratio;
        EXPECT_NEAR(RotationImage2D::GetScale(c.ratio, 1.3f, 0.5f), c.scale, 1e-5) << c.ratio;
    }
    engine::LogCapture log;
    for (float bad : {-0.01f, 1.01f}) {
        EXPECT_EQ(RotationImage2D::GetX(bad, 1176), 0);
        EXPECT_EQ(RotationImage2D::GetScale(bad, 1.3f, 0.5f), 0);
    }
    // Two bad ratios through two functions make four errors; each call logs its own and returns 0.
    EXPECT_EQ(log.Count(LogLevel::Error, "比列必须在0-1之间"), 4);
}

TEST_F(RotationImageTest, TwelvePositionsWithTheirDrawingOrderAndBeadsSettleThereHalfwayOrdered) {
    // The capture has to begin before the ring opens, because the lines counted below are logged
    // while it is built.
    engine::LogCapture log;
    RotationImage2D* ring = OpenRing();
    ASSERT_NE(ring, nullptr);
    struct Row {
        float x, scale;
        int order;
    } expected[12] = {{0, 1.3f, 11},       {98, 1.16667f, 10}, {196, 1.03333f, 8},  {294, 0.9f, 6},
                      {196, 0.76667f, 4},  {98, 0.63333f, 1},  {0, 0.5f, 0},        {-98, 0.63333f, 2},
                      {-196, 0.76667f, 3}, {-294, 0.9f, 5},    {-196, 1.03333f, 7}, {-98, 1.16667f, 9}};
    ASSERT_EQ(ring->posDatas.size(), 12u);
    ASSERT_EQ(ring->itemList.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(ring->posDatas[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(ring->posDatas[i].scale, expected[i].scale, 1e-4) << i;
        EXPECT_EQ(ring->posDatas[i].order, expected[i].order) << i;
        EXPECT_EQ(ring->itemList[i]->PosId, i);
        EXPECT_EQ(ring->itemList[i]->beadData().Index, i);
    }
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "水平坐标x"), 12);
    EXPECT_EQ(log.Count(LogLevel::Info, "图片0：水平坐标x = 0,缩放大小scale = 1.3"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "图片3：水平坐标x = 294,缩放大小scale = 0.9"), 1);

    // Pooled beads start at the centre and spread out; the order changes halfway.
    auto* back = ring->itemList[6]->node();
    Run(0.2, 0.05);
    EXPECT_NE(back->SiblingIndex(), 0);
    Run(0.1, 0.05);
    EXPECT_EQ(back->SiblingIndex(), 0);
    Run(0.3, 0.05);
    for (int i = 0; i < 12; ++i) {
        auto* n = ring->itemList[i]->node();
        EXPECT_NEAR(n->rectTransform()->AnchoredPosition().x, expected[i].x, 1e-2) << i;
        EXPECT_NEAR(n->transform().LocalScale().x, expected[i].scale, 1e-4) << i;
        EXPECT_EQ(n->SiblingIndex(), expected[i].order) << i;
        // Depth is expressed by the local scale alone; the node's own size stays the same in all
        // twelve slots.
        EXPECT_EQ(n->rectTransform()->SizeDelta(), (engine::Vec2{128, 128}));
    }
    EXPECT_EQ(ring->itemList[0]->icon()->widget()->SpritePath(), "UI/FoZhu/201");
    EXPECT_TRUE(counted.empty()) << "building the ring counts nothing";
}

TEST_F(RotationImageTest, ReleaseAtOrBelowThePressTurnsOneBeadAndVibratesWhenTheSettingIsOn) {
    struct Case {
        const char* name;
        float dy;  // release height minus press height (y grows upward)
        int vibrate;
        bool turns;
    } cases[] = {{"tap", 0, 1, true},
                 {"swipe down", -80, 1, true},
                 {"swipe up", 80, 1, false},
                 {"tap without vibration", 0, 0, true}};
    RotationImage2D* ring = OpenRing();
    ASSERT_NE(ring, nullptr);
    // The cases share one ring, and each starts from where the last one left it. Slots and pulses
    // are therefore noted anew and compared as differences.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataMgr::SetValue<int>(PropertyId::Vibrate, c.vibrate);
        counted.clear();
        const size_t vibrations = headless->Vibrations().size();
        std::vector<int> before;
        for (auto* item : ring->itemList) before.push_back(item->PosId);
        // The item in slot 1 is the next to reach the front, so it is the bead that a turn must
        // report.
        const int atOne = static_cast<int>(std::find(before.begin(), before.end(), 1) - before.begin());

        // Pressing 40 above the centre keeps the downward swipe of 80 near the middle: it ends 40
        // below.
        const engine::Vec2 press = RingCentre() + engine::Vec2{0, 40};
        Send(InputEventType::PointerDown, press);
        Send(InputEventType::PointerMove, press + engine::Vec2{0, c.dy});
        Send(InputEventType::PointerUp, press + engine::Vec2{0, c.dy});

        if (c.turns) {
            EXPECT_EQ(counted, std::vector<int>{ring->itemList[atOne]->beadData().Index});
            // Adding 11 modulo 12 is one step back without going negative: slot 0 goes to 11 and
            // slot 1 to 0.
            for (size_t i = 0; i < 12; ++i) EXPECT_EQ(ring->itemList[i]->PosId, (before[i] + 11) % 12);
        } else {
            EXPECT_TRUE(counted.empty());
            for (size_t i = 0; i < 12; ++i) EXPECT_EQ(ring->itemList[i]->PosId, before[i]);
        }
        // A pulse needs both a turn and the setting; the upward swipe has the setting on and still
        // must not vibrate.
        EXPECT_EQ(headless->Vibrations().size() - vibrations, c.turns && c.vibrate == 1 ? 1u : 0u);
        Run(0.6);
    }
}

TEST_F(RotationImageTest, TwelveStepsCountEveryBeadOnceAndBringTheRingBack) {
    RotationImage2D* ring = OpenRing();
    ASSERT_NE(ring, nullptr);
    for (int step = 0; step < 12; ++step) {
        Tap(RingCentre());
        // Reordering alone takes more than 0.2 seconds, so each tap lands while earlier moves are
        // still running. The slots must not depend on those having finished.
        Run(0.1);  // steps overlap their moves
    }
    // Bead 0 starts at the front and is not counted there; it comes last, when the full turn
    // brings it back.
    EXPECT_EQ(counted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
    Run(1.0);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ring->itemList[i]->PosId, i);
        EXPECT_NEAR(ring->itemList[i]->node()->rectTransform()->AnchoredPosition().x, ring->posDatas[i].x, 1e-2);
        EXPECT_EQ(ring->itemList[i]->node()->SiblingIndex(), ring->posDatas[i].order);
    }
}

TEST_F(RotationImageTest, SpaceAndReturnTurnTheRingLikeATapWhileItIsShown) {
    RotationImage2D* ring = OpenRing();
    ASSERT_NE(ring, nullptr);
    DataMgr::SetValue<int>(PropertyId::Vibrate, 1);
    Key(engine::KeyCode::Space);
    Key(engine::KeyCode::Space, false);
    Key(engine::KeyCode::Return);
    Key(engine::KeyCode::Return);  // held: the OS repeats the key-down
    Key(engine::KeyCode::Return);
    Key(engine::KeyCode::A);
    EXPECT_EQ(counted, (std::vector<int>{1, 2})) << "a held key counts one bead, not one per repeat";
    EXPECT_EQ(headless->Vibrations().size(), 2u);
    Key(engine::KeyCode::Return, false);
    Key(engine::KeyCode::Return);
    Key(engine::KeyCode::Return, false);
    EXPECT_EQ(counted, (std::vector<int>{1, 2, 3}));

    Key(engine::KeyCode::Space);  // held while the settings view opens over the ring
    panel->OnClickSettingBtn();
    // This release arrives while the settings cover the ring. The ring must still learn that the
    // key is up, or it would take the next real press for a repeat.
    Key(engine::KeyCode::Space, false);
    Key(engine::KeyCode::Space);
    EXPECT_EQ(counted.size(), 4u) << "the settings view over the ring takes the keys";
    Key(engine::KeyCode::Space, false);
    panel->settingPanel()->SetActive(false);
    Key(engine::KeyCode::Space);
    Key(engine::KeyCode::Space, false);
    EXPECT_EQ(counted.size(), 5u) << "a release under the settings view does not swallow the next press";
    // Closing with false hides the panel and keeps it, so the ring still exists when the key
    // arrives.
    ui->ClosePanel(UIPanelType::Game, false);
    Key(engine::KeyCode::Space);
    EXPECT_EQ(counted.size(), 5u) << "a hidden ring does not turn";
}

TEST_F(RotationImageTest, BeadClickStepsInThePointersHorizontalDirection) {
    RotationImage2D* ring = OpenRing();
    ASSERT_NE(ring, nullptr);
    engine::PointerEventData e;
    // The sign of the horizontal movement sets the direction and its size does not matter: 12 and
    // -3 both move one bead.
    e.delta = {12, 0};
    ring->itemList[0]->OnPointerClick(e);  // +1: the bead left of the front (11) comes to it
    e.delta = {-3, 0};
    ring->itemList[0]->OnPointerClick(e);  // back
    EXPECT_EQ(counted, (std::vector<int>{11, 0}));
    // One step each way has to cancel out in the item's offset as well as in its slot.
    EXPECT_EQ(ring->itemList[0]->offset, 0);
}

TEST_F(RotationImageTest, BraceletsOfOtherThanTwelveBeadsShowAsManyPositionsAndNeverIndexPast) {
    for (size_t n : {size_t{0}, size_t{5}, size_t{13}}) {
        SCOPED_TRACE(n);
        std::vector<Bead>* beads = PrayerBeadsInterface::GetBeads();
        ASSERT_NE(beads, nullptr);
        Bead model = (*beads)[0];
        beads->clear();
        for (size_t i = 0; i < n; ++i) {
            model.Index = static_cast<int>(i);
            beads->push_back(model);
        }
        engine::LogCapture log;
        RotationImage2D* ring = OpenRing();
        ASSERT_NE(ring, nullptr);
        // Builds the ring again from the replaced bead list on an open panel, so this path is
        // covered besides the opening.
        ring->Setting();
        EXPECT_GE(log.CountContaining(LogLevel::Warning, "instead of 12"), 1);
        EXPECT_EQ(ring->itemList.size(), n);
        EXPECT_EQ(ring->posDatas.size(), n);
        counted.clear();
        for (size_t i = 0; i < n + 1; ++i) Tap(RingCentre());
        // One tap more than there are beads forces a wrap. Five beads give six counts but five
        // distinct indexes; an empty ring takes its single tap and counts nothing.
        EXPECT_EQ(counted.size(), n == 0 ? 0u : n + 1);
        std::set<int> distinct(counted.begin(), counted.end());
        EXPECT_EQ(distinct.size(), n);
        Run(0.6);
        // Closing with true destroys the panel, so the next size starts with a new ring.
        ui->ClosePanel(UIPanelType::Game, true);
    }
}

TEST_F(RotationImageTest, RebuildsReuseThePooledBeadsOfTheRing) {
    RotationImage2D* ring = OpenRing();
    ASSERT_NE(ring, nullptr);
    std::set<RotationImageItem*> first(ring->itemList.begin(), ring->itemList.end());
    // Moves the beads off their starting slots and leaves their moves running, so the rebuild has
    // something to undo.
    Tap(RingCentre());
    ring->Setting();
    std::set<RotationImageItem*> second(ring->itemList.begin(), ring->itemList.end());
    // The sets hold pointers, so equality means the very same items were used again, in whatever
    // order.
    EXPECT_EQ(first, second);
    EXPECT_EQ(UIItemPool::IdleCount(RotationImage2D::kItemPath), 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ring->itemList[i]->PosId, i);
    ui->ClosePanel(UIPanelType::Game, true);
    EXPECT_EQ(UIItemPool::IdleCount(RotationImage2D::kItemPath), 12) << "a destroyed ring gives its beads back";
    Run(1.0);  // pending moves and order waits of the returned beads do nothing
}

}  // namespace
