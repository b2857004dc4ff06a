/*
 * Drives the play screen headless and checks what a player would see and what is stored. The
 * fixture loads plain level and skin tables, a test replaces those it cares about, and OpenAt then
 * writes the bracelet's state to the store before the panel opens and reads it. Beads arrive
 * either as a broadcast event or as a tap on the ring; their effect is read back from the panel,
 * the store, the label texts and the recorded tips. Time moves when a test runs frames, so waits,
 * locks and fades follow the steps it asks for. The fake save channel and the tip recorder keep
 * static state, which is cleared where a test counts from zero.
 */
#include "game/screens/BraceletView.h"
#include "game/screens/UIGamePanel.h"
#include "game/skeleton/UISkeletonComp.h"
#include "game/ui/UIToggleGroupComp.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/config/CfgLevel.h"
#include "game/data/PropertyId.h"
#include "game/language/LanguageManager.h"
#include "game/rules/Practice.h"
#include "game/rules/SkinInterface.h"
#include "game/screens/GameScreenFixture.h"
#include "game/screens/HudText.h"
#include "game/screens/RotationImage2D.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UITextComp.h"

using namespace game;
using engine::LogLevel;

namespace {

// The skin table row of one skin id (exp, savvy as JSON, proficiency, gain, sound).
std::string SkinRow(int id, int exp, const std::string& savvy, int proficiency, int gain, int sound) {
    // One line of the form id={json}. The type comes from integer division: 201 to 203 give 0, 204
    // to 206 give 1, and 210 to 212 give 3. The savvy text goes in without quotes, so it has to be
    // a JSON array such as [-1,0].
    return std::to_string(id) + "={\"id\":" + std::to_string(id) +
           ",\"name\":\"s\",\"type\":" + std::to_string((id - 201) / 3) + ",\"exp\":" + std::to_string(exp) +
           ",\"savvy\":" + savvy + ",\"proficiency\":" + std::to_string(proficiency) +
           ",\"gain\":" + std::to_string(gain) +
           ",\"icon\":\"\",\"unlock\":1,\"ADunlock\":0,\"Sound\":" + std::to_string(sound) + "}\n";
}

// A level table: row i (1-based) needs needs[i-1] in every bracelet, realm "境界<i>".
std::string Levels(const std::vector<int>& needs, int skipRow = 0) {
    std::string text;
    for (size_t i = 1; i <= needs.size(); ++i) {
        // Counted from 1 like the ids; the default 0 matches no row, so nothing is left out.
        if (static_cast<int>(i) == skipRow) continue;
        // The same need goes into all four value columns and the same realm name into all four
        // name columns, so a test gets equal numbers whichever bracelet is open.
        const std::string n = std::to_string(needs[i - 1]), id = std::to_string(i), name = "\"境界" + id + "\"";
        text += id + "={\"id\":" + id + ",\"content\":" + name + ",\"value1\":" + n + ",\"career\":" + name +
                ",\"value2\":" + n + ",\"love\":" + name + ",\"value3\":" + n + ",\"luck\":" + name +
                ",\"value4\":" + n + "}\n";
    }
    return text;
}

// Thirty levels, each needing 100.
std::vector<int> Flat(int need = 100) { return std::vector<int>(30, need); }

// A save channel whose uploads answer `outcome` later on the main thread.
class FakeSaveChannel : public Sdk::ISaveChannel {
public:
    // Static because SdkManager builds the channel through a factory and owns it; the tests read
    // and steer it without holding the object.
    static inline std::vector<std::string> uploads;
    static inline Sdk::SaveOutcome outcome = Sdk::SaveOutcome::Success;
    // When set, answers wait for ReleaseAnswers (a store that takes its time).
    static inline bool holdAnswers = false;
    // Answers kept back while holdAnswers is set, in upload order.
    static inline std::vector<std::function<void()>> held;
    // Posts the held answers instead of calling them, so they still arrive through the main-thread
    // queue and a frame is needed before their effect shows. The exchange empties the list before
    // the loop begins.
    static void ReleaseAnswers() {
        for (auto& answer : std::exchange(held, {})) SdkManager::Post(std::move(answer));
    }
    void OnInitialize() override {}
    void OnAppQuit() override {}
    void InitArchive(const std::string&, Sdk::ArchiveCallback done) override {
        // Answers with no archive, as for an account that has nothing in the cloud. The callback
        // is copied into the lambda because it runs after this method has returned.
        SdkManager::Post([done] {
            if (done) done(std::nullopt);
        });
    }
    void CreateArchive(const std::string&) override {}
    void SaveArchive(const std::string& json, Sdk::SaveCallback done) override {
        uploads.push_back(json);
        // Copied at upload time, so a test that changes outcome later does not alter an answer
        // already under way.
        const auto o = outcome;
        auto answer = [done, o] {
            if (done) done(o);
        };
        if (holdAnswers) held.push_back(std::move(answer));
        else SdkManager::Post(std::move(answer));
    }
    void DeleteArchive() override {}
};

// Gives each test thirty levels of 100 and twelve plain skins, and the helpers that open the
// panel, count beads and read labels.
class GamePanelTest : public gamescreen::GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        // The channel's statics outlive a test, so uploads or held answers from an earlier one
        // would otherwise be counted here.
        FakeSaveChannel::uploads.clear();
        FakeSaveChannel::holdAnswers = false;
        FakeSaveChannel::held.clear();
        ConfigManager::LoadTableText("CfgLevel", Levels(Flat()));
        std::string skins;
        // Each bead gives 10 experience. A savvy threshold of -1 lies below any draw, so there is
        // no random bonus, and 1000 proficiency points per star keeps stars out of short tests.
        // The sounds run from 1 to 12.
        for (int id = 201; id <= 212; ++id) skins += SkinRow(id, 10, "[-1,0]", 1000, 5, id - 200);
        ConfigManager::LoadTableText("CfgSkin", skins);
    }
    // The index is set first because the level and experience setters name no bracelet and work on
    // the current one. All three are written before Open, since the panel takes its state from the
    // store.
    UIGamePanel* OpenAt(int level, int exp, int bracelet = 0) {
        PrayerBeadsInterface::ChangeBraceletIndex(bracelet);
        PrayerBeadsInterface::ChangeBraceletLevel(level);
        PrayerBeadsInterface::ChangeBraceletExp(exp);
        return Open();
    }
    // Reports a counted bead straight to the listeners, past the ring and its input handling, so
    // the skin is chosen freely and no frame has to run.
    static void Count(int skinId) {
        Bead bead;
        bead.SkinId = skinId;
        EventDispatcher::Broadcast(EventsType::OnClickBead, bead);
    }
    std::string Text(UIGamePanel* panel, const std::string& path) const {
        auto* o = Child(panel, path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        // A missing child or component gives a text no label shows, so the comparison fails with a
        // readable message and the test goes on.
        return t ? t->GetText() : "<none>";
    }
    // Needs the bar to exist: unlike Text it dereferences the child directly.
    float Fill(UIGamePanel* panel) const {
        return Child(panel, "ExpBar/Handle")->GetComponent<engine::Image>()->fillAmount;
    }
    // Texts of the floating labels in flight, oldest first.
    std::vector<std::string> Floating(UIGamePanel* panel) const {
        std::vector<std::string> out;
        // Searches the whole panel and picks the labels by object name, because the floating items
        // hang among the panel's other children.
        for (auto* hud : panel->node()->GetComponentsInChildren<engine::Text>())
            if (hud->gameObject()->Name() == "Hp") out.push_back(hud->GetText());
        return out;
    }
};

TEST_F(GamePanelTest, BuildsFromItsTemplateWithEveryNamedChild) {
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    for (const char* path : {"SettingPanel", "ExpBar/Handle", "Level", "Exp", "Name", "Button/AttributeBtn",
                             "Button/SaveBtn", "Button/SettingBtn", "Button/SkinBtn", "Button/AddQQBtn", "LeftArrow",
                             "RightArrow", "Ring/RotationImage2D", "TextView"})
        EXPECT_NE(Child(panel, path), nullptr) << path;
    // Both exist from the start but are hidden until something opens them.
    EXPECT_FALSE(Child(panel, "SettingPanel")->ActiveSelf());
    EXPECT_FALSE(Child(panel, "TextView")->ActiveSelf());
    EXPECT_EQ(Text(panel, "Name"), "功德手串");
    EXPECT_EQ(Text(panel, "Level"), "境界1");
    EXPECT_EQ(Text(panel, "Exp"), "0/100");
    EXPECT_EQ(panel->goBlackBg.Get(), nullptr) << "the play screen has no dimming backdrop";
}

// The gain is the skin's 10 experience, plus 5 for each star, plus 7 when the draw does not exceed
// the savvy threshold. The cases give 10, 10 + 2 * 5 = 20, 10 + 7 = 17 and 10 + 3 * 5 + 7 = 32.
// Thresholds of 99 and above hit on each draw and -1 on none, so the results need no seed.
TEST_F(GamePanelTest, ABeadGivesItsSkinsExperienceStarsAndSavvyBonus) {
    struct Case {
        const char* savvy;
        int stars;
        int gain;
    } cases[] = {{"[-1,7]", 0, 10}, {"[-1,7]", 2, 20}, {"[99,7]", 0, 17}, {"[150,7]", 3, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.savvy + std::string(" stars ") + std::to_string(c.stars));
        ConfigManager::LoadTableText("CfgSkin", SkinRow(201, 10, c.savvy, 1000, 5, 3));
        // Puts the skin back to no stars and no points. The cases share one store, and without
        // this the stars of the second would carry into the third.
        SkinInterface::AddBeadSkin(201, 1, 0, 0);
        for (int s = 0; s < c.stars; ++s) SkinInterface::UpGradeProficiency(201);
        UIGamePanel* panel = OpenAt(1, 0);
        ASSERT_NE(panel, nullptr);
        Count(201);
        EXPECT_EQ(panel->curExp(), c.gain);
        EXPECT_EQ(PrayerBeadsInterface::GetBraceletExp(), c.gain) << "written to the store at once";
        // One bead is one point, far from the 1000 needed, so no star rises in the middle of a
        // case.
        EXPECT_EQ(SkinInterface::GetProficiency(201), 1);
        // Compares the whole list, so a label left over from the case before would fail here too.
        EXPECT_EQ(Floating(panel), std::vector<std::string>{"功德+" + std::to_string(c.gain)});
        EXPECT_EQ(Text(panel, "Exp"), std::to_string(c.gain) + "/100");
        EXPECT_FLOAT_EQ(Fill(panel), c.gain / 100.f);
        EXPECT_TRUE(SoundLoaded("Sound/Click/3"));
        ui->ClosePanel(UIPanelType::Game, true);
    }
}

TEST_F(GamePanelTest, ASavvyThresholdOfZeroGivesTheBonusExactlyWhenTheDrawIsZero) {
    ConfigManager::LoadTableText("CfgSkin", SkinRow(201, 1, "[0,1000]", 100000, 0, 1));
    // At level 30 experience piles up without being spent on levels, so the total shows each
    // bonus. The 100000 points per star keep the star bonus out of it.
    UIGamePanel* panel = OpenAt(30, 0);
    ASSERT_NE(panel, nullptr);
    constexpr int kBeads = 400;
    // The same seed is used twice: once to count the zeros among 400 draws, once for the beads.
    // This holds as long as a bead takes exactly one draw from 0 to 99 and nothing else draws in
    // between.
    Common::Seed(99);
    int zeros = 0;
    for (int i = 0; i < kBeads; ++i) zeros += Common::RandomInt(0, 99) == 0;
    // Without a zero among the draws the test would pass and prove nothing about the bonus.
    ASSERT_GT(zeros, 0);
    Common::Seed(99);
    for (int i = 0; i < kBeads; ++i) Count(201);
    // One experience per bead and 1000 more per zero: 4 zeros, for example, would give 4400.
    EXPECT_EQ(panel->curExp(), kBeads + 1000 * zeros);
}

TEST_F(GamePanelTest, ProficiencyPointsRaiseAStarWhenTheyReachTheSkinsNeed) {
    ConfigManager::LoadTableText("CfgSkin", SkinRow(201, 1, "[-1,0]", 3, 0, 1));
    ASSERT_NE(OpenAt(1, 0), nullptr);
    Count(201);
    Count(201);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(201), 0);
    Count(201);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(201), 1);
    // The third point reaches the need of 3 and is spent on the star, so the count starts again at
    // 0.
    EXPECT_EQ(SkinInterface::GetProficiency(201), 0);
}

// A bead raises the level once at the most. With needs 100 and 50, a gain of 200 leads to level 2
// with 100 left over; that already exceeds 50, yet the level waits, and the text reads 100/50 with
// a full bar. The next bead makes 300, pays 50 and reaches level 3 with 250 of 400, a fill of
// 0.625. At level 30 nothing is paid: 990 + 210 stays 1200.
TEST_F(GamePanelTest, LevelsRiseOneAtATimeCarryTheSurplusAndStopAtThirty) {
    struct Case {
        const char* name;
        std::vector<int> needs;
        int level, exp, gain, beads;
        int wantLevel, wantExp;
        std::vector<std::string> tips;
        const char* expText;
        float fill;
    } cases[] = {
        {"exactly to the need", Flat(100), 1, 90, 10, 1, 2, 0, {"达成境界：境界1"}, "0/100", 0},
        {"surplus of two levels", {100, 50, 400}, 1, 0, 200, 1, 2, 100, {"达成境界：境界1"}, "100/50", 1},
        {"next bead raises again",
         {100, 50, 400},
         1,
         0,
         200,
         2,
         3,
         250,
         {"达成境界：境界1", "达成境界：境界2"},
         "250/400",
         0.625f},
        // At the cap the text is the bracelet's lifetime beads (these cases' beads add up).
        {"level 30 keeps collecting", Flat(1000), 30, 990, 210, 1, 30, 1200, {}, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> needs = c.needs;
        // The short lists name just the levels a case passes through; the rest up to 30 need 1000,
        // which these gains do not reach.
        needs.resize(30, 1000);
        ConfigManager::LoadTableText("CfgLevel", Levels(needs));
        ConfigManager::LoadTableText("CfgSkin", SkinRow(201, c.gain, "[-1,0]", 100000, 0, 1));
        gamescreen::RecordingTips::shown.clear();
        // The play counter runs on across the cases, so each one compares with its own start and
        // expects one effect per level gained.
        const int effects = Plays("Sound/Effect/Effect");
        UIGamePanel* panel = OpenAt(c.level, c.exp);
        ASSERT_NE(panel, nullptr);
        for (int i = 0; i < c.beads; ++i) Count(201);
        EXPECT_EQ(panel->curLevel(), c.wantLevel);
        EXPECT_EQ(panel->curExp(), c.wantExp);
        EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), c.wantLevel);
        EXPECT_EQ(PrayerBeadsInterface::GetBraceletExp(), c.wantExp);
        EXPECT_EQ(gamescreen::RecordingTips::shown, c.tips);
        EXPECT_EQ(Plays("Sound/Effect/Effect") - effects, static_cast<int>(c.tips.size()));
        EXPECT_EQ(Text(panel, "Level"), "境界" + std::to_string(c.wantLevel));
        // A null expText marks the case at the cap, where the label shows the beads counted
        // instead of a fraction. The number comes from the store because the earlier cases have
        // added to it.
        EXPECT_EQ(Text(panel, "Exp"), c.expText ? std::string(c.expText)
                                                : "圆满 · " + std::to_string(PracticeInterface::Lifetime(0)) + "颗");
        EXPECT_FLOAT_EQ(Fill(panel), c.fill);
        ui->ClosePanel(UIPanelType::Game, true);
    }
}

// The level-up moment: the lotus opens over the ring with its own flash, then fades out,
// and never takes a tap from the ring under it.
TEST_F(GamePanelTest, ALevelUpOpensTheLotusEmblemWithAFlashThenItFadesAway) {
    // 90 + 10 reaches the need of 100, so a single bead raises the level.
    ConfigManager::LoadTableText("CfgSkin", SkinRow(201, 10, "[-1,0]", 100000, 0, 1));
    UIGamePanel* panel = OpenAt(1, 90);
    ASSERT_NE(panel, nullptr);
    UISkeletonComp* emblem = panel->LevelUpEmblem();
    ASSERT_NE(emblem, nullptr);
    EXPECT_FALSE(emblem->node()->ActiveSelf());
    Count(201);
    ASSERT_EQ(panel->curLevel(), 2);
    EXPECT_TRUE(emblem->node()->ActiveSelf());
    ASSERT_TRUE(emblem->IsHasSkeletonData());
    EXPECT_EQ(emblem->skeleton()->State()->GetCurrent(0)->Name(), "dianji");
    // With this off, taps go through the emblem to the ring while the animation plays.
    EXPECT_FALSE(emblem->skeleton()->raycastTarget);
    // Stepped at 60 frames a second, so the animation and the flash advance in small steps as they
    // would in play.
    Run(0.2, 1.0 / 60);
    EXPECT_GT(emblem->GetFillPhase(), 0.5f);
    Run(1.1, 1.0 / 60);  // past the "over" at 1.2 s
    EXPECT_EQ(emblem->skeleton()->State()->GetCurrent(0)->Name(), "moren");
    EXPECT_NEAR(emblem->GetFillPhase(), 0, 1e-4f);
    // About 2.8 s after the level-up: the fade is over and the object is switched off.
    Run(1.5, 1.0 / 60);
    EXPECT_FALSE(emblem->node()->ActiveSelf());
    // The next level plays it again from the start.
    ConfigManager::LoadTableText("CfgSkin", SkinRow(201, 1000, "[-1,0]", 100000, 0, 1));
    // 1000 experience from the new table passes the 100 that level 2 needs, so one bead is enough
    // again.
    Count(201);
    EXPECT_TRUE(emblem->node()->ActiveSelf());
    EXPECT_EQ(emblem->skeleton()->State()->GetCurrent(0)->Name(), "dianji");
    // The fade ended at zero, so a replay must restore the alpha or the emblem would run unseen.
    EXPECT_EQ(emblem->skeleton()->color.a, 1.f);
}

TEST_F(GamePanelTest, AStoredLevelOfZeroShowsAndStoresLevelOne) {
    // Written into the record directly, and the panel is opened with Open, because OpenAt would
    // overwrite the stored level.
    PrayerBeadsInterface::GetBeadsData()->Level[0] = 0;
    UIGamePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->curLevel(), 1);
    EXPECT_EQ(PrayerBeadsInterface::GetBeadsData()->Level[0], 1);
}

// Checks the wrap in both directions: left from bracelet 0 leads to 3, right from 3 leads back to
// 0.
TEST_F(GamePanelTest, ArrowsSwitchBraceletsWrappingAndShowEachOnesOwnState) {
    auto* beads = PrayerBeadsInterface::GetBeadsData().get();
    // The four bracelets get different states, so a panel still showing the old one would be
    // noticed. OpenAt then repeats the same values for bracelet 0.
    beads->Level = {3, 1, 1, 7};
    beads->Exp = {40, 0, 0, 55};
    UIGamePanel* panel = OpenAt(3, 40, 0);
    ASSERT_NE(panel, nullptr);
    Tap(Centre(Child(panel, "LeftArrow")));
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletIndex(), 3);
    EXPECT_EQ(DataMgr::Get<int>(PropertyId::BeadIndex), 3);
    EXPECT_EQ(Text(panel, "Name"), "运气手串");
    EXPECT_EQ(panel->curLevel(), 7);
    EXPECT_EQ(panel->curExp(), 55);
    EXPECT_EQ(Child(panel, "Name")->GetComponent<engine::Text>()->color, UIGamePanel::AccentColor(3));
    EXPECT_EQ(Child(panel, "ExpBar/Handle")->GetComponent<engine::Image>()->color, UIGamePanel::AccentColor(3));
    // 210 is the first skin of type 3, as (210 - 201) / 3 = 3, so the ring has been filled anew
    // for the chosen bracelet.
    for (auto* item : panel->rotationImage()->itemList) EXPECT_EQ(item->beadData().SkinId, 210);

    Run(0.3);  // the click listener counts short presses only
    Tap(Centre(Child(panel, "RightArrow")));
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletIndex(), 0);
    EXPECT_EQ(Text(panel, "Name"), "功德手串");
    EXPECT_EQ(panel->curLevel(), 3);
    Tap(Centre(Child(panel, "RightArrow")));
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletIndex(), 1);
    EXPECT_EQ(panel->rotationImage()->itemList[0]->beadData().SkinId, 204);
    EXPECT_FALSE(SoundLoaded("Sound/Click/Click")) << "the arrows play no sound";
}

// Separates two things that start with one press: the lock, which begins at once, and the tip,
// which waits for the channel's answer.
TEST_F(GamePanelTest, CloudSaveTipFollowsTheUploadsAnswerAndTheButtonLocksForSixtySeconds) {
    struct Case {
        Sdk::SaveOutcome outcome;
        const char* tip;
    } cases[] = {{Sdk::SaveOutcome::Success, "上传云存档成功"},
                 {Sdk::SaveOutcome::Failed, "上传云存档失败"},
                 {Sdk::SaveOutcome::NotAvailable, "云存档暂不可用"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        // Drops the channel of the previous case. The factory has to be in place before
        // OnInitialize, which builds the channel from it.
        SdkManager::Reset();
        SdkManager::SetChannelFactory([] { return std::make_unique<FakeSaveChannel>(); });
        SdkManager::Ins().OnInitialize();
        FakeSaveChannel::outcome = c.outcome;
        FakeSaveChannel::uploads.clear();
        // Holds the answer back, so the time between the upload and its result can be looked at.
        FakeSaveChannel::holdAnswers = true;
        gamescreen::RecordingTips::shown.clear();
        UIGamePanel* panel = OpenAt(1, 0);
        ASSERT_NE(panel, nullptr);
        auto* button = Child(panel, "Button/SaveBtn")->GetComponent<engine::Button>();

        Tap(Centre(button->gameObject()));
        ASSERT_EQ(FakeSaveChannel::uploads.size(), 1u);
        EXPECT_NE(FakeSaveChannel::uploads[0].find("9999"), std::string::npos) << "the plain save document";
        // A frame of no length runs the posted work without using up any of the lock.
        Frame(0);
        EXPECT_TRUE(gamescreen::RecordingTips::shown.empty()) << "no tip before the answer";
        EXPECT_FALSE(button->Interactable());
        FakeSaveChannel::holdAnswers = false;
        // The answer is merely queued here; the frame after it delivers it and shows the tip.
        FakeSaveChannel::ReleaseAnswers();
        Frame(0.1);
        EXPECT_EQ(gamescreen::RecordingTips::shown, std::vector<std::string>{c.tip});
        EXPECT_TRUE(SoundLoaded("Sound/Click/Click"));

        Run(10);
        // About 10 s into the lock. The press must not reach the channel, so the count stays at 1.
        Tap(Centre(button->gameObject()));
        EXPECT_EQ(FakeSaveChannel::uploads.size(), 1u) << "locked";
        // Brings the time to about 59.9 s, just short of the end; the next 0.2 s cross the 60 s
        // mark.
        Run(49.8, 0.5);
        EXPECT_FALSE(button->Interactable());
        Run(0.2);
        EXPECT_TRUE(button->Interactable());
        Tap(Centre(button->gameObject()));
        EXPECT_EQ(FakeSaveChannel::uploads.size(), 2u);
        // Lets the lock started by the second upload run out before the panel closes and the next
        // case begins.
        Run(61, 1);
        ui->ClosePanel(UIPanelType::Game, true);
    }
}

TEST_F(GamePanelTest, CloudSaveWithNothingToSaveUploadsNothing) {
    SdkManager::Reset();
    SdkManager::SetChannelFactory([] { return std::make_unique<FakeSaveChannel>(); });
    SdkManager::Ins().OnInitialize();
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    // The request is swallowed, so the start-up for the other account below stays waiting and
    // there is no loaded document to save.
    DataMgr::SetArchiveRequester([](const std::string&, DataMgr::ArchiveAnswer) {});  // answer never comes
    DataMgr::OnGameStartup("other");
    // Called directly rather than by a tap, so what is tested is the handler and not the button's
    // state.
    panel->OnClickSaveBtn();
    Frame(0.1);
    EXPECT_TRUE(FakeSaveChannel::uploads.empty()) << "an empty archive would replace the account's cloud save";
    EXPECT_EQ(gamescreen::RecordingTips::shown, std::vector<std::string>{"云存档暂不可用"});
}

// The local file and the cloud are separate targets: a failed write must not hold back the upload.
TEST_F(GamePanelTest, CloudSaveStillUploadsWhenTheLocalWriteFails) {
    SdkManager::Reset();
    SdkManager::SetChannelFactory([] { return std::make_unique<FakeSaveChannel>(); });
    SdkManager::Ins().OnInitialize();
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    engine::Settings::Set("save.codeKey", "short");  // the save file cannot be written
    panel->OnClickSaveBtn();
    Frame(0.1);
    ASSERT_EQ(FakeSaveChannel::uploads.size(), 1u);
    // The upload is compared with the document in memory, which does not depend on the file.
    EXPECT_EQ(FakeSaveChannel::uploads[0], DataMgr::SerializeDocument());
    // Shows that the local write was tried and did fail; otherwise the upload above would prove
    // nothing.
    ASSERT_TRUE(DataMgr::LastWrite().has_value());
    EXPECT_EQ(DataMgr::LastWrite()->kind, DataMgr::SaveNotice::Kind::WriteFailed);
}

// Each case leaves out one piece of a table and expects a message, a sensible state and no crash.
// Without a row for level 5 the bead's 50 is kept and the bar is full. With 150 of 100 but no row
// for level 2, the level stays at 1 and nothing is paid. An unknown skin gives 0. A savvy list
// with one value gives the plain 5, a fill of 5 / 100 = 0.05.
TEST_F(GamePanelTest, BrokenTablesAreLoggedAndNeverCrashTheLoop) {
    struct Case {
        const char* name;
        std::string levels, skins;
        int level;
        const char* message;
        int wantGain;
        bool levelUp;
        float fill;
    } cases[] = {
        {"missing level row", Levels(Flat(), 5), SkinRow(201, 50, "[-1,0]", 9, 0, 1), 5,
         "UIGamePanel: no CfgLevel row for level 5; the level stays and the bar shows full", 50, false, 1},
        {"missing next level row", Levels(Flat(), 2), SkinRow(201, 150, "[-1,0]", 9, 0, 1), 1,
         "UIGamePanel: no CfgLevel row for level 2; the level stays at 1", 150, false, 1},
        {"missing skin row", Levels(Flat()), SkinRow(202, 5, "[-1,0]", 9, 0, 1), 1,
         "UIGamePanel: no CfgSkin row for skin 201; the bead gives no experience", 0, false, 0},
        {"one savvy value", Levels(Flat()), SkinRow(201, 5, "[99]", 9, 0, 1), 1,
         "UIGamePanel: CfgSkin 201 has fewer than two savvy values; no bonus", 5, false, 0.05f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigManager::LoadTableText("CfgLevel", c.levels);
        ConfigManager::LoadTableText("CfgSkin", c.skins);
        // Opened after the tables are loaded, so it catches what is logged from the opening of the
        // panel onwards.
        engine::LogCapture log;
        UIGamePanel* panel = OpenAt(c.level, 0);
        ASSERT_NE(panel, nullptr);
        Count(201);
        // The cases differ in severity, so the message may come as an error or as a warning, and
        // more than once.
        EXPECT_GE(log.Count(LogLevel::Error, c.message) + log.Count(LogLevel::Warning, c.message), 1);
        EXPECT_EQ(panel->curExp(), c.wantGain);
        EXPECT_EQ(panel->curLevel(), c.level);
        EXPECT_FLOAT_EQ(Fill(panel), c.fill);
        ui->ClosePanel(UIPanelType::Game, true);
    }
}

// A need of zero or less is met by any bead and costs nothing. From 0, one bead gives 10 and all
// 10 reach level 3. With a need of -40 and a start of 30, the result is 30 + 10 = 40 and not 80:
// the negative need is not subtracted.
TEST_F(GamePanelTest, ALevelNeedingNothingPassesOnTheNextBeadAndTheLoaderNamesTheRow) {
    struct Case {
        const char* name;
        int need;  // of level 2; every other level needs 100
        int startExp;
        int wantLevel, wantExp;
    } cases[] = {
        {"need of zero", 0, 0, 3, 10},
        {"negative need", -40, 30, 3, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> needs = Flat();
        // Index 1 is level 2, because the rows are numbered from 1.
        needs[1] = c.need;
        ConfigManager::LoadTableText("CfgLevel", Levels(needs));
        engine::LogCapture log;
        gamescreen::RecordingTips::shown.clear();
        UIGamePanel* panel = OpenAt(2, c.startExp);
        ASSERT_NE(panel, nullptr);
        // The capture begins after LoadTableText and still has to see the warning, so the row is
        // checked when the table is first read, not when its text is handed over.
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, "CfgLevel 2: value1 is " + std::to_string(c.need) + ";"), 1)
            << "the table loader names the bad row once";
        EXPECT_FLOAT_EQ(Fill(panel), 1) << "nothing left to collect";
        // A real tap on the ring counts a bead of skin 201, worth 10 in the fixture's table.
        Tap(Centre(Child(panel, "Ring/RotationImage2D")));
        EXPECT_EQ(panel->curLevel(), c.wantLevel) << "the bracelet is not held at the bad level";
        EXPECT_EQ(panel->curExp(), c.wantExp) << "all the experience carries over";
        EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), c.wantLevel);
        EXPECT_EQ(gamescreen::RecordingTips::shown, std::vector<std::string>{"达成境界：境界2"});
        Run(0.6);
        // The second bead brings 20 or 50 against a need of 100, so level 3 holds.
        Tap(Centre(Child(panel, "Ring/RotationImage2D")));
        EXPECT_EQ(panel->curLevel(), c.wantLevel) << "a sound level needs its experience again";
        ui->ClosePanel(UIPanelType::Game, true);
    }
}

// The cap wins over a need that is already met: the level stays at 30 and the experience is still
// collected.
TEST_F(GamePanelTest, ALevelNeedingNothingAtTheCapStaysAtThirty) {
    ConfigManager::LoadTableText("CfgLevel", Levels(Flat(0)));
    UIGamePanel* panel = OpenAt(30, 0);
    ASSERT_NE(panel, nullptr);
    Tap(Centre(Child(panel, "Ring/RotationImage2D")));
    EXPECT_EQ(panel->curLevel(), 30);
    EXPECT_EQ(panel->curExp(), 10);
    EXPECT_FLOAT_EQ(Fill(panel), 1);
}

TEST_F(GamePanelTest, TheRingSitsAtItsHoldersOriginWhereTheTemplatePlacesIt) {
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    engine::GameObject* ring = Child(panel, "Ring/RotationImage2D");
    ASSERT_NE(ring, nullptr);
    // Moved away, as a pooled or edited template might leave it: the set-up clears it.
    ring->transform().SetLocalPosition({25, -60, 0});
    // Runs the ring's set-up a second time. It has to reset the position itself and not rely on
    // finding the ring at its origin.
    panel->rotationImage()->Setting();
    EXPECT_EQ(ring->transform().LocalPosition().x, 0);
    EXPECT_EQ(ring->transform().LocalPosition().y, 0);
    for (auto* item : panel->rotationImage()->itemList)
        EXPECT_EQ(item->node()->Parent(), ring) << "the beads hang under the ring itself";
    // The design's ring height, 1100 of 1920 from the top, comes from the holder.
    const engine::Rect screen = panel->node()->rectTransform()->WorldRect();
    const engine::Rect shown = ring->rectTransform()->WorldRect();
    // World y grows upwards, so screen.y + screen.h is the top edge and the difference is the
    // distance down from it. It is scaled by the panel's height, so the check holds for any window
    // size, to within one unit.
    EXPECT_NEAR(screen.y + screen.h - shown.Center().y, screen.h * 1100 / 1920, 1);
    // A floating text rises from the panel's centre to 190 units above the ring's origin.
    Tap(Centre(ring));
    // Past the 1.2 s rise and short of 1.5 s, when the text returns to its pool, so it is at its
    // top and still attached.
    Run(1.3);
    engine::GameObject* hud = nullptr;
    // The label is a child of the pooled item, and the item is what moves, so the parent is kept.
    // One tap means one match.
    for (auto* t : panel->node()->GetComponentsInChildren<engine::Text>())
        if (t->gameObject()->Name() == "Hp") hud = t->gameObject()->Parent();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->Parent(), panel->node());
    EXPECT_NEAR(hud->transform().LocalPosition().y, 190, 1e-3);
}

// Leaves a save lock, a floating text and the ring's own waits running, then removes the panel
// under them. Callbacks that come due later must not reach the old panel.
TEST_F(GamePanelTest, WorkStillPendingWhenThePanelIsDestroyedTouchesNothing) {
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    Tap(Centre(Child(panel, "Button/SaveBtn")));
    Tap(Centre(Child(panel, "Ring/RotationImage2D")));  // a floating text and 250 ms order waits
    Frame(0.1);
    ASSERT_EQ(panel->HudTextsInFlight(), 1u);
    ui->ClosePanel(UIPanelType::Game, true);
    EXPECT_EQ(UIItemPool::IdleCount(HudText::kItemPath), 1) << "the text in flight went back to its pool";
    // Long enough for each of those waits to come due, the 60 s lock included.
    Run(61, 0.5);
    UIGamePanel* again = Open();
    ASSERT_NE(again, nullptr);
    // The lock belongs to the panel that was closed; a new panel starts with its button free.
    EXPECT_TRUE(Child(again, "Button/SaveBtn")->GetComponent<engine::Button>()->Interactable());
}

// Follows two labels started 0.2 s apart, so that at any moment one is further along than the
// other and the pool's reuse can be seen.
TEST_F(GamePanelTest, FloatingTextsRiseFadeAndAreRecycled) {
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    const float ringY = Child(panel, "Ring/RotationImage2D")->transform().LocalPosition().y;
    Count(201);
    Run(0.2);
    Count(201);
    ASSERT_EQ(panel->HudTextsInFlight(), 2u);
    std::vector<engine::GameObject*> huds;
    for (auto* t : panel->node()->GetComponentsInChildren<engine::Text>())
        if (t->gameObject()->Name() == "Hp") huds.push_back(t->gameObject()->Parent());
    ASSERT_EQ(huds.size(), 2u);
    EXPECT_NE(huds[0], huds[1]);
    // A new text goes directly below the last child, the settings view, which has to stay on top
    // of the beads' texts.
    EXPECT_EQ(huds[1]->SiblingIndex(), panel->node()->ChildCount() - 2) << "over the content, under the settings view";
    EXPECT_EQ(Child(panel, "SettingPanel")->SiblingIndex(), panel->node()->ChildCount() - 1);
    // Kept beyond the label's flight: a recycled item stays alive in the pool, so its colour can
    // still be read there.
    auto* first = huds[0]->Find("Hp")->GetComponent<engine::Text>();
    EXPECT_EQ(first->color.r, UIGamePanel::AccentColor(0).r);

    Run(1.0);  // the first has risen for 1.2 s
    EXPECT_NEAR(huds[0]->transform().LocalPosition().y, ringY + HudText::kRise, 1e-3);
    // The second has risen for just 1.0 s and must still be on its way.
    EXPECT_LT(huds[1]->transform().LocalPosition().y, ringY + HudText::kRise - 1);
    EXPECT_GT(first->color.a, 0.f);
    // The second label is at 1.3 s now, so exactly one is left in flight.
    Run(0.3);  // 1.5 s: the first is back in the pool, fully faded
    EXPECT_EQ(panel->HudTextsInFlight(), 1u);
    EXPECT_EQ(UIItemPool::IdleCount(HudText::kItemPath), 1);
    EXPECT_NEAR(first->color.a, 0.f, 1e-4);
    Count(201);
    std::vector<engine::GameObject*> now;
    for (auto* t : panel->node()->GetComponentsInChildren<engine::Text>())
        if (t->gameObject()->Name() == "Hp") now.push_back(t->gameObject()->Parent());
    EXPECT_NE(std::find(now.begin(), now.end(), huds[0]), now.end()) << "the idle item is reused";
    // The item went back fully faded, so taking it out again must restore the alpha or the new
    // text would not be seen.
    EXPECT_EQ(first->color.a, 1.f);
    Run(2.0);
    EXPECT_EQ(panel->HudTextsInFlight(), 0u);
    // Three beads, but two pooled items: the third bead reused the first item and made no new one.
    EXPECT_EQ(UIItemPool::IdleCount(HudText::kItemPath), 2);
}

// Checks that cost does not grow with the taps: 300 of them must be counted in one frame while the
// draw order is rebuilt fewer than 20 times.
TEST_F(GamePanelTest, HundredsOfTapsInOneFrameAreEachCountedWithoutABuildOfTheHitListForEach) {
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    const engine::Vec2 ring = Centre(Child(panel, "Ring/RotationImage2D"));
    // One tap before the counters are read, so the first float and the first build do not count
    // against the limit. It explains the extra one in the number of texts below.
    Tap(ring);
    const int before = PracticeInterface::Lifetime(0);
    const uint64_t builds = engine::UiRuntime::DrawOrderBuilds();
    // What a script (or a very quick player) sends within one frame: each tap leaves a
    // floating text over the ring and moves the settings view above it.
    constexpr int kTaps = 300;
    for (int i = 0; i < kTaps; ++i) {
        // A tap is a press followed by a release at the same point. No frame runs between the
        // injected events, so all 600 wait in the queue for the next one.
        for (auto type : {engine::InputEventType::PointerDown, engine::InputEventType::PointerUp}) {
            engine::InputEvent e;
            e.type = type;
            e.position = ring;
            headless->InjectEvent(e);
        }
    }
    Frame(1.0 / 60);
    EXPECT_EQ(PracticeInterface::Lifetime(0) - before, kTaps);
    EXPECT_EQ(panel->HudTextsInFlight(), static_cast<size_t>(kTaps) + 1);
    EXPECT_LT(engine::UiRuntime::DrawOrderBuilds() - builds, 20u) << "a build of the hit list for every tap";
}

TEST_F(GamePanelTest, ButtonsOpenTheChatGroupTheSettingsViewAndReportTheMissingSkinPanel) {
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    Tap(Centre(Child(panel, "Button/AddQQBtn")));
    EXPECT_EQ(headless->OpenedUrls(), std::vector<std::string>{kChatGroup});

    // Buttons ignore a second click that comes too soon, so the test waits between presses.
    Run(0.6);
    Tap(Centre(Child(panel, "Button/SettingBtn")));
    EXPECT_TRUE(Child(panel, "SettingPanel")->ActiveInHierarchy());
    Tap(Centre(Child(panel, "SettingPanel/CloseBtn")));
    EXPECT_FALSE(Child(panel, "SettingPanel")->ActiveSelf());

    Run(0.6);
    engine::LogCapture log;
    Tap(Centre(Child(panel, "Button/SkinBtn")));
    EXPECT_EQ(log.Count(LogLevel::Warning, "UIGamePanel: the skin panel is not there yet"), 1);
    EXPECT_TRUE(SoundLoaded("Sound/Click/Click"));
}

}  // namespace

TEST_F(GamePanelTest, TheSettingsLanguageSwitchRephrasesTheShownTitleRealmAndExperienceAtOnce) {
    // A small tab-separated table. The level row is keyed by table, row and column, and career is
    // the column of bracelet 1. Its Chinese cell is empty, so in Chinese the level table's own
    // text has to show.
    LanguageManager::Create(
        std::string("Key\tChinese\tEnglish\n"
                    "事业手串\t事业手串\tCareer Bracelet\n"
                    "CfgLevel.3.career\t\tRising Star\n"));
    UIGamePanel* panel = OpenAt(3, 40, 1);
    ASSERT_NE(panel, nullptr);
    Run(0.6);
    Tap(Centre(Child(panel, "Button/SettingBtn")));
    ASSERT_TRUE(Child(panel, "SettingPanel")->ActiveInHierarchy());
    struct Case {
        const char* button;
        const char* name;
        const char* level;
    };
    // Goes to English, back and to English again, so the texts must be phrased anew each time and
    // not translated from what is on the label.
    for (const Case& c : {Case{"EnglishBtn", "Career Bracelet", "Rising Star"}, Case{"ChineseBtn", "事业手串", "境界3"},
                          Case{"EnglishBtn", "Career Bracelet", "Rising Star"}}) {
        Run(0.6);
        Tap(Centre(Child(panel, std::string("SettingPanel/LanguageRow/") + c.button)));
        EXPECT_EQ(Text(panel, "Name"), c.name) << c.button;
        EXPECT_EQ(Text(panel, "Level"), c.level) << c.button;
        // The numbers are the same in both languages; a switch must not reset the progress shown.
        EXPECT_EQ(Text(panel, "Exp"), "40/100") << c.button;
    }
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 3) << "a language switch writes nothing";
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletExp(), 40);

    // Closed and destroyed, the panel no longer follows the language.
    ui->ClosePanel(UIPanelType::Game, true);
    ui->DestroyPanel(panel);
    // One empty frame lets the destruction finish before the language changes once more.
    Frame(0);
    LanguageManager::ChangeLanguage(LanguageType::Chinese);
    // Labels register with the language manager while they live. Any still listed here would be
    // called by the next switch after its object is gone.
    EXPECT_EQ(LanguageManager::ElementCount(), 0u);
}

// The attribute button opens the bracelet view on the current bracelet's tab; tabs switch
// pages (each made once), the selected tab again does nothing, and every page shows its
// own bracelet.
TEST_F(GamePanelTest, TheAttributeButtonOpensOneTabPerBraceletOnTheCurrentOne) {
    auto* beads = PrayerBeadsInterface::GetBeadsData().get();
    // Bracelet 2 stands at the cap and bracelet 0 in the middle of a level, so both forms of the
    // line about the next level are covered.
    beads->Level = {3, 1, 30, 7};
    beads->Exp = {40, 0, 0, 55};
    UIGamePanel* panel = OpenAt(30, 0, 2);
    ASSERT_NE(panel, nullptr);
    // 207 is the first skin of bracelet 2, as (207 - 201) / 3 = 2. Two upgrades make the two
    // filled stars expected in the first row of its page.
    SkinInterface::UpGradeProficiency(207);
    SkinInterface::UpGradeProficiency(207);
    Tap(Centre(Child(panel, "Button/AttributeBtn")));
    BraceletView* view = panel->GetBraceletView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->node()->ActiveSelf());
    UIToggleGroupComp* tabs = view->TabGroup();
    EXPECT_EQ(tabs->Count(), 5) << "four bracelets and the practice page";
    EXPECT_EQ(tabs->CurrentIndex, 2);
    // Gives null until the tab has been chosen once, which is how the test tells when a page is
    // made.
    auto page = [&](int i) { return view->Views()->GetView<BraceletTabView>(i); };
    ASSERT_NE(page(2), nullptr);
    EXPECT_EQ(page(0), nullptr);  // made when first chosen
    auto text = [&](int i, const char* path) {
        auto* o = view->BraceletPage(i)->Find(path);
        return o ? o->GetComponent<engine::Text>()->GetText() : std::string("<none>");
    };
    EXPECT_EQ(text(2, "Name"), "感情手串");
    EXPECT_EQ(text(2, "Level"), "等级 30/30");
    EXPECT_EQ(text(2, "Next"), "已达最高境界");
    EXPECT_EQ(text(2, "Skins/Row0/Stars"), "★★☆☆☆☆");
    EXPECT_EQ(text(2, "Skins/Row0/Count"), "12 颗");
    EXPECT_TRUE(Child(panel, "BraceletView/Tabs/2/Select")->ActiveSelf());
    // Tab 0: its page, the other hidden; tapping it again changes nothing.
    Tap(Centre(Child(panel, "BraceletView/Tabs/0")));
    EXPECT_EQ(tabs->CurrentIndex, 0);
    ASSERT_NE(page(0), nullptr);
    EXPECT_TRUE(view->BraceletPage(0)->ActiveSelf());
    EXPECT_FALSE(view->BraceletPage(2)->ActiveSelf());
    EXPECT_FALSE(Child(panel, "BraceletView/Tabs/2/Select")->ActiveSelf());
    EXPECT_EQ(text(0, "Level"), "等级 3/30");
    // Level 3 needs 100 and 40 are there, so 60 are left.
    EXPECT_EQ(text(0, "Next"), "距下一境界还需 60 经验");
    // The pointer is compared after two changes of tab: the page has to be hidden and shown again,
    // not built a second time.
    BraceletTabView* first = page(0);
    Tap(Centre(Child(panel, "BraceletView/Tabs/0")));
    Tap(Centre(Child(panel, "BraceletView/Tabs/2")));
    Tap(Centre(Child(panel, "BraceletView/Tabs/0")));
    EXPECT_EQ(page(0), first);
    // English labels and pages, from the shipped phrase table.
    LanguageManager::Create(pbtest::ReadFile(pbtest::AssetsDir() + "/TextAsset/Language/Language.txt"));
    LanguageManager::ChangeLanguage(LanguageType::English);
    Tap(Centre(Child(panel, "BraceletView/CloseBtn")));
    EXPECT_FALSE(view->node()->ActiveSelf());
    Run(0.6);  // buttons take one click per half second
    Tap(Centre(Child(panel, "Button/AttributeBtn")));
    // Tab 0 was the last one chosen, so opening the view again has to return to the current
    // bracelet and not to the last tab.
    EXPECT_EQ(tabs->CurrentIndex, 2);
    EXPECT_EQ(text(2, "Name"), "Love Bracelet");
    EXPECT_EQ(text(2, "Skins/Row0/Count"), "12 beads");
    EXPECT_EQ(Child(panel, "BraceletView/Tabs/0/Text")->GetComponent<engine::Text>()->GetText(), "Merit");
    EXPECT_EQ(Child(panel, "BraceletView/Tabs/4/Text")->GetComponent<engine::Text>()->GetText(), "Practice");
    EXPECT_EQ(Child(panel, "BraceletView/Title")->GetComponent<engine::Text>()->GetText(), "Bracelets");
    // The language is shared by the whole program, so it is put back for the tests that follow.
    LanguageManager::ChangeLanguage(LanguageType::Chinese);
}

// Each tab's label reads on what is under it: dark on the selected tab's bright fill, light
// with its outline on the dark card (contrast as the web's accessibility guide counts it).
TEST_F(GamePanelTest, EachTabsLabelReadsOnItsFillWhenSelectedAndOnTheCardOtherwise) {
    // Relative luminance: each channel is first turned from its stored sRGB value into linear
    // light, then weighted. Green counts most and blue least, as the eye sees them.
    auto luminance = [](engine::Color c) {
        auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
    };
    // The ratio runs from 1 for equal colours to 21 for black on white. Taking the larger
    // luminance on top makes the order of the two arguments irrelevant.
    auto contrast = [&](engine::Color a, engine::Color b) {
        const float la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
    };
    const engine::Color card = engine::Color::Hex(0x241c16);  // the card's middle
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    Tap(Centre(Child(panel, "Button/AttributeBtn")));
    // Tries each tab as the selected one and looks at all five every time, so a label that keeps
    // its dark colour after losing the selection is caught.
    for (int selected = 0; selected < 5; ++selected) {
        Tap(Centre(Child(panel, "BraceletView/Tabs/" + std::to_string(selected))));
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE("tab " + std::to_string(i) + ", tab " + std::to_string(selected) + " selected");
            const std::string tab = "BraceletView/Tabs/" + std::to_string(i);
            ASSERT_EQ(Child(panel, tab + "/Select")->ActiveSelf(), i == selected);
            const auto* label = Child(panel, tab + "/Text")->GetComponent<engine::Text>();
            if (i == selected) {
                const engine::Color fill = Child(panel, tab + "/Select")->GetComponent<engine::Image>()->color;
                // 4.5 is the guide's lowest ratio for text of normal size. The fill colour is read
                // from the image, so a new colour is checked without touching the test.
                EXPECT_GE(contrast(label->color, fill), 4.5f);
            } else {
                EXPECT_GE(contrast(label->color, card), 4.5f);
                EXPECT_GT(label->outlineColor.a, 0.f);
            }
        }
    }
}

// The locked button still answers a press, with the time left rounded up to whole seconds.
TEST_F(GamePanelTest, APressOnTheLockedCloudSaveButtonSaysHowLongIsLeft) {
    UIGamePanel* panel = OpenAt(1, 0);
    ASSERT_NE(panel, nullptr);
    engine::GameObject* save = Child(panel, "Button/SaveBtn");
    Tap(Centre(save));
    // Gives the upload time to answer, so that clearing the list removes its tip and leaves the
    // cooldown's alone.
    Run(0.5);
    gamescreen::RecordingTips::shown.clear();  // the upload's own answer
    // 0.5 + 9.5 = 10 s since the press, so 50 of the 60 are left.
    Run(9.5);
    Tap(Centre(save));
    EXPECT_EQ(gamescreen::RecordingTips::shown, std::vector<std::string>{"云存档冷却中，50秒后可再次上传"});
    // Now at 59.6 s. The remaining 0.4 s has to read as 1, because 0 would tell the player the
    // button is free while it is still locked.
    Run(49.6, 0.2);
    Tap(Centre(save));
    ASSERT_EQ(gamescreen::RecordingTips::shown.size(), 2u);
    EXPECT_EQ(gamescreen::RecordingTips::shown[1], "云存档冷却中，1秒后可再次上传");
    // Crosses the end of the lock, at about 60.1 s.
    Run(0.5);
    ASSERT_TRUE(save->GetComponent<engine::Button>()->Interactable());
    gamescreen::RecordingTips::shown.clear();
    Tap(Centre(save));
    Run(0.1);
    // The upload may bring its own tip, so the test looks for the cooldown's wording and does not
    // ask for an empty list.
    for (const std::string& tip : gamescreen::RecordingTips::shown)
        EXPECT_EQ(tip.find("冷却"), std::string::npos) << "an unlocked press uploads: " << tip;
}
