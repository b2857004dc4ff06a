/*
 * Drives rewarded, full-screen and banner adverts through SdkManager and AdsSDK, with ad settings
 * that shape the network's answers and a presenter that records what would be on screen. Start
 * installs a channel factory and initialises the manager, Request asks for a rewarded advert, and
 * Step moves the channel's time and then runs the callbacks it posted. The results are read from
 * the granted amounts, the shared busy flag SdkManager::isPlayingAd, the recorded network requests
 * and the captured log. The last tests let engine settings decide whether a channel is installed
 * at all.
 */
#include "game/services/AdsSDK.h"

#include <gtest/gtest.h>

#include "ads/AdTestSupport.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "game/core/Observable.h"
#include "game/services/SdkManager.h"

using engine::LogLevel;
using game::AdsSDK;
using game::SdkManager;

namespace {

class AdsSDKTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture begins first, so the log lines written during start-up can be checked as
        // well.
        quiet = std::make_unique<engine::LogCapture>();
        // The manager is shared by the whole process, so anything an earlier test left in it is
        // cleared before the new poster goes in.
        SdkManager::Reset();
        SdkManager::SetPoster(queue.Poster());
    }
    void TearDown() override {
        // Reset destroys the channel while the presenter and the queue it uses still exist. The
        // log capture ends last, so that it covers the clean-up too.
        SdkManager::Reset();
        game::Observable::Reset();
        engine::Settings::Reset();
        quiet.reset();
    }
    // The channel, installed and started (its start-up answered unless `answerStart` is false).
    AdsSDK& Start(ads::AdSettings network = adstest::TestSettings(), bool answerStart = true, double timeout = 30) {
        AdsSDK::Config config;
        config.network = std::move(network);
        config.loadTimeoutSeconds = timeout;
        // The settings are copied into the lambda, as the factory runs later, inside OnInitialize.
        // The presenter and the channel pointer are reached through the fixture.
        SdkManager::SetAdsChannelFactory([this, config]() -> std::unique_ptr<game::Sdk::IAdsChannel> {
            ads::AdEnvironment env;
            env.presenter = &presenter;
            // A fixed seed makes the network's random choices the same on each run.
            env.seed = 7;
            auto made = std::make_unique<AdsSDK>(config, env);
            channel = made.get();
            return made;
        });
        SdkManager::Ins().OnInitialize();
        // Left undrained, the start-up answer waits in the queue and the channel counts as not
        // started, so requests are dropped until a later Drain.
        if (answerStart) queue.Drain();
        return *channel;
    }
    // Time alone shows nothing to the game: Tick makes the network's events due, and Drain
    // delivers them.
    void Step(double seconds) {
        channel->Tick(seconds);
        queue.Drain();
    }
    // Each grant is appended, so a reward paid twice would show as two entries and not be hidden
    // in a sum.
    void Request() {
        SdkManager::Ins().PlayExpressRewardVideoAd([this](int amount) { grants.push_back(amount); });
    }

    std::unique_ptr<engine::LogCapture> quiet;
    adstest::Queue queue;
    adstest::RecordingPresenter presenter;
    // Owned by the manager, so it must not be used after SdkManager::Reset.
    AdsSDK* channel = nullptr;
    std::vector<int> grants;
};

TEST_F(AdsSDKTest, StartsTheNetworkWithThePrivacySettingsAndLogsItsAnswer) {
    Start();
    ASSERT_TRUE(channel->adNative);
    auto privacy = channel->Network().Privacy();
    ASSERT_TRUE(privacy);
    EXPECT_FALSE(privacy->canUseWifiState);
    EXPECT_FALSE(privacy->canUseLocation);
    EXPECT_FALSE(privacy->canReadAppList);
    EXPECT_FALSE(privacy->canUsePhoneState);
    EXPECT_TRUE(privacy->canWriteExternalStorage);
    EXPECT_TRUE(privacy->canUseAndroidId);
    EXPECT_EQ(privacy->macAddress, "");
    EXPECT_TRUE(quiet->Has(LogLevel::Info, "SDK初始化成功TrueSDK初始化成功信息init success"));
}

TEST_F(AdsSDKTest, SlotRequestsCarryTheConfiguredSettings) {
    Start();
    Request();
    SdkManager::isPlayingAd = false;  // let the next kinds through at once
    // A full-screen request may come without a completion callback.
    SdkManager::Ins().PlayExpressFullScreenVideoAd(nullptr);
    SdkManager::Ins().ShowBannerAd();
    // No time has passed since the three calls: the network records a request when it is made, not
    // when it is answered.
    const auto& r = channel->Network().Requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].codeId, "900000001");
    EXPECT_TRUE(r[0].supportDeepLink);
    EXPECT_EQ(r[0].imageWidth, 750);
    EXPECT_EQ(r[0].imageHeight, 1350);
    EXPECT_EQ(r[0].userId, "user123");
    EXPECT_EQ(r[1].codeId, "900000002");
    EXPECT_EQ(r[1].imageWidth, 1080);
    EXPECT_EQ(r[1].imageHeight, 1920);
    EXPECT_EQ(r[2].codeId, "900000003");
    EXPECT_EQ(r[2].expressWidth, 600.f);
    EXPECT_EQ(r[2].expressHeight, 150.f);
    EXPECT_EQ(r[2].adCount, 1);
}

// What the network tells a shown rewarded advert, in the order of the case, and what the
// game was granted and the busy flag afterwards.
struct OrderCase {
    const char* name;
    // The names must match those compared in the test body. An unknown name would be skipped
    // without a failure.
    std::vector<std::string> events;
    std::vector<int> granted;
    bool busyAfter;
};

class AdsSDKEventOrder : public AdsSDKTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(AdsSDKEventOrder, GrantsOncePerShownAdvertThroughVerificationOnly) {
    const OrderCase& c = GetParam();
    Start();
    Request();
    Step(0.5);
    ASSERT_TRUE(channel->rewardAd);
    ASSERT_TRUE(presenter.video);
    EXPECT_TRUE(SdkManager::isPlayingAd);
    // Held separately because a close drops the channel's rewardAd, and cases such as
    // CloseThenVerify go on sending events after it.
    auto listener = channel->rewardAd->InteractionListener();
    ASSERT_TRUE(listener);
    for (const std::string& e : c.events) {
        if (e == "complete") listener->OnVideoComplete();
        // The amount 3 differs from the 7 that the network grants by itself in a later test, so a
        // granted 3 can only come from this call.
        if (e == "verify") listener->OnRewardVerify(true, 3, "unlock", 0, 0);
        // The same call with the verification refused; it must grant nothing even after a
        // completed video.
        if (e == "refused") listener->OnRewardVerify(false, 3, "unlock", 0, 0);
        if (e == "close") listener->OnAdClose();
        if (e == "skip") listener->OnVideoSkip();
        if (e == "error") listener->OnVideoError();
    }
    EXPECT_EQ(grants, c.granted);
    EXPECT_EQ(SdkManager::isPlayingAd, c.busyAfter);
}

// Verification pays once whether it comes before or after the close, and a repeated one adds
// nothing. Completion, close, skip and error pay nothing by themselves. An error leaves the busy
// flag set until the close arrives, as ErrorThenClose and ErrorAwaitsItsClose show together.
INSTANTIATE_TEST_SUITE_P(
    Table, AdsSDKEventOrder,
    ::testing::Values(OrderCase{"CompleteVerifyClose", {"complete", "verify", "close"}, {3}, false},
                      OrderCase{"CloseThenVerify", {"close", "verify"}, {3}, false},
                      OrderCase{"VerifyTwiceThenClose", {"verify", "verify", "close"}, {3}, false},
                      OrderCase{"VerifyAfterCloseTwice", {"close", "verify", "verify"}, {3}, false},
                      OrderCase{"CloseOnly", {"close"}, {}, false},
                      OrderCase{"RefusedThenClose", {"complete", "refused", "close"}, {}, false},
                      OrderCase{"SkipOnly", {"skip"}, {}, false},
                      OrderCase{"ErrorThenClose", {"error", "close"}, {}, false},
                      OrderCase{"ErrorAwaitsItsClose", {"error"}, {}, true}, OrderCase{"NothingYet", {}, {}, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdsSDKTest, WatchedThroughTheNetworkItGrantsTheAmountOnce) {
    Start();
    Request();
    Step(0.5);
    // Small steps carry the video past its end the way frames would, and the steps after the end
    // must not grant again.
    for (int i = 0; i < 10; ++i) Step(1);
    EXPECT_EQ(grants, std::vector<int>({7}));
    EXPECT_FALSE(SdkManager::isPlayingAd);  // cleared at the completion
    // A finished video stays on screen until the player closes it, although the busy flag is
    // already clear.
    ASSERT_TRUE(presenter.video);
    presenter.videoControls.close();
    queue.Drain();
    EXPECT_FALSE(channel->rewardAd);
    EXPECT_FALSE(channel->IsVideoOnScreen());
    EXPECT_TRUE(quiet->Has(LogLevel::Info, "rewardVideoAd verify:True amount:7 name:coin"));
    // Only the fixed part of the line is matched, because the timestamp after it varies.
    EXPECT_EQ(quiet->CountContaining(LogLevel::Info, "OnRewardVideoAdLoad info:  expireTimestamp="), 1);
    EXPECT_EQ(quiet->CountContaining(LogLevel::Info, ",materialMetaIsFromPreload=false"), 1);
}

TEST_F(AdsSDKTest, TapsBeforeTheLoadAnswersStartOneAdvert) {
    Start();
    Request();
    Request();
    Request();
    // The first request sets the busy flag, and the other two stop there before they reach the
    // network.
    EXPECT_EQ(channel->Network().Requests().size(), 1u);
    Step(0.5);
    EXPECT_EQ(presenter.videoShows, 1);
}

// Each way a request can end without the advert playing, and the flag afterwards.
struct EndCase {
    const char* name;
    // Adjusts the test settings before the channel is made. Null leaves them as they are.
    std::function<void(ads::AdSettings&)> change;
    bool answerStart;
    // Seconds to pass after the first 0.5 s, which answers the load. The video errors need 2 s, as
    // they strike 1 s into the video.
    double advance;
};

class AdsSDKRequestEnd : public AdsSDKTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(AdsSDKRequestEnd, NothingGrantedAndNotBusy) {
    const EndCase& c = GetParam();
    ads::AdSettings s = adstest::TestSettings();
    // Calling an empty std::function throws, so the case without a change is skipped.
    if (c.change) c.change(s);
    Start(s, c.answerStart);
    Request();
    Step(0.5);
    Step(c.advance);
    EXPECT_FALSE(SdkManager::isPlayingAd);
    EXPECT_TRUE(grants.empty());
    EXPECT_FALSE(presenter.video);
    // ... and the next request goes through to the network.
    queue.Drain();
    const size_t before = channel->Network().Requests().size();
    // With no adNative there is nothing to send a request to. In BeforeStartUp the steps above
    // have drained the start-up answer by now, so the second request goes through although the
    // first was dropped.
    if (channel->adNative) {
        Request();
        EXPECT_EQ(channel->Network().Requests().size(), before + 1);
    }
}

// Each row ends the request at a different stage: at start-up, at the load, or in the middle of
// the video.
INSTANTIATE_TEST_SUITE_P(
    Table, AdsSDKRequestEnd,
    ::testing::Values(EndCase{"LoadError", [](ads::AdSettings& s) { s.loadErrorCode = 5004; }, true, 0.5},
                      EndCase{"NoFill", [](ads::AdSettings& s) { s.fillRate = 0; }, true, 0.5},
                      EndCase{"StartUpFailed", [](ads::AdSettings& s) { s.startupFails = true; }, true, 0.5},
                      EndCase{"BeforeStartUp", nullptr, false, 0.5},
                      EndCase{"VideoErrorWithClose", [](ads::AdSettings& s) { s.videoErrorAtSeconds = 1; }, true, 2},
                      EndCase{"VideoErrorWithoutClose",
                              [](ads::AdSettings& s) {
                                  s.videoErrorAtSeconds = 1;
                                  // No close event will follow the error, yet the flag must be
                                  // clear once the 2 s have passed. Otherwise every later advert
                                  // would be blocked.
                                  s.noCloseAfterVideoError = true;
                              },
                              true, 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdsSDKTest, ARequestBeforeStartUpIsDroppedAndLogged) {
    Start(adstest::TestSettings(), false);
    Request();
    EXPECT_FALSE(SdkManager::isPlayingAd);
    // The request was dropped and not kept for later: the network never saw it and the flag stays
    // clear.
    EXPECT_TRUE(channel->Network().Requests().empty());
    EXPECT_EQ(quiet->CountContaining(LogLevel::Warning, "has not started yet"), 1);
}

TEST_F(AdsSDKTest, ALoadThatNeverAnswersIsGivenUpAfterTheTimeOut) {
    ads::AdSettings s = adstest::TestSettings();
    // The load takes 100 s and the time-out is 80 s, so the channel gives up 20 s before the
    // answer arrives.
    s.loadLatencySeconds = 100;
    Start(s, true, 80);
    Request();
    // One second short of the limit the request still waits. The next step reaches 79 + 1 = 80 and
    // ends it.
    Step(79);
    EXPECT_TRUE(SdkManager::isPlayingAd);
    Step(1);
    EXPECT_FALSE(SdkManager::isPlayingAd);
    EXPECT_EQ(quiet->CountContaining(LogLevel::Warning, "within 80 s"), 1);
    // The late answer is disposed unseen and touches nothing, even with a new request on.
    Request();
    EXPECT_TRUE(SdkManager::isPlayingAd);
    // Brings the clock to 80 + 20 = 100 s, when the first load answers. The second request is only
    // 20 s old, so the flag must stay set for it.
    Step(20);
    EXPECT_FALSE(presenter.video);
    EXPECT_EQ(quiet->CountContaining(LogLevel::Warning, "given up: the advert is dropped"), 1);
    EXPECT_TRUE(SdkManager::isPlayingAd);
}

TEST_F(AdsSDKTest, MinimisedTheCountdownAndTheTimeOutWait) {
    Start();
    Request();
    Step(0.5);
    Step(2);
    channel->OnAppPause(true);
    // These 60 s pass while the app is minimised and must not count: the video stays at 2 s and
    // goes on to 3 after the return.
    Step(60);
    EXPECT_EQ(presenter.video->elapsed, 2);
    channel->OnAppPause(false);
    Step(1);
    EXPECT_EQ(presenter.video->elapsed, 3);
}

TEST_F(AdsSDKTest, FullScreenCompletionRunsAtMostOnceAndNeverOnSkip) {
    Start();
    int completions = 0;
    SdkManager::Ins().PlayExpressFullScreenVideoAd([&completions] { ++completions; });
    Step(0.5);
    ASSERT_TRUE(channel->fullScreenVideoAd);
    // Kept so that the test can report the completion a second time by hand.
    auto listener = channel->fullScreenVideoAd->InteractionListener();
    Step(10);                     // played to the end
    listener->OnVideoComplete();  // a network reporting it twice
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(SdkManager::isPlayingAd);
    presenter.videoControls.close();
    queue.Drain();

    SdkManager::Ins().PlayExpressFullScreenVideoAd([&completions] { ++completions; });
    Step(0.5);
    Step(3);
    presenter.videoControls.skip();
    queue.Drain();
    // Goes well past the length of the video, so a completion still pending after the skip would
    // show up. The count stays at the 1 from the first advert.
    Step(20);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(SdkManager::isPlayingAd);
    EXPECT_TRUE(quiet->Has(LogLevel::Info, "fullScreenVideoAd OnSkippedVideo"));
}

TEST_F(AdsSDKTest, ABannerRequestReplacesTheShownOneAndAReasonDestroysIt) {
    Start();
    SdkManager::Ins().ShowBannerAd();
    Step(0.5);
    // A second reference keeps the old banner readable after the channel has replaced it.
    auto first = channel->mExpressBannerAd;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->SlideIntervalTime(), 30000);
    EXPECT_TRUE(presenter.banner);
    SdkManager::Ins().ShowBannerAd();
    // Checked before any time passes: the old banner goes at the new request, not when the new one
    // has loaded.
    EXPECT_TRUE(first->IsDisposed());
    Step(0.5);
    ASSERT_TRUE(channel->mExpressBannerAd);
    EXPECT_NE(channel->mExpressBannerAd, first);
    presenter.bannerControls.openMenu();
    // Choosing a reason removes the banner, and the log must name that reason, the first in the
    // list.
    presenter.bannerControls.selectReason(0);
    queue.Drain();
    EXPECT_FALSE(channel->mExpressBannerAd);
    EXPECT_FALSE(presenter.banner);
    EXPECT_TRUE(quiet->Has(LogLevel::Info, "express dislike OnSelected:" + ads::DislikeReasons()[0]));
    EXPECT_FALSE(SdkManager::isPlayingAd);  // banners never touch the flag
    // Showing a banner when none is loaded only logs an error.
    channel->ShowExpressBannerAd();
    EXPECT_TRUE(quiet->Has(LogLevel::Error, "请先加载广告"));
}

TEST_F(AdsSDKTest, EventsAfterTheChannelIsGoneDoNothing) {
    Start();
    Request();
    Step(0.5);
    // Both references outlive the channel, as a network that still holds its listener would. The
    // events below reach a listener whose channel is gone and must grant nothing.
    auto ad = channel->rewardAd;
    auto listener = ad->InteractionListener();
    SdkManager::Reset();  // destroys the channel
    EXPECT_FALSE(SdkManager::isPlayingAd);
    listener->OnRewardVerify(true, 3, "unlock", 0, 0);
    listener->OnAdClose();
    EXPECT_TRUE(grants.empty());
}

// ---- the manager's choice ------------------------------------------------------------------

struct InstallCase {
    // One setting to change before the channel is installed. A null key keeps the valid settings
    // as loaded.
    const char* name;
    const char* key;
    const char* value;
    bool channel;
    const char* error;  // part of the logged error, or empty
};

class AdsSDKInstall : public AdsSDKTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(AdsSDKInstall, FollowsTheSettings) {
    const InstallCase& c = GetParam();
    // Valid slot ids for all three kinds, so each case differs from a working set-up by one
    // setting.
    ASSERT_EQ(engine::Settings::LoadText(R"({"ads": {"rewardedSlot": "102345671", "fullScreenSlot": "102345672",
                                                     "bannerSlot": "102345673"}})",
                                         "settings.json"),
              std::nullopt);
    if (c.key) engine::Settings::Set(c.key, c.value);
    // Reads the settings and decides whether there will be a channel, so it comes after the
    // changes above and before OnInitialize.
    AdsSDK::InstallAsAdsChannel(&presenter, 1);
    SdkManager::Ins().OnInitialize();
    EXPECT_EQ(SdkManager::Ins().IsHasAdsChannel(), c.channel);
    if (*c.error) {
        EXPECT_EQ(quiet->CountContaining(LogLevel::Error, c.error), 1);
    }
    if (!c.channel) {
        // Without a channel a request still has to be harmless: it only logs that no adverts are
        // connected.
        SdkManager::Ins().PlayExpressRewardVideoAd([](int) {});
        EXPECT_TRUE(quiet->Has(LogLevel::Info, "暂无广告接入"));
    }
}

// A bad value leaves the game without a channel and logs one error naming the setting; it does not
// fall back to a default. Disabled ends without a channel too, but as a valid choice.
INSTANTIATE_TEST_SUITE_P(
    Table, AdsSDKInstall,
    ::testing::Values(InstallCase{"Default", nullptr, nullptr, true, ""},
                      InstallCase{"Disabled", "ads.enabled", "false", false, ""},
                      InstallCase{"BadEnabled", "ads.enabled", "maybe", false, "ads.enabled: expected true or false"},
                      InstallCase{"BadFill", "ads.fillRate", "2", false, "ads.fillRate: expected a number from 0 to 1"},
                      InstallCase{"BadTimeout", "ads.loadTimeoutSeconds", "0", false,
                                  "ads.loadTimeoutSeconds: expected a number from 0.1"},
                      InstallCase{"BadSlot", "ads.bannerSlot", "1", false, "ads.bannerSlot: expected a slot id"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
