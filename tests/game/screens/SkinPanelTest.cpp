// The skin screen through the real event path: items, lock texts, drag and drop onto a
// bead, scrolling, adverts through the channel and its network, and the faults of an
// empty bracelet, a stale drag and a reward arriving after the panel is gone.
#include "game/screens/UISkinPanel.h"

#include <string>
#include <vector>

#include "ads/AdTestSupport.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "game/audio/AudioHelper.h"
#include "game/config/ConfigManager.h"
#include "game/core/Observable.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SkinInterface.h"
#include "game/screens/GameScreenFixture.h"
#include "game/services/AdsSDK.h"
#include "game/services/SdkManager.h"
#include "game/ui/UIImageComp.h"

using namespace game;
using engine::InputEventType;
using engine::Vec2;

namespace {

// One skin for Skins(). The level and the advert count are separate gates, so {214, 1, 2} is open
// by level from the start but still needs two watched adverts.
struct SkinRow {
    int id;
    int unlockLevel;
    int unlockAd;
};

// Builds on the screen fixture and adds an advert channel under the test's control. Its time moves
// only when a test calls Tick, and its callbacks wait in the queue until Drain, so a test can stop
// between a load, a reward and a close.
class SkinPanelTest : public gamescreen::GameScreenTest {
protected:
    // The poster and the channel factory go in before OnInitialize, because the channel is made
    // there and its callbacks go through the poster. The Drain at the end delivers the network's
    // start-up answer; without it the first request would be dropped.
    void SetUp() override {
        GameScreenTest::SetUp();
        UISkinPanel::Register();
        SdkManager::SetPoster(queue.Poster());
        ads::AdSettings network = adstest::TestSettings();
        // WatchAdvert steps by these two numbers: 0.1 s answers a load and 2 s plays a video to
        // its end. Change them together.
        network.loadLatencySeconds = 0.1;
        network.videoSeconds = 2;
        SdkManager::SetAdsChannelFactory([this, network]() -> std::unique_ptr<Sdk::IAdsChannel> {
            AdsSDK::Config config;
            config.network = network;
            ads::AdEnvironment env;
            env.presenter = &presenter;
            auto made = std::make_unique<AdsSDK>(config, env);
            // The manager takes ownership through the returned unique_ptr. The fixture keeps only
            // this raw pointer, so that tests can tick the channel.
            channel = made.get();
            return made;
        });
        SdkManager::Ins().OnInitialize();
        queue.Drain();
    }

    // The current bracelet (Merit) gets exactly these skins, in this order.
    void Skins(const std::vector<SkinRow>& rows) {
        std::string table;
        for (const SkinRow& s : rows) {
            const std::string id = std::to_string(s.id);
            // Each row is the id, an equals sign and a JSON object. The numbers derive from the id
            // so that a test can predict the details: 201 gets exp 201 - 200 = 1 and a second
            // savvy value of 201 - 198 = 3, while 202 gets 2 and 4.
            table += id + "={\"id\":" + id + ",\"name\":\"皮" + id +
                     "\",\"type\":0,\"exp\":" + std::to_string(s.id - 200) + ",\"savvy\":[10," +
                     std::to_string(s.id - 198) +
                     "],\"proficiency\":50,\"gain\":1,\"icon\":\"\",\"unlock\":" + std::to_string(s.unlockLevel) +
                     ",\"ADunlock\":" + std::to_string(s.unlockAd) + ",\"Sound\":1}\n";
        }
        ConfigManager::LoadTableText("CfgSkin", table);
        // Removes the skins that are already there, so the left grid holds these rows and nothing
        // else, and index 0 is the first row.
        DataMgr::AllRemove<BeadSkin>();
        for (const SkinRow& s : rows) SkinInterface::AddBeadSkin(s.id, s.unlockLevel, s.unlockAd, 0);
    }

    // Gives null when the opened panel is not a UISkinPanel, as when it was not registered.
    UISkinPanel* Open() { return dynamic_cast<UISkinPanel*>(ui->OpenPanel(UIPanelType::Skin)); }

    // Through the backend, as the player's pointer (the drag image reads the frame
    // service's pointer position, fed from the same events).
    void Pointer(InputEventType type, Vec2 p) { Send(type, p); }
    // Moves in equal steps from one point to the other. With 8 steps over 80 units the pointer
    // stops at 10, 20 and so on up to 80, so the last move lands on the target itself before the
    // release. Pass release = false to look at the panel in the middle of a drag; the test must
    // then send the PointerUp itself.
    void Drag(Vec2 from, Vec2 to, int steps = 8, bool release = true) {
        Pointer(InputEventType::PointerDown, from);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            Pointer(InputEventType::PointerMove, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        if (release) Pointer(InputEventType::PointerUp, to);
    }

    // Finds a skin by its place in the grid, which is its row in Skins(). Gives null past the end.
    static engine::GameObject* LeftItem(UISkinPanel* panel, int i) {
        auto* item = panel->LeftGrid()->GetItem(i);
        return item ? item->node() : nullptr;
    }
    // Finds a bead by its own Index and not by its place in the grid. Items whose node is inactive
    // are passed over, so the result is one the player can see.
    static engine::GameObject* BeadItem(UISkinPanel* panel, int index) {
        for (UISkinBeadItem* item : panel->RightGrid()->ToArray())
            if (item->Data().Index == index && item->node()->ActiveSelf()) return item->node();
        return nullptr;
    }
    static std::string TextOf(engine::GameObject* o, const std::string& path) {
        engine::GameObject* child = o ? o->Find(path) : nullptr;
        auto* text = child ? child->GetComponent<engine::Text>() : nullptr;
        return text ? text->GetText() : "<none>";
    }
    // Gives null for a wrong path. Most callers use the result at once, so the path has to exist.
    static engine::Image* ImageOf(engine::GameObject* o, const std::string& path) {
        engine::GameObject* child = o ? o->Find(path) : nullptr;
        return child ? child->GetComponent<engine::Image>() : nullptr;
    }
    // Reads the bead data and not the screen, so a test can tell a real change of skin from a
    // redrawn icon. -1 means there is no such bead.
    static int SkinOfBead(int index) {
        Bead* bead = PrayerBeadsInterface::GetBeadItem(index);
        return bead ? bead->SkinId : -1;
    }
    // The adverts still to watch, read from the skin data. 0 means none are left, and -1 means the
    // skin is not in the list.
    static int AdsLeft(int skinId) {
        for (const auto& s : SkinInterface::GetBeads())
            if (s->Id == skinId) return s->UnlockAd;
        return -1;
    }
    // The advert on screen, watched to its end and closed.
    void WatchAdvert() {
        // Ticking passes the load time, but the video reaches the presenter only once the queued
        // callbacks run. Every step here therefore pairs its action with a Drain.
        channel->Tick(0.1);
        queue.Drain();
        // A failed ASSERT in a helper returns from the helper only. The calling test goes on, and
        // its own checks then fail too.
        ASSERT_TRUE(presenter.video) << "no advert on screen";
        // Plays the whole 2 s video, which earns the reward. The advert stays on screen until it
        // is closed below.
        channel->Tick(2);
        queue.Drain();
        presenter.videoControls.close();
        queue.Drain();
    }

    // Holds the callbacks posted by the channel until a test drains them.
    adstest::Queue queue;
    adstest::RecordingPresenter presenter;
    // Not owned. Set when the factory runs inside OnInitialize.
    AdsSDK* channel = nullptr;
};

TEST_F(SkinPanelTest, OpensWithTheBraceletsSkinsAndBeadsAndSelectsTheFirstOfEach) {
    // The rows mix free skins, level locks and advert locks. All six must be listed, since a
    // locked skin is shown and not left out.
    Skins({{201, 1, 0}, {202, 6, 0}, {203, 1, 4}, {213, 12, 0}, {214, 1, 2}, {215, 20, 3}});
    UISkinPanel* panel = Open();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->LeftGrid()->Count(), 6);
    // The twelve beads come from the bracelet of the base fixture, with indices 0 to 11.
    EXPECT_EQ(panel->RightGrid()->Count(), 12);
    EXPECT_TRUE(LeftItem(panel, 0)->Find("Light")->ActiveSelf());
    EXPECT_FALSE(LeftItem(panel, 1)->Find("Light")->ActiveSelf());
    EXPECT_TRUE(BeadItem(panel, 0)->Find("Light")->ActiveSelf());
    EXPECT_FALSE(BeadItem(panel, 1)->Find("Light")->ActiveSelf());
    // The name carries the bead's index and the tag marks it as a drop target. IsPinball relies on
    // both, as the SkinPanelDrops table shows.
    EXPECT_EQ(BeadItem(panel, 7)->Name(), "7");
    EXPECT_EQ(BeadItem(panel, 7)->Tag(), "Pinball");
    EXPECT_EQ(TextOf(panel->node(), "LeftTextView/Name"), "皮201");
    // Both numbers come from the formulas in Skins(): 201 - 200 = 1 here and 201 - 198 = 3 below.
    EXPECT_EQ(TextOf(panel->node(), "LeftTextView/NumbertList/Exp"), "1");
    EXPECT_EQ(TextOf(panel->node(), "LeftTextView/NumbertList/Arousal"), "3");
    EXPECT_EQ(TextOf(panel->node(), "LeftTextView/ProficiencyText"), "熟练度:0");
    EXPECT_EQ(TextOf(panel->node(), "RightTextView/Index"), "0");
    EXPECT_TRUE(presenter.video == std::nullopt);  // the first skin needs no advert
}

// One lock state. The bracelet is brought to the given level and the skin is put second in the
// list, behind the free skin 201, so it is not the one selected on opening.
struct LockCase {
    const char* name;
    int level;
    SkinRow skin;
    std::string text;
    bool unlocked;
};

class SkinPanelLocks : public SkinPanelTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(SkinPanelLocks, TextColourAndLock) {
    const LockCase& c = GetParam();
    Skins({{201, 1, 0}, c.skin});
    // Set before the panel opens, so the items are built with this level and the case does not
    // depend on a later refresh.
    PrayerBeadsInterface::ChangeBraceletLevel(c.level);
    UISkinPanel* panel = Open();
    engine::GameObject* item = LeftItem(panel, 1);
    ASSERT_TRUE(item);
    EXPECT_EQ(TextOf(item, "Text"), c.text);
    EXPECT_EQ(panel->LeftGrid()->GetItem(1)->isUnlock, c.unlocked);
    // Compares two truth values: the icon must be white when the skin is unlocked and some other
    // colour when it is not.
    EXPECT_EQ(ImageOf(item, "Icon")->GetColor() == engine::Color::White(), c.unlocked);
    EXPECT_EQ(item->Find("Lock")->ActiveSelf(), !c.unlocked);
    EXPECT_EQ(ImageOf(item, "Icon")->SpritePath(), "UI/FoZhu/" + std::to_string(c.skin.id));
}

// LevelFirst has both locks closed, level 3 of 5 and two adverts due, and the level text wins.
// LevelReached has level 5 for a skin that needs 5, so reaching the level is enough and it need
// not be passed.
INSTANTIATE_TEST_SUITE_P(Table, SkinPanelLocks,
                         ::testing::Values(LockCase{"AdvertsDue", 1, {214, 1, 2}, "广告X2", false},
                                           LockCase{"LevelFirst", 3, {202, 5, 2}, "5级解锁", false},
                                           LockCase{"LevelOnly", 3, {202, 5, 0}, "5级解锁", false},
                                           LockCase{"LevelReached", 5, {202, 5, 0}, "", true},
                                           LockCase{"Free", 1, {213, 1, 0}, "", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SkinPanelTest, DraggingAnUnlockedSkinOntoBead7ReskinsIt) {
    Skins({{201, 1, 0}, {202, 1, 0}});
    UISkinPanel* panel = Open();
    const Vec2 from = Centre(LeftItem(panel, 1));
    const Vec2 to = Centre(BeadItem(panel, 7));
    // The pointer stays down over bead 7, so the drag image can be checked before the drop.
    Drag(from, to, 8, false);
    EXPECT_TRUE(panel->BallIcon()->ActiveSelf());
    EXPECT_EQ(ImageOf(panel->node(), "BallIcon")->SpritePath(), "UI/FoZhu/202");
    // The drag image follows the pointer.
    EXPECT_NEAR(Centre(panel->BallIcon()->node()).x, to.x, 1.0);
    EXPECT_NEAR(Centre(panel->BallIcon()->node()).y, to.y, 1.0);
    Pointer(InputEventType::PointerUp, to);
    EXPECT_FALSE(panel->BallIcon()->ActiveSelf());
    EXPECT_EQ(SkinOfBead(7), 202);
    EXPECT_EQ(ImageOf(BeadItem(panel, 7), "Icon")->SpritePath(), "UI/FoZhu/202");
    // Checks all twelve beads, so a drop that reskins the whole bracelet or a neighbour would fail
    // here.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(SkinOfBead(i), i == 7 ? 202 : 201) << i;
    // The drop changes neither the details nor the selection.
    EXPECT_EQ(TextOf(panel->node(), "RightTextView/Index"), "0");
    EXPECT_TRUE(BeadItem(panel, 0)->Find("Light")->ActiveSelf());
}

TEST_F(SkinPanelTest, ADropOnEmptySpaceOrOnTheSkinsChangesNothing) {
    Skins({{201, 1, 0}, {202, 1, 0}});
    UISkinPanel* panel = Open();
    const Vec2 from = Centre(LeftItem(panel, 1));
    // Two places that must refuse the drop: the title, which is no grid item, and a skin item,
    // which belongs to the left grid and not to the beads.
    for (Vec2 to : {Centre(panel->node()->Find("Title")), Centre(LeftItem(panel, 0))}) {
        Drag(from, {to.x + 1, to.y});
        EXPECT_FALSE(panel->BallIcon()->ActiveSelf());
    }
    for (int i = 0; i < 12; ++i) EXPECT_EQ(SkinOfBead(i), 201);
}

TEST_F(SkinPanelTest, ALockedSkinNeverDrags) {
    Skins({{201, 1, 0}, {202, 9, 0}});
    UISkinPanel* panel = Open();
    // Held down at the end, because after a release the image would be hidden for an unlocked skin
    // as well and the check would prove nothing.
    Drag(Centre(LeftItem(panel, 1)), Centre(BeadItem(panel, 3)), 8, false);
    EXPECT_FALSE(panel->BallIcon()->ActiveSelf());
    Pointer(InputEventType::PointerUp, Centre(BeadItem(panel, 3)));
    EXPECT_EQ(SkinOfBead(3), 201);
}

TEST_F(SkinPanelTest, AVerticalDragOnAnItemScrollsTheListAndDragsNoSkin) {
    std::vector<SkinRow> many;
    // Twelve free skins make the list long enough to scroll. Since none of them is locked, a lock
    // cannot be the reason that no skin is dragged.
    for (int id = 201; id <= 212; ++id) many.push_back({id, 1, 0});
    Skins(many);
    UISkinPanel* panel = Open();
    engine::RectTransform* content = panel->LeftGrid()->uiRect();
    const float before = content->AnchoredPosition().y;
    const Vec2 from = Centre(LeftItem(panel, 2));
    // 10 units across and 150 along the list, so the movement is clearly vertical. The drags that
    // carry a skin go from the left grid towards the right one instead.
    Drag(from, {from.x + 10, from.y + 150});
    EXPECT_FALSE(panel->BallIcon()->ActiveSelf());
    // A loose bound: a third of the 150 units is enough to prove that the list scrolled, without
    // fixing the exact distance.
    EXPECT_GT(content->AnchoredPosition().y, before + 50);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(SkinOfBead(i), 201);
}

TEST_F(SkinPanelTest, EachWatchedAdvertLowersTheCountByOneUntilTheSkinIsFree) {
    Skins({{201, 1, 0}, {214, 1, 2}});
    UISkinPanel* panel = Open();
    // Tapping a skin that still needs adverts starts one. The busy flag is set at the tap, before
    // the load has answered.
    Tap(Centre(LeftItem(panel, 1)));
    EXPECT_TRUE(SdkManager::isPlayingAd);
    WatchAdvert();
    // One watched advert takes the count from 2 to 1, and the item on screen is refreshed without
    // reopening the panel.
    EXPECT_EQ(AdsLeft(214), 1);
    EXPECT_EQ(TextOf(LeftItem(panel, 1), "Text"), "广告X1");
    EXPECT_FALSE(panel->LeftGrid()->GetItem(1)->isUnlock);
    // A tap while the advert still loads starts nothing more.
    Tap(Centre(LeftItem(panel, 1)));
    Tap(Centre(LeftItem(panel, 1)));
    // One request is the advert already watched and the other comes from the first of the two
    // taps. The second tap found the busy flag set and sent nothing.
    EXPECT_EQ(channel->Network().Requests().size(), 2u);
    WatchAdvert();
    // The second advert takes the count from 1 to 0, which opens the skin, since its level was
    // already reached.
    EXPECT_EQ(AdsLeft(214), 0);
    EXPECT_EQ(TextOf(LeftItem(panel, 1), "Text"), "");
    EXPECT_TRUE(panel->LeftGrid()->GetItem(1)->isUnlock);
    EXPECT_EQ(ImageOf(LeftItem(panel, 1), "Icon")->GetColor(), engine::Color::White());
    // Free now: a tap shows it without an advert, and it drags.
    Tap(Centre(LeftItem(panel, 1)));
    EXPECT_FALSE(SdkManager::isPlayingAd);
    Drag(Centre(LeftItem(panel, 1)), Centre(BeadItem(panel, 7)));
    EXPECT_EQ(SkinOfBead(7), 214);
}

// While the advert is on screen the music holds; it goes on where it was after the close.
TEST_F(SkinPanelTest, TheMusicPausesWhileTheAdvertShows) {
    Skins({{201, 1, 0}, {214, 1, 2}});
    AudioHelper::PlayBackground("Bg");
    // Finds the music by its clip path, as other sounds may be playing too. When no music is found
    // the helper reports a failure itself, because a plain false would read as music that is
    // running.
    auto musicPaused = [this] {
        for (const auto& [voice, v] : audio.voices) {
            auto clip = audio.clips.find(v.clip);
            if (clip != audio.clips.end() && clip->second.find("Background") != std::string::npos) return v.paused;
        }
        ADD_FAILURE() << "no background music playing";
        return false;
    };
    // Proves that the music runs before the advert, so the pause seen later is due to the advert.
    ASSERT_FALSE(musicPaused());
    UISkinPanel* panel = Open();
    Tap(Centre(LeftItem(panel, 1)));
    channel->Tick(0.1);
    queue.Drain();
    ASSERT_TRUE(presenter.video);
    EXPECT_TRUE(musicPaused());
    // The video ends here and the reward is earned, yet the music must wait for the close and not
    // for the end of playing.
    channel->Tick(2);
    queue.Drain();
    EXPECT_TRUE(musicPaused());  // played to the end, still on screen
    presenter.videoControls.close();
    queue.Drain();
    EXPECT_FALSE(musicPaused());
}

TEST_F(SkinPanelTest, AnAdvertClosedEarlyChangesNothing) {
    Skins({{201, 1, 0}, {214, 1, 2}});
    UISkinPanel* panel = Open();
    Tap(Centre(LeftItem(panel, 1)));
    channel->Tick(0.1);
    queue.Drain();
    // A video closed before its end needs a confirmation as well, so both controls are used. The 2
    // s were never played and no reward is due.
    presenter.videoControls.close();
    presenter.videoControls.confirmClose();
    queue.Drain();
    EXPECT_EQ(AdsLeft(214), 2);
    EXPECT_FALSE(SdkManager::isPlayingAd);
}

// The panel is closed while the video is on screen, so the reward arrives for an item that is no
// longer shown. The count lives in the skin data and must fall all the same, from 2 to 1.
TEST_F(SkinPanelTest, ARewardAfterThePanelClosedStillCountsAndTouchesNoItem) {
    Skins({{201, 1, 0}, {214, 1, 2}});
    UISkinPanel* panel = Open();
    Tap(Centre(LeftItem(panel, 1)));
    channel->Tick(0.1);
    queue.Drain();
    panel->OnClickCloseBtn();
    EXPECT_FALSE(panel->IsShowing);
    channel->Tick(2);
    queue.Drain();
    EXPECT_EQ(AdsLeft(214), 1);
    EXPECT_EQ(panel->LeftGrid()->Count(), 0);  // the hidden grid gave its items back
    // Reopened, the panel shows the count the reward left.
    panel = Open();
    EXPECT_EQ(TextOf(LeftItem(panel, 1), "Text"), "广告X1");
}

// Goes one step further than closing: the panel object itself is destroyed before the reward
// arrives, so the reward callback must not reach for it.
TEST_F(SkinPanelTest, ARewardAfterThePanelWasDestroyedStillCounts) {
    Skins({{201, 1, 0}, {214, 1, 2}});
    UISkinPanel* panel = Open();
    Tap(Centre(LeftItem(panel, 1)));
    channel->Tick(0.1);
    queue.Drain();
    ui->ClosePanel(UIPanelType::Skin, true);
    // The panel pointer is not used again after this line. The result is read from the skin data
    // alone.
    ui->DestroyPanel(panel);
    channel->Tick(2);
    queue.Drain();
    EXPECT_EQ(AdsLeft(214), 1);
}

TEST_F(SkinPanelTest, ABraceletWithoutSkinsOrBeadsShowsEmptyListsAndNoDetails) {
    ConfigManager::LoadTableText("CfgSkin", "");
    DataMgr::AllRemove<BeadSkin>();
    // Empties the current bracelet's own bead list, so the right grid has nothing to show either.
    PrayerBeadsInterface::GetBeads()->clear();
    UISkinPanel* panel = Open();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->LeftGrid()->Count(), 0);
    EXPECT_EQ(panel->RightGrid()->Count(), 0);
    // With no first skin or bead to select, both detail views are hidden instead of showing old or
    // default values.
    EXPECT_FALSE(panel->LeftContent()->ActiveSelf());
    EXPECT_FALSE(panel->RightContent()->ActiveSelf());
    // Closing must also work when both grids are empty.
    panel->OnClickCloseBtn();
}

TEST_F(SkinPanelTest, ADragCutShortByHidingEndsThereAndChangesNothing) {
    Skins({{201, 1, 0}, {202, 1, 0}});
    UISkinPanel* panel = Open();
    Drag(Centre(LeftItem(panel, 1)), Centre(BeadItem(panel, 5)), 8, false);
    // Without this check the test could pass with no drag ever begun.
    ASSERT_TRUE(panel->IsDragging());
    // Hiding the panel ends the drag, as the PointerUp that normally ends it would come too late.
    ui->ClosePanel(UIPanelType::Skin, true);
    EXPECT_FALSE(panel->BallIcon()->ActiveSelf());
    EXPECT_FALSE(panel->IsDragging());
    panel = Open();  // shown again before the finger lifts
    // The release falls on bead 5 in the reopened panel, exactly where a live drag would drop its
    // skin. The bead must keep skin 201, because the drag ended when the panel was hidden.
    Pointer(InputEventType::PointerUp, Centre(BeadItem(panel, 5)));
    EXPECT_EQ(SkinOfBead(5), 201);
    EXPECT_FALSE(panel->BallIcon()->ActiveSelf());
}

// The target is a function because the grid items exist only once the panel is open. It may also
// change an item before handing it over, so each case can alter one condition of a valid drop.
struct DropCase {
    const char* name;
    std::function<engine::GameObject*(UISkinPanel*)> target;
    bool accepted;
};

class SkinPanelDrops : public SkinPanelTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(SkinPanelDrops, OnlyABeadItemOfTheRightGridTakesTheSkin) {
    const DropCase& c = GetParam();
    Skins({{201, 1, 0}, {202, 1, 0}});
    UISkinPanel* panel = Open();
    // Starts at a value that IsPinball never gives here, so the check below shows that it writes
    // the index in both outcomes: 7 when it accepts and 0 when it refuses.
    int index = -1;
    EXPECT_EQ(panel->IsPinball(c.target(panel), index), c.accepted);
    EXPECT_EQ(index, c.accepted ? 7 : 0);
}

// Changes the name of bead 7's node and leaves the bead data alone, so a case can make the two
// disagree. Gives null if no item shows bead 7.
engine::GameObject* Renamed(UISkinPanel* panel, const std::string& name) {
    for (UISkinBeadItem* item : panel->RightGrid()->ToArray())
        if (item->Data().Index == 7) {
            item->node()->SetName(name);
            return item->node();
        }
    return nullptr;
}

// The first two cases are accepted: the item itself, and its icon, which is a child the pointer
// can hit instead. The names that are refused are a number too large for an int, the number of
// another bead, and digits followed by a letter.
INSTANTIATE_TEST_SUITE_P(
    Table, SkinPanelDrops,
    ::testing::Values(DropCase{"TheItem", [](UISkinPanel* p) { return Renamed(p, "7"); }, true},
                      DropCase{"ItsIcon", [](UISkinPanel* p) { return Renamed(p, "7")->Find("Icon"); }, true},
                      DropCase{"Nothing", [](UISkinPanel*) -> engine::GameObject* { return nullptr; }, false},
                      DropCase{"ASkinItem",
                               [](UISkinPanel* p) {
                                   engine::GameObject* left = p->LeftGrid()->GetItem(0)->node();
                                   // The right name does not help an item of the left grid.
                                   left->SetName("7");
                                   return left;
                               },
                               false},
                      DropCase{"OverflowingName", [](UISkinPanel* p) { return Renamed(p, "99999999999999999999"); },
                               false},
                      DropCase{"OtherNumber", [](UISkinPanel* p) { return Renamed(p, "8"); }, false},
                      DropCase{"NotANumber", [](UISkinPanel* p) { return Renamed(p, "7a"); }, false},
                      DropCase{"UntaggedItem",
                               [](UISkinPanel* p) {
                                   engine::GameObject* o = Renamed(p, "7");
                                   // Name and grid are right and only the tag is wrong, so the tag
                                   // is checked as well.
                                   o->SetTag("Untagged");
                                   return o;
                               },
                               false},
                      DropCase{"ANamedStranger",
                               [](UISkinPanel* p) {
                                   engine::GameObject* o = p->node()->Find("Title");
                                   o->SetName("7");
                                   // Name and tag both fit, but the object is no item of the right
                                   // grid. Those two marks alone must not be enough.
                                   o->SetTag("Pinball");
                                   return o;
                               },
                               false},
                      DropCase{"ABeadNoLongerThere",
                               [](UISkinPanel* p) {
                                   for (UISkinBeadItem* item : p->RightGrid()->ToArray())
                                       if (item->Data().Index == 7) {
                                           // The bead moves to index 12, outside 0 to 11, while
                                           // its item stays on screen with its old name. The name
                                           // must still lead to an existing bead.
                                           PrayerBeadsInterface::GetBeadItem(7)->Index = 12;
                                           return item->node();
                                       }
                                   // The cast gives both returns the same type; a bare nullptr
                                   // would stop the compiler from deducing one for the lambda.
                                   return static_cast<engine::GameObject*>(nullptr);
                               },
                               false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SkinPanelTest, CloseOpensTheGamePanelWithTheNewSkinsAndClicks) {
    Skins({{201, 1, 0}, {202, 1, 0}});
    UISkinPanel* panel = Open();
    Drag(Centre(LeftItem(panel, 1)), Centre(BeadItem(panel, 7)));
    // Closes with a real tap on the button, not by calling OnClickCloseBtn, so the button's wiring
    // and its click sound are covered too.
    Tap(Centre(panel->node()->Find("CloseBtn")));
    EXPECT_FALSE(ui->GetShowingPanel(UIPanelType::Skin));
    EXPECT_TRUE(ui->GetShowingPanel(UIPanelType::Game));
    EXPECT_TRUE(SoundLoaded("Sound/Click/Click"));
    EXPECT_EQ(SkinOfBead(7), 202);
}

TEST_F(SkinPanelTest, StarsLightUpToTheSkinsStarCount) {
    Skins({{201, 1, 0}});
    // Each upgrade adds one star, so three calls light Star0 to Star2 and leave Star3 to Star5
    // unlit.
    for (int i = 0; i < 3; ++i) SkinInterface::UpGradeProficiency(201);
    UISkinPanel* panel = Open();
    UISkinContent* details = panel->LeftContent();
    ASSERT_EQ(details->uIImageComps.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ImageOf(panel->node(), "LeftTextView/Stars/Star" + std::to_string(i))->SpritePath(),
                  i < 3 ? "UI/xingxing_002" : "UI/xingxing_001");
    // Nine is more than the six star images. The count must stop at the last image, which is then
    // lit.
    details->SetStar(9);
    EXPECT_EQ(ImageOf(panel->node(), "LeftTextView/Stars/Star5")->SpritePath(), "UI/xingxing_002");
    SkinContent none;
    // A proficiency of -1 leaves the text blank, unlike 0, which is shown as a value in the
    // opening test.
    none.proficient = -1;
    details->Setting(none);
    EXPECT_EQ(TextOf(panel->node(), "LeftTextView/ProficiencyText"), "");
}

}  // namespace
