/*
 * Drives the play-time check of the store client with a fake clock and a presenter that records
 * sheets, notices and toasts. A test signs in, starts the check, answers the real-name sheet and
 * then adds play seconds, ticking the client. Results travel through a queue, so it must be
 * drained before the recorded codes are read. Account, choice and play time live in the folder
 * given to the Sdk, so a second Sdk on the same folder acts as the next run. Rules come from
 * global engine settings, which the fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "StoreTestSupport.h"
#include "engine/Log.h"

using namespace store;
using storetest::FakeClock;
using storetest::Sdk;

namespace {

class AntiAddictionTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Settings::Reset(); }
    void TearDown() override { engine::Settings::Reset(); }

    // Signs in `name` and starts the check, the way the channel does after each login.
    static void SignInAndStart(Sdk& sdk, const std::string& name) {
        // ASSERT returns from this helper alone, not from the test that called it: a failed
        // sign-in is marked as a failure, but the caller runs on.
        ASSERT_TRUE(sdk.LoginAs(name).user);
        sdk.client.StartAntiAddiction(sdk.client.SignedInUser()->ObjectId());
        sdk.queue.Drain();
    }
    static void Choose(Sdk& sdk, RealNameChoice choice) {
        // The presenter keeps the callback after it has been called, which lets a test fire a
        // second answer to the same sheet.
        ASSERT_TRUE(sdk.presenter.onChoice);
        sdk.presenter.onChoice(choice);
        sdk.queue.Drain();
    }
    // Plays `minutes` of game time, ticking once a second.
    static void Play(Sdk& sdk, int minutes) {
        // Play moves playSeconds but does not touch clock->now, so tests that need the wall clock
        // to reach the window's end set it by hand.
        for (int s = 0; s < minutes * 60; ++s) {
            sdk.clock->playSeconds += 1;
            sdk.client.Tick();
            sdk.queue.Drain();
        }
    }

    pbtest::TempDir dir;
};

using Codes = std::vector<int>;

}  // namespace

TEST_F(AntiAddictionTest, UnverifiedAccountSeesTheSheetOnceAndAdultChoiceIsKept) {
    {
        Sdk sdk(dir.Path());
        SignInAndStart(sdk, "Ann");
        EXPECT_EQ(sdk.presenter.realNameShown, 1);
        EXPECT_TRUE(sdk.antiAddiction.empty());  // waiting for the player
        Choose(sdk, RealNameChoice::Adult);
        sdk.presenter.onChoice(RealNameChoice::Close);  // a late second answer is ignored
        sdk.queue.Drain();
        ASSERT_EQ(sdk.Codes(), Codes{AntiAddictionCode::Passed});
        EXPECT_EQ(sdk.antiAddiction[0].second, StoreMessage::AdultPassed);
        Play(sdk, 3 * 60);  // adults have no limits
        EXPECT_EQ(sdk.Codes(), Codes{AntiAddictionCode::Passed});
    }
    // A second run over the same folder: the account is resumed without a sign-in, and the stored
    // adult choice gives Passed with no sheet shown.
    Sdk next(dir.Path());
    ASSERT_TRUE(next.Current().user);
    next.client.StartAntiAddiction(next.client.SignedInUser()->ObjectId());
    next.queue.Drain();
    EXPECT_EQ(next.presenter.realNameShown, 0);
    EXPECT_EQ(next.Codes(), Codes{AntiAddictionCode::Passed});
}

TEST_F(AntiAddictionTest, ClosingTheSheetAnswers9002AndAsksAgainNextTime) {
    Sdk sdk(dir.Path());
    SignInAndStart(sdk, "Ann");
    Choose(sdk, RealNameChoice::Close);
    EXPECT_EQ(sdk.Codes(), Codes{AntiAddictionCode::RealNameClosed});
    Play(sdk, 2);
    EXPECT_EQ(sdk.Codes(), Codes{AntiAddictionCode::RealNameClosed});
    sdk.client.StartAntiAddiction(sdk.client.SignedInUser()->ObjectId());
    // No drain is needed before this, as the sheet is shown inside StartAntiAddiction itself. The
    // count of 2 shows that closing the sheet stored no choice.
    EXPECT_EQ(sdk.presenter.realNameShown, 2);
}

TEST_F(AntiAddictionTest, MinorInsideTheWindowPlaysUntilTheBudgetIsUsedUp) {
    engine::Settings::Set("store.minorDailyMinutes", "3");
    {
        Sdk sdk(dir.Path());
        SignInAndStart(sdk, "Kid");
        Choose(sdk, RealNameChoice::Minor);
        ASSERT_EQ(sdk.Codes(), Codes{AntiAddictionCode::Passed});
        EXPECT_EQ(sdk.antiAddiction[0].second, "未成年人今日还可游戏3分钟");
        // With a budget of 3 minutes, the check at 120 s still passes and the one at 180 s finds
        // nothing left.
        Play(sdk, 2);
        EXPECT_EQ(sdk.Codes(), Codes{AntiAddictionCode::Passed});  // passing checks stay quiet
        Play(sdk, 1);
        ASSERT_EQ(sdk.Codes(), (Codes{AntiAddictionCode::Passed, AntiAddictionCode::DurationLimited}));
        EXPECT_EQ(sdk.antiAddiction[1].second, StoreMessage::DurationLimited);
        Play(sdk, 2);
        EXPECT_EQ(sdk.antiAddiction.size(), 2u);  // refused once, then silent
    }
    // The day's play time is stored: the next run of the same day is refused at start-up,
    // the next day starts afresh.
    Sdk again(dir.Path());
    ASSERT_TRUE(again.Current().user);
    again.client.StartAntiAddiction(again.client.SignedInUser()->ObjectId());
    again.queue.Drain();
    EXPECT_EQ(again.Codes(), Codes{AntiAddictionCode::DurationLimited});

    FakeClock saturday;
    // LocalTime is the date, the weekday with 0 for Sunday, and the minute of the day: here
    // Saturday at 20:00, the first minute of the window. The new date gives the budget back.
    saturday.now = {"2024-03-02", 6, 20 * 60};
    Sdk nextDay(dir.Path(), saturday);
    ASSERT_TRUE(nextDay.Current().user);
    nextDay.client.StartAntiAddiction(nextDay.client.SignedInUser()->ObjectId());
    nextDay.queue.Drain();
    EXPECT_EQ(nextDay.Codes(), Codes{AntiAddictionCode::Passed});
}

TEST_F(AntiAddictionTest, MinorOutsideTheWindowIsRefusedAtStartUp) {
    struct Case {
        const char* what;
        LocalTime now;
    };
    // The window includes its start and excludes its end: 19:59 is a minute early and 21:00 is
    // already too late. Monday at 20:30 has a fitting hour but is not an allowed day.
    const Case cases[] = {
        {"before the window", {"2024-03-01", 5, 19 * 60 + 59}},
        {"at its end", {"2024-03-01", 5, 21 * 60}},
        {"on a school day", {"2024-03-04", 1, 20 * 60 + 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a shared folder, the choice stored by the first case would keep the sheet from
        // opening in the second, and Choose would find no callback.
        pbtest::TempDir folder;
        FakeClock clock;
        clock.now = c.now;
        Sdk sdk(folder.Path(), clock);
        SignInAndStart(sdk, "Kid");
        Choose(sdk, RealNameChoice::Minor);
        ASSERT_EQ(sdk.Codes(), Codes{AntiAddictionCode::PeriodRestricted});
        EXPECT_EQ(sdk.antiAddiction[0].second, "当前不在可游戏时段，未成年人仅可在周五、周六、周日20:00-21:00游戏");
    }
}

TEST_F(AntiAddictionTest, WindowClosingDuringPlayIsFoundByTheNextMinuteCheck) {
    FakeClock clock;
    // At 20:58 two minutes of the window are left, fewer than the daily budget, so the message
    // names the smaller of the two.
    clock.now.minuteOfDay = 20 * 60 + 58;
    Sdk sdk(dir.Path(), clock);
    SignInAndStart(sdk, "Kid");
    Choose(sdk, RealNameChoice::Minor);
    ASSERT_EQ(sdk.Codes(), Codes{AntiAddictionCode::Passed});
    EXPECT_EQ(sdk.antiAddiction[0].second, "未成年人今日还可游戏2分钟");  // the window ends first
    Play(sdk, 1);
    EXPECT_EQ(sdk.Codes(), Codes{AntiAddictionCode::Passed});
    // The wall clock now stands at the end of the window, yet the next 59 seconds bring no check.
    // It comes when the second minute of play is complete, at 120 s.
    sdk.clock->now.minuteOfDay = 21 * 60;
    for (int s = 0; s < 59; ++s) {
        sdk.clock->playSeconds += 1;
        sdk.client.Tick();
    }
    sdk.queue.Drain();
    EXPECT_EQ(sdk.Codes(), Codes{AntiAddictionCode::Passed});  // not yet a full minute
    Play(sdk, 1);
    EXPECT_EQ(sdk.Codes(), (Codes{AntiAddictionCode::Passed, AntiAddictionCode::PeriodRestricted}));
}

TEST_F(AntiAddictionTest, LeavingPausesTheCountAndAnIrregularTickCountsEverySecond) {
    engine::Settings::Set("store.minorDailyMinutes", "2");
    Sdk sdk(dir.Path());
    SignInAndStart(sdk, "Kid");
    Choose(sdk, RealNameChoice::Minor);
    // The budget is 120 s. A single tick covers 90 s here, so time is counted by the difference in
    // playSeconds and not by the number of ticks.
    sdk.clock->playSeconds += 90;  // one long frame
    sdk.client.Tick();
    sdk.queue.Drain();
    sdk.clock->playSeconds += 20;
    // LeaveGame books the 20 s since the last tick before the pause begins. The 3600 s that
    // follow, and the tick within them, add nothing.
    sdk.client.LeaveGame();  // 110 s counted so far
    sdk.clock->playSeconds += 3600;
    sdk.client.Tick();
    sdk.client.EnterGame();
    sdk.queue.Drain();
    EXPECT_EQ(sdk.Codes(), Codes{AntiAddictionCode::Passed});
    Play(sdk, 1);  // 110 + 60 s >= 120 s
    EXPECT_EQ(sdk.Codes(), (Codes{AntiAddictionCode::Passed, AntiAddictionCode::DurationLimited}));
}

TEST_F(AntiAddictionTest, ExitStopsWatchingAndOnlyTheSignedInAccountIsChecked) {
    Sdk sdk(dir.Path());
    SignInAndStart(sdk, "Kid");
    Choose(sdk, RealNameChoice::Minor);
    sdk.client.ExitAntiAddiction();
    sdk.queue.Drain();
    EXPECT_EQ(sdk.Codes(), (Codes{AntiAddictionCode::Passed, AntiAddictionCode::Exited}));
    Play(sdk, 70);
    EXPECT_EQ(sdk.antiAddiction.size(), 2u);

    sdk.client.StartAntiAddiction("0123456789abcdef01234567");
    sdk.queue.Drain();
    ASSERT_FALSE(sdk.antiAddiction.empty());
    EXPECT_EQ(sdk.Codes().back(), AntiAddictionCode::InternalError);
}

TEST_F(AntiAddictionTest, ExitWhileTheSheetIsOpenDropsItsLateAnswer) {
    Sdk sdk(dir.Path());
    SignInAndStart(sdk, "Ann");
    sdk.client.ExitAntiAddiction();
    // The sheet's callback outlives the exit and is still called here. The exit must have cut it
    // off, or RealNameClosed would follow Exited.
    Choose(sdk, RealNameChoice::Close);
    EXPECT_EQ(sdk.Codes(), Codes{AntiAddictionCode::Exited});
}

TEST_F(AntiAddictionTest, RulesComeFromSettingsAndBadValuesKeepDefaults) {
    struct Case {
        const char* key;
        const char* value;
        bool valid;
    };
    // Each row changes one key and leaves the others at their defaults, so 21:30 as a start fails
    // against the default end of 21:00. 24:00 is a valid end, minute 1440. Day names may differ in
    // case and have spaces around them, but one unknown name rejects the whole list.
    const Case cases[] = {
        {"store.minorDailyMinutes", "90", true},    {"store.minorDailyMinutes", "-5", false},
        {"store.minorDailyMinutes", "lots", false}, {"store.minorWindowStart", "19:30", true},
        {"store.minorWindowStart", "7pm", false},   {"store.minorWindowStart", "21:30", false},  // after the end
        {"store.minorWindowEnd", "24:00", true},    {"store.minorWindowEnd", "20:61", false},
        {"store.minorDays", "sat, Sun", true},      {"store.minorDays", "Fri,Caturday", false},
    };
    const AntiAddictionRules defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        engine::Settings::Reset();
        engine::Settings::Set(c.key, c.value);
        engine::LogCapture log;
        AntiAddictionRules rules = AntiAddictionRules::FromSettings();
        // A bad value falls back to the default and logs exactly one warning. Valid rows must
        // differ from the defaults, or `changed` could not tell that they were taken over.
        EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "using the default"), c.valid ? 0 : 1);
        bool changed = rules.minorDailyMinutes != defaults.minorDailyMinutes ||
                       rules.windowStartMinute != defaults.windowStartMinute ||
                       rules.windowEndMinute != defaults.windowEndMinute || rules.dayMask != defaults.dayMask;
        EXPECT_EQ(changed, c.valid);
    }
    engine::Settings::Reset();
    engine::Settings::Set("store.minorDays", "sat, Sun");
    engine::Settings::Set("store.minorWindowStart", "19:30");
    EXPECT_EQ(AntiAddictionRules::FromSettings().WindowText(), "周六、周日19:30-21:00");
}

// A refusal of the play limits is explained first; the game hears it only on OK.
TEST_F(AntiAddictionTest, LimitRefusalWaitsForItsNoticeToBeDismissed) {
    struct Case {
        const char* what;
        const char* dailyMinutes;  // null: the default
        LocalTime start;
        int playMinutes;       // played after the start-up check ...
        LocalTime duringPlay;  // ... with the clock at this time
        int code;
        std::string message;  // what the game's callback is told (unchanged by the notice)
        const char* notice;
    };
    const std::string window = "当前不在可游戏时段，未成年人仅可在周五、周六、周日20:00-21:00游戏";
    // The notice's last sentence depends on the day: Monday points to 周五, Friday before the window
    // to 今天, Friday after it or with the budget gone to 明天, and Sunday to 下周五.
    const Case cases[] = {
        {"outside the window at start-up, a school day",
         nullptr,
         {"2024-03-04", 1, 10 * 60},
         0,
         {},
         AntiAddictionCode::PeriodRestricted,
         window,
         "现在不是未成年人的游戏时段哦，未成年人仅可在周五、周六、周日20:00-21:00游戏。周五20:00就可以再来玩了。"},
        {"before the window of the same day",
         nullptr,
         {"2024-03-01", 5, 19 * 60},
         0,
         {},
         AntiAddictionCode::PeriodRestricted,
         window,
         "现在不是未成年人的游戏时段哦，未成年人仅可在周五、周六、周日20:00-21:00游戏。今天20:00就可以再来玩了。"},
        {"window closing during play",
         nullptr,
         {"2024-03-01", 5, 20 * 60 + 10},
         1,
         {"2024-03-01", 5, 21 * 60},
         AntiAddictionCode::PeriodRestricted,
         window,
         "现在不是未成年人的游戏时段哦，未成年人仅可在周五、周六、周日20:00-21:00游戏。明天20:00就可以再来玩了。"},
        {"budget used up during play",
         "1",
         {"2024-03-01", 5, 20 * 60 + 10},
         1,
         {"2024-03-01", 5, 20 * 60 + 11},
         AntiAddictionCode::DurationLimited,
         StoreMessage::DurationLimited,
         "今天的1分钟游戏时间已经用完了，请好好休息。明天20:00就可以再来玩了。"},
        {"no budget at start-up on the week's last day",
         "0",
         {"2024-03-03", 0, 20 * 60 + 10},
         0,
         {},
         AntiAddictionCode::DurationLimited,
         StoreMessage::DurationLimited,
         "今天的0分钟游戏时间已经用完了，请好好休息。下周五20:00就可以再来玩了。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row with null dailyMinutes relies on this reset to get the default, wherever it stands
        // in the table.
        engine::Settings::Reset();
        if (c.dailyMinutes) engine::Settings::Set("store.minorDailyMinutes", c.dailyMinutes);
        pbtest::TempDir folder;
        FakeClock clock;
        clock.now = c.start;
        auto sdk = std::make_unique<Sdk>(folder.Path(), clock);
        sdk->presenter.holdNotices = true;
        SignInAndStart(*sdk, "Kid");
        Choose(*sdk, RealNameChoice::Minor);
        if (c.playMinutes > 0) {
            ASSERT_EQ(sdk->Codes(), Codes{AntiAddictionCode::Passed});
            sdk->clock->now = c.duringPlay;
            Play(*sdk, c.playMinutes);
        }
        const Codes before = sdk->Codes();
        ASSERT_EQ(sdk->presenter.notices.size(), 1u);
        EXPECT_EQ(sdk->presenter.notices[0].title, "防沉迷提示");
        EXPECT_EQ(sdk->presenter.notices[0].message, c.notice);
        EXPECT_EQ(std::count(before.begin(), before.end(), c.code), 0) << "delivered before OK";
        Play(*sdk, 2);  // the player reads; nothing is counted or reported meanwhile
        EXPECT_EQ(sdk->Codes(), before);

        // A copy, since the presenter's own member is destroyed together with the SDK at the end
        // of the case, while this callback is called once more after that.
        auto ok = sdk->presenter.onNoticeClose;
        ok();
        // OK just posts the answer, and the game is told when the queue runs. That keeps the
        // game's callback out of the presenter's call.
        EXPECT_EQ(sdk->Codes(), before) << "delivered inside the OK, not through the poster";
        sdk->queue.Drain();
        ASSERT_EQ(sdk->antiAddiction.size(), before.size() + 1);
        EXPECT_EQ(sdk->antiAddiction.back(), std::make_pair(c.code, c.message));
        ok();  // a second OK is ignored
        sdk->queue.Drain();
        EXPECT_EQ(sdk->antiAddiction.size(), before.size() + 1);
        EXPECT_EQ(sdk->presenter.notices.size(), 1u);

        sdk.reset();
        // The callback must notice that the SDK is gone before it uses anything in it; a plain
        // pointer or reference would dangle here.
        ok();  // the notice outlived the SDK: its answer does nothing
    }
}

TEST_F(AntiAddictionTest, WithoutAPresenterALimitRefusalIsDeliveredAtOnceAndClosingTheSheetHasNoNotice) {
    Sdk sdk(dir.Path());
    sdk.presenter.holdNotices = true;
    SignInAndStart(sdk, "Kid");
    Choose(sdk, RealNameChoice::Minor);
    // With no presenter there is nobody to show a notice or dismiss it, so waiting for an OK would
    // leave the game without the refusal for good.
    sdk.client.SetSheetPresenter(nullptr);
    sdk.clock->now.minuteOfDay = 21 * 60;
    Play(sdk, 1);
    EXPECT_EQ(sdk.Codes(), (Codes{AntiAddictionCode::Passed, AntiAddictionCode::PeriodRestricted}));

    pbtest::TempDir other;
    Sdk closing(other.Path());
    // A closed sheet and a wrong account bring no notice. If they did, holding notices would keep
    // back both codes.
    closing.presenter.holdNotices = true;
    SignInAndStart(closing, "Ann");
    Choose(closing, RealNameChoice::Close);
    EXPECT_EQ(closing.Codes(), Codes{AntiAddictionCode::RealNameClosed});
    closing.client.StartAntiAddiction("0123456789abcdef01234567");  // not the signed-in account
    closing.queue.Drain();
    EXPECT_EQ(closing.Codes().back(), AntiAddictionCode::InternalError);
    EXPECT_TRUE(sdk.presenter.notices.empty());
    EXPECT_TRUE(closing.presenter.notices.empty());
}

TEST_F(AntiAddictionTest, NextPlayTimeIsTheNextWindowStartCountedInMondayFirstWeeks) {
    // Bit d stands for weekday d, with Sunday as 0: days({6}) is 1 << 6, or 64.
    auto days = [](std::initializer_list<int> weekdays) {
        unsigned mask = 0;
        for (int d : weekdays) mask |= 1u << d;
        return mask;
    };
    const unsigned weekend = AntiAddictionRules().dayMask;
    struct Case {
        unsigned dayMask;
        LocalTime now;
        bool laterDay;
        const char* expected;
    };
    // Today counts as long as its start has not been reached and laterDay is not set. With only
    // Wednesday allowed, a Thursday goes six days on and passes a Monday, hence 下周三; a start later
    // in the same week has no 下.
    const Case cases[] = {
        {weekend, {"", 5, 19 * 60 + 59}, false, "今天20:00"},
        {weekend, {"", 5, 19 * 60 + 59}, true, "明天20:00"},  // today's budget is gone
        {weekend, {"", 5, 20 * 60}, false, "明天20:00"},      // today's window has begun
        {weekend, {"", 1, 8 * 60}, false, "周五20:00"},       // later this week
        {weekend, {"", 0, 21 * 60}, false, "下周五20:00"},    // Sunday ends the week
        {days({6}), {"", 6, 21 * 60}, false, "下周六20:00"},  // a week from today
        {days({1}), {"", 0, 10 * 60}, false, "明天20:00"},    // tomorrow wins over "next week"
        {days({3}), {"", 4, 10 * 60}, false, "下周三20:00"},
        {0, {"", 5, 10 * 60}, false, ""},  // no day is allowed
    };
    for (const Case& c : cases) {
        AntiAddictionRules rules;
        rules.dayMask = c.dayMask;
        SCOPED_TRACE(std::string(c.expected) + " from weekday " + std::to_string(c.now.weekday));
        EXPECT_EQ(rules.NextPlayText(c.now, c.laterDay), c.expected);
    }
    AntiAddictionRules never;
    never.dayMask = 0;
    EXPECT_EQ(never.RefusalNotice(AntiAddictionCode::PeriodRestricted, {"", 5, 10 * 60}),
              "现在没有未成年人可以游戏的时段，请注意休息。");
    EXPECT_EQ(AntiAddictionRules().RefusalNotice(AntiAddictionCode::RealNameClosed, {"", 5, 10 * 60}), "");
}

TEST_F(AntiAddictionTest, TheLimitNoticeLetsAnotherPlayerSignInInsteadOfQuitting) {
    engine::Settings::Set("store.minorDailyMinutes", "1");
    Sdk sdk(dir.Path());
    sdk.presenter.holdNotices = true;
    SignInAndStart(sdk, "Kid");
    Choose(sdk, RealNameChoice::Minor);
    Play(sdk, 1);
    ASSERT_EQ(sdk.presenter.notices.size(), 1u);
    ASSERT_TRUE(sdk.presenter.onNoticeSwitch) << "the notice offers the switch";
    auto ok = sdk.presenter.onNoticeClose;
    sdk.presenter.onNoticeSwitch();
    sdk.queue.Drain();
    EXPECT_EQ(sdk.Codes(), (Codes{AntiAddictionCode::Passed, AntiAddictionCode::SwitchAccount}))
        << "the game hears the switch, not the refusal it would quit on";
    EXPECT_EQ(sdk.antiAddiction.back().second, StoreMessage::SwitchAccount);
    ok();  // one answer per notice
    sdk.queue.Drain();
    EXPECT_EQ(sdk.antiAddiction.size(), 2u);
}

TEST_F(AntiAddictionTest, AMinorIsToldTheMinutesLeftAndWarnedFiveAndOneMinutesBeforeTheEnd) {
    struct Case {
        const char* what;
        const char* dailyMinutes;
        int startMinute;  // of the Friday
        std::vector<std::string> atStart;
        std::vector<std::string> beforeEnd;  // the warnings, in order ...
        // The seconds are the minutes available less the warning time: 12 - 5 = 7 minutes is 420
        // s, and 12 - 1 = 11 minutes is 660 s. From 20:50 the window leaves 10 minutes, giving 300
        // and 540. With 3 minutes in all, the five-minute mark is already past, so just the
        // warning at 120 s comes.
        std::vector<int> atSecond;           // ... at these seconds of play
    } cases[] = {
        {"the budget ends first",
         "12",
         20 * 60,
         {"未成年人今日还可游戏12分钟"},
         {"距离今天的游戏时间结束还有5分钟，请准备休息。", "距离今天的游戏时间结束还有1分钟，请准备休息。"},
         {420, 660}},
        {"the window ends first",
         "60",
         20 * 60 + 50,
         {"未成年人今日还可游戏10分钟"},
         {"距离今天的游戏时间结束还有5分钟，请准备休息。", "距离今天的游戏时间结束还有1分钟，请准备休息。"},
         {300, 540}},
        {"too late for the first warning",
         "3",
         20 * 60,
         {"未成年人今日还可游戏3分钟"},
         {"距离今天的游戏时间结束还有1分钟，请准备休息。"},
         {120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Settings::Reset();
        engine::Settings::Set("store.minorDailyMinutes", c.dailyMinutes);
        pbtest::TempDir folder;
        FakeClock clock;
        clock.now = {"2024-03-01", 5, c.startMinute};
        Sdk sdk(folder.Path(), clock);
        SignInAndStart(sdk, "Kid");
        Choose(sdk, RealNameChoice::Minor);
        EXPECT_EQ(sdk.presenter.toasts, c.atStart);
        sdk.presenter.toasts.clear();
        // Until the end: every warning once, each at its minute.
        std::vector<std::pair<int, std::string>> heard;
        // Stops at the second code, which follows the Passed of the start-up check, or after 15
        // minutes if none comes.
        for (int s = 0; s < 15 * 60 && sdk.Codes().size() == 1; ++s) {
            sdk.clock->playSeconds += 1;
            sdk.client.Tick();
            sdk.queue.Drain();
            // heard.size() doubles as the index of the first toast not yet recorded. Two toasts
            // from one tick would get the same second.
            for (; heard.size() < sdk.presenter.toasts.size();)
                heard.emplace_back(s + 1, sdk.presenter.toasts[heard.size()]);
        }
        std::vector<std::string> texts;
        std::vector<int> seconds;
        for (const auto& [second, text] : heard) {
            seconds.push_back(second);
            texts.push_back(text);
        }
        EXPECT_EQ(texts, c.beforeEnd);
        EXPECT_EQ(seconds, c.atSecond);
    }
}
