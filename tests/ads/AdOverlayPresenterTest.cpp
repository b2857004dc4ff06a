/*
 * Runs the real overlay presenter inside the UI runtime, with an ads::AdNetwork behind it and
 * simulated keys and taps in front. A load listener shows each video as soon as it is cached, so
 * one request and one step put it on screen. Tests then read widget texts and resolve widget paths
 * to see what the viewer sees, and check the journal for what the ad listener was told. The UI,
 * event and resource state is global, so the fixture sets it up anew for each test.
 */
#include "ads/AdOverlayPresenter.h"

#include <gtest/gtest.h>

#include "ads/AdTestSupport.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/ui/UiRuntime.h"
#include "support/TestSupport.h"
#include "support/UiInput.h"

namespace {

using Journal = std::vector<std::string>;

// Serves both video kinds: an override such as OnAdShow answers for both base interfaces at once.
// Only the skip calls differ, with "skip" for rewarded and "skipped" for full screen.
struct Play : ads::IRewardAdInteractionListener, ads::IFullScreenVideoAdInteractionListener {
    Journal& j;
    explicit Play(Journal& journal) : j(journal) {}
    void OnAdShow() override { j.push_back("show"); }
    void OnAdVideoBarClick() override { j.push_back("bar"); }
    void OnAdClose() override { j.push_back("close"); }
    void OnVideoSkip() override { j.push_back("skip"); }
    void OnVideoComplete() override { j.push_back("complete"); }
    void OnVideoError() override { j.push_back("video error"); }
    void OnRewardVerify(bool ok, int, const std::string&, int, float) override {
        j.push_back(ok ? "verify" : "refused");
    }
    void OnRewardArrived(bool, int, const ads::MediaExtraInfo&) override {}
    void OnSkippedVideo() override { j.push_back("skipped"); }
};

// Sets the play listener in the load call and shows the ad in the cached call. That order matters:
// the listener must be in place before the show for "show" to be journaled.
struct Load : ads::IRewardVideoAdListener, ads::IFullScreenVideoAdListener {
    std::shared_ptr<Play> play;
    explicit Load(std::shared_ptr<Play> p) : play(std::move(p)) {}
    void OnError(int, const std::string&) override {}
    void OnRewardVideoAdLoad(const std::shared_ptr<ads::RewardVideoAd>& ad) override {
        ad->SetRewardAdInteractionListener(play);
    }
    void OnExpressRewardVideoAdLoad(const std::shared_ptr<ads::RewardVideoAd>&) override {}
    void OnRewardVideoCached() override {}
    void OnRewardVideoCached(const std::shared_ptr<ads::RewardVideoAd>& ad) override { ad->ShowRewardVideoAd(); }
    void OnFullScreenVideoAdLoad(const std::shared_ptr<ads::FullScreenVideoAd>& ad) override {
        ad->SetFullScreenVideoAdInteractionListener(play);
    }
    void OnExpressFullScreenVideoAdLoad(const std::shared_ptr<ads::FullScreenVideoAd>&) override {}
    void OnFullScreenVideoCached() override {}
    void OnFullScreenVideoCached(const std::shared_ptr<ads::FullScreenVideoAd>& ad) override {
        ad->ShowFullScreenVideoAd();
    }
};

class AdOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::UiRuntime::ResetAll();
        engine::EventSystem::Reset();
        engine::Resources::SetRoot(pbtest::AssetsDir());
        // Fixes the screen size that the banner's expected rectangle is measured against.
        engine::UiRuntime::Layout({1080, 1920});
        ads::AdEnvironment env;
        env.post = queue.Poster();
        env.presenter = &presenter;
        network = std::make_unique<ads::AdNetwork>(adstest::TestSettings(), env);
        // No start callback is given, so journals here begin with "show" and not with "started".
        network->Start({}, nullptr);
        queue.Drain();
        loader = network->CreateAdNative();
        // What the app below would do with a key.
        appKeys = engine::EventSystem::AddKeyListener([this](engine::KeyCode, bool down) {
            // Counts presses and not releases, so one key stroke adds one.
            if (down) ++keysReachingApp;
            return true;
        });
    }
    void TearDown() override {
        // The network goes first, while the presenter it points to and the UI are still there.
        network.reset();
        engine::EventSystem::Reset();
        engine::UiRuntime::ResetAll();
    }
    void Step(double s) {
        network->Tick(s);
        queue.Drain();
    }
    // Returns with the video on screen at its full length; the half second spent loading is not
    // taken off the countdown.
    void PlayRewarded() {
        loader->LoadRewardVideoAd(ads::AdSlot::Builder().SetCodeId("900000001").Build(),
                                  std::make_shared<Load>(std::make_shared<Play>(journal)));
        Step(0.5);
    }
    void PlayFullScreen() {
        loader->LoadFullScreenVideoAd(ads::AdSlot::Builder().SetCodeId("900000002").Build(),
                                      std::make_shared<Load>(std::make_shared<Play>(journal)));
        Step(0.5);
    }
    static void Key(engine::KeyCode key) { pbtest::SendKey(key); }
    static bool Shown(const std::string& path) { return engine::UiRuntime::ResolvePath(path).has_value(); }
    // A failed ASSERT leaves only this helper, not the calling test, so the message names the path
    // that was not found.
    static void Press(const std::string& path) {
        auto at = engine::UiRuntime::ResolvePath(path);
        ASSERT_TRUE(at) << path;
        pbtest::TapAt(*at);
    }
    std::string Text(const std::string& path) const {
        return ads::AdOverlayPresenter::TextOf(presenter.VideoRoot(), path);
    }

    adstest::Queue queue;
    ads::AdOverlayPresenter presenter;
    std::unique_ptr<ads::AdNetwork> network;
    std::shared_ptr<ads::AdNative> loader;
    Journal journal;
    int appKeys = 0;
    int keysReachingApp = 0;
};

TEST_F(AdOverlayTest, TheVideoIsATopMostTestAdvertWithItsCountdown) {
    PlayRewarded();
    ASSERT_TRUE(presenter.VideoRoot());
    auto* canvas = presenter.VideoRoot()->GetComponent<engine::Canvas>();
    ASSERT_TRUE(canvas);
    // A floor and not an exact order: the canvas has to sort above the app's own.
    EXPECT_GE(canvas->sortingOrder, 31000);
    EXPECT_EQ(Text("Label/Text"), "测试广告");
    EXPECT_EQ(Text("Countdown/Text"), "10 秒");
    Step(2.5);
    // The countdown rounds up: 10 - 2.5 leaves 7.5 s, shown as 8.
    EXPECT_EQ(Text("Countdown/Text"), "8 秒");
    EXPECT_TRUE(Shown("AdVideoOverlay/CloseBtn"));
    EXPECT_FALSE(Shown("AdVideoOverlay/SkipBtn"));
    // Brings the total to 10.5 s, past the end, so the text changes from seconds to the watched
    // message and closing no longer asks.
    Step(8);
    EXPECT_EQ(Text("Countdown/Text"), "已看完");
    Press("AdVideoOverlay/CloseBtn");
    queue.Drain();
    EXPECT_FALSE(presenter.VideoRoot());
    EXPECT_EQ(journal, Journal({"show", "complete", "verify", "close"}));
}

TEST_F(AdOverlayTest, EnglishFollowsTheLanguageQuery) {
    // Set before the video is shown, so the texts are built in English from the start.
    presenter.SetLanguageQuery([] { return true; });
    PlayRewarded();
    EXPECT_EQ(Text("Label/Text"), "Test advert");
    EXPECT_EQ(Text("Countdown/Text"), "10 s");
    EXPECT_EQ(Text("Bar/Action"), "Learn more");
}

TEST_F(AdOverlayTest, EscapeAsksReturnConfirmsAndNoKeyReachesTheApp) {
    PlayRewarded();
    // A key the overlay has no use for must be held back too; the count at the end covers it.
    Key(engine::KeyCode::Space);
    Key(engine::KeyCode::Escape);
    EXPECT_TRUE(Shown("AdVideoOverlay/Confirm/KeepBtn"));
    Key(engine::KeyCode::Escape);  // keep watching
    EXPECT_FALSE(Shown("AdVideoOverlay/Confirm/KeepBtn"));
    // Asks once more, and this time Return confirms. The journal then holds no "complete" or
    // "verify", because the video was left early.
    Key(engine::KeyCode::Escape);
    Key(engine::KeyCode::Return);
    queue.Drain();
    EXPECT_FALSE(presenter.VideoRoot());
    EXPECT_EQ(journal, Journal({"show", "close"}));
    EXPECT_EQ(keysReachingApp, 0);
    Key(engine::KeyCode::Space);  // the overlay is gone: keys reach the app again
    EXPECT_EQ(keysReachingApp, 1);
}

TEST_F(AdOverlayTest, ThePointerCannotReachWhatIsBelow) {
    PlayRewarded();
    auto hit = engine::UiRuntime::ResolvePath("AdVideoOverlay/Backdrop");
    ASSERT_TRUE(hit);
    Press("AdVideoOverlay/Bar");
    queue.Drain();
    // The tap reaches the bar exactly once and does not also close or skip the video.
    EXPECT_EQ(journal, Journal({"show", "bar"}));
}

TEST_F(AdOverlayTest, FullScreenOffersSkipAfterTheDelay) {
    PlayFullScreen();
    EXPECT_FALSE(Shown("AdVideoOverlay/SkipBtn"));
    EXPECT_FALSE(Shown("AdVideoOverlay/CloseBtn"));
    Step(3);
    EXPECT_TRUE(Shown("AdVideoOverlay/SkipBtn"));
    // Once skipping is allowed, Escape acts as the skip button, without the question a rewarded
    // video asks.
    Key(engine::KeyCode::Escape);
    queue.Drain();
    EXPECT_FALSE(presenter.VideoRoot());
    EXPECT_EQ(journal, Journal({"show", "skipped", "close"}));
}

TEST_F(AdOverlayTest, TheBannerSitsAtTheBottomWithItsMenuOfReasons) {
    struct Banner : ads::INativeExpressAdListener,
                    ads::IExpressAdInteractionListener,
                    ads::IDislikeInteractionCallback {
        Journal& j;
        explicit Banner(Journal& journal) : j(journal) {}
        // Refers to the object itself, because ShowExpressAd takes shared pointers and the load
        // callback has only `this`. This cycle keeps the object alive until it is reset at the end
        // of the test.
        std::shared_ptr<Banner> self;
        void OnError(int, const std::string&) override {}
        void OnNativeExpressAdLoad(const std::vector<std::shared_ptr<ads::ExpressAd>>& list) override {
            // Set before showing, so the 30 s step below is one full interval and brings the next
            // title.
            list.front()->SetSlideIntervalTime(30000);
            list.front()->ShowExpressAd(self, self);
        }
        void OnAdViewRenderSucc(float, float) override {}
        void OnAdViewRenderError(int, const std::string&) override {}
        void OnAdShow() override {}
        void OnAdClicked() override { j.push_back("clicked"); }
        void OnAdClose() override {}
        void OnAdRemoved() override {}
        void OnShow() override { j.push_back("menu"); }
        void OnCancel() override { j.push_back("cancel"); }
        void OnSelected(int i, const std::string&, bool) override { j.push_back("reason " + std::to_string(i)); }
    };
    auto banner = std::make_shared<Banner>(journal);
    banner->self = banner;
    loader->LoadNativeExpressAd(ads::AdSlot::Builder().SetCodeId("900000003").Build(), banner);
    Step(0.5);
    ASSERT_TRUE(presenter.BannerRoot());
    auto* strip = presenter.BannerRoot()->Find("Strip");
    ASSERT_TRUE(strip);
    const engine::Rect r = strip->rectTransform()->WorldRect();
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.w, 1080);
    // A quarter of the 1080 width, the same 4 to 1 shape as the 600x150 that AdNetworkTest sees
    // rendered.
    EXPECT_FLOAT_EQ(r.h, 270);
    const std::string first = ads::AdOverlayPresenter::TextOf(presenter.BannerRoot(), "Strip/Title");
    Step(30);
    EXPECT_NE(ads::AdOverlayPresenter::TextOf(presenter.BannerRoot(), "Strip/Title"), first);
    Press("AdBanner/Strip/CloseBtn");
    // The number in the widget's name is the index passed to OnSelected.
    Press("AdBanner/Menu/Reason2");
    queue.Drain();
    EXPECT_EQ(journal, Journal({"menu", "reason 2"}));
    // Breaks the cycle so that the listener can be freed.
    banner->self.reset();
}

TEST_F(AdOverlayTest, AMissingTemplateShowsNothingAndSaysSo) {
    engine::LogCapture log;
    // Replaces the root chosen in SetUp with a directory that lacks the prefab, after the log
    // capture has begun, so the error is caught.
    engine::Resources::SetRoot(pbtest::TempDir().Path());
    PlayRewarded();
    EXPECT_FALSE(presenter.VideoRoot());
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "Prefab/Ads/VideoOverlay cannot be built"), 1);
    // The network counts the video as showing although no overlay was built.
    EXPECT_TRUE(network->IsVideoShowing());
}

}  // namespace
