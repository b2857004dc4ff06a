/*
 * Drives an ads::AdNetwork through simulated time and compares the calls its listeners receive
 * with an expected journal. The fixture builds the network over a work queue and a recording
 * presenter, and the listener structs append strings to one shared journal, so the order of start,
 * load and play callbacks shows in a single comparison. Tests move time with Tick, and listener
 * calls wait in the queue until it is drained, which is why Step does both. Tests act as the
 * viewer by calling the presenter's controls, then drain again before reading the journal.
 */
#include "ads/AdNetwork.h"

#include <gtest/gtest.h>

#include "ads/AdTestSupport.h"

namespace {

using adstest::Queue;
using adstest::RecordingPresenter;
using Journal = std::vector<std::string>;

// Holds the journal by reference, so the journal must outlive the listener. A null `ad` after the
// steps means the load has not succeeded, which the failure and pause tests rely on.
struct RewardLoad : ads::IRewardVideoAdListener {
    Journal& j;
    std::shared_ptr<ads::RewardVideoAd> ad;
    explicit RewardLoad(Journal& journal) : j(journal) {}
    void OnError(int code, const std::string& m) override { j.push_back("error " + std::to_string(code) + " " + m); }
    void OnRewardVideoAdLoad(const std::shared_ptr<ads::RewardVideoAd>& a) override {
        j.push_back("loaded");
        ad = a;
    }
    void OnExpressRewardVideoAdLoad(const std::shared_ptr<ads::RewardVideoAd>&) override { j.push_back("express"); }
    // Journaled apart from the overload below: the expected journals hold "cached ad" but no
    // "cached", so a call to this one would fail the exact comparisons.
    void OnRewardVideoCached() override { j.push_back("cached"); }
    // Compares with the ad kept by OnRewardVideoAdLoad, so "cached ad" shows both that the same
    // object came back and that the load call came first.
    void OnRewardVideoCached(const std::shared_ptr<ads::RewardVideoAd>& a) override {
        j.push_back(a == ad ? "cached ad" : "cached other");
    }
};

struct RewardPlay : ads::IRewardAdInteractionListener {
    Journal& j;
    explicit RewardPlay(Journal& journal) : j(journal) {}
    void OnAdShow() override { j.push_back("show"); }
    void OnAdVideoBarClick() override { j.push_back("bar"); }
    void OnAdClose() override { j.push_back("close"); }
    void OnVideoSkip() override { j.push_back("skip"); }
    void OnVideoComplete() override { j.push_back("complete"); }
    void OnVideoError() override { j.push_back("video error"); }
    // Puts the verdict, amount and name in one entry, such as "verify true 7 coin"; the last two
    // arguments are not checked.
    void OnRewardVerify(bool ok, int amount, const std::string& name, int, float) override {
        j.push_back(std::string("verify ") + (ok ? "true " : "false ") + std::to_string(amount) + " " + name);
    }
    void OnRewardArrived(bool ok, int, const ads::MediaExtraInfo&) override {
        j.push_back(std::string("arrived ") + (ok ? "true" : "false"));
    }
};

struct FullLoad : ads::IFullScreenVideoAdListener {
    Journal& j;
    std::shared_ptr<ads::FullScreenVideoAd> ad;
    explicit FullLoad(Journal& journal) : j(journal) {}
    void OnError(int code, const std::string&) override { j.push_back("error " + std::to_string(code)); }
    void OnFullScreenVideoAdLoad(const std::shared_ptr<ads::FullScreenVideoAd>& a) override {
        j.push_back("loaded");
        ad = a;
    }
    void OnExpressFullScreenVideoAdLoad(const std::shared_ptr<ads::FullScreenVideoAd>&) override {}
    void OnFullScreenVideoCached() override { j.push_back("cached"); }
    // Unlike RewardLoad, this does not compare the ad with the loaded one; the entry only tells
    // this overload from the one without an argument.
    void OnFullScreenVideoCached(const std::shared_ptr<ads::FullScreenVideoAd>&) override { j.push_back("cached ad"); }
};

struct FullPlay : ads::IFullScreenVideoAdInteractionListener {
    Journal& j;
    explicit FullPlay(Journal& journal) : j(journal) {}
    void OnAdShow() override { j.push_back("show"); }
    void OnAdVideoBarClick() override { j.push_back("bar"); }
    void OnAdClose() override { j.push_back("close"); }
    void OnVideoComplete() override { j.push_back("complete"); }
    void OnVideoError() override { j.push_back("video error"); }
    void OnSkippedVideo() override { j.push_back("skipped"); }
};

// Keeps the whole list because a banner load answers with a vector, and the entry records its
// size: one ad gives "loaded 1".
struct BannerLoad : ads::INativeExpressAdListener {
    Journal& j;
    std::vector<std::shared_ptr<ads::ExpressAd>> ads;
    explicit BannerLoad(Journal& journal) : j(journal) {}
    void OnError(int code, const std::string&) override { j.push_back("error " + std::to_string(code)); }
    void OnNativeExpressAdLoad(const std::vector<std::shared_ptr<ads::ExpressAd>>& list) override {
        j.push_back("loaded " + std::to_string(list.size()));
        ads = list;
    }
};

// Implements both the ad and the dislike menu callbacks, so one object can be passed twice to
// ShowExpressAd and both kinds of call land in one order.
struct BannerPlay : ads::IExpressAdInteractionListener, ads::IDislikeInteractionCallback {
    Journal& j;
    explicit BannerPlay(Journal& journal) : j(journal) {}
    // The casts drop the fraction, so the entry reads "render 600x150" and not the six decimals
    // std::to_string gives a float.
    void OnAdViewRenderSucc(float w, float h) override {
        j.push_back("render " + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
    }
    void OnAdViewRenderError(int, const std::string&) override { j.push_back("render error"); }
    void OnAdShow() override { j.push_back("show"); }
    void OnAdClicked() override { j.push_back("clicked"); }
    void OnAdClose() override { j.push_back("close"); }
    void OnAdRemoved() override { j.push_back("removed"); }
    void OnShow() override { j.push_back("menu"); }
    void OnCancel() override { j.push_back("cancel"); }
    void OnSelected(int i, const std::string& reason, bool) override {
        j.push_back("reason " + std::to_string(i) + " " + reason);
    }
};

class AdNetworkTest : public ::testing::Test {
protected:
    // Builds a network, replacing the previous one if a test calls this again. With `start` false
    // the network stays unstarted but still gets a loader, so a load can be requested before any
    // start.
    void Make(ads::AdSettings settings = adstest::TestSettings(), bool start = true) {
        ads::AdEnvironment env;
        env.post = queue.Poster();
        env.presenter = &presenter;
        // A fixed seed makes the random draws repeat from one network to the next, which
        // FillRateIsADrawFromTheSeed compares.
        env.seed = 42;
        network = std::make_unique<ads::AdNetwork>(std::move(settings), env);
        if (start) {
            network->Start(ads::PrivacyConfig{},
                           [this](bool ok, std::string) { journal.push_back(ok ? "started" : "start failed"); });
            // Delivers the start result now, so "started" or "start failed" comes before any load
            // entry in the journal.
            queue.Drain();
        }
        loader = network->CreateAdNative();
    }
    ads::AdSlot Slot(const std::string& id) { return ads::AdSlot::Builder().SetCodeId(id).Build(); }
    // Ticks first and drains second, so calls posted by the tick have reached the listeners when
    // this returns.
    void Step(double seconds) {
        network->Tick(seconds);
        queue.Drain();
    }
    // Loads and shows a rewarded video; returns its play journal's listener.
    std::shared_ptr<RewardLoad> ShowRewarded() {
        auto load = std::make_shared<RewardLoad>(journal);
        loader->LoadRewardVideoAd(Slot("900000001"), load);
        // Long enough for the answer: the first test sees nothing at 0.3 s and the ad by 0.6 s,
        // and this step is enough for the default settings.
        Step(0.5);
        // After a failed load there is nothing to show; the caller still gets the listener back
        // with a null `ad`.
        if (load->ad) {
            load->ad->SetRewardAdInteractionListener(std::make_shared<RewardPlay>(journal));
            load->ad->ShowRewardVideoAd();
            queue.Drain();
        }
        return load;
    }

    // Members are destroyed in reverse order: the loader and network go before the journal,
    // presenter and queue they work with. Keep the network declared after those three.
    Queue queue;
    RecordingPresenter presenter;
    Journal journal;
    std::unique_ptr<ads::AdNetwork> network;
    std::shared_ptr<ads::AdNative> loader;
};

TEST_F(AdNetworkTest, ALoadAnswersOnceAfterItsLatencyThenTheCachedCall) {
    Make();
    auto load = std::make_shared<RewardLoad>(journal);
    loader->LoadRewardVideoAd(Slot("900000001"), load);
    // The two 0.3 s steps bracket the latency: no answer yet at 0.3 s, both calls by 0.6 s. The 5
    // s step that follows would expose a repeated answer.
    Step(0.3);
    EXPECT_EQ(journal, Journal({"started"}));
    Step(0.3);
    EXPECT_EQ(journal, Journal({"started", "loaded", "cached ad"}));
    Step(5);
    EXPECT_EQ(journal.size(), 3u);
    ASSERT_TRUE(load->ad);
    const ads::MediaExtraInfo extra = load->ad->GetMediaExtraInfo();
    EXPECT_EQ(extra.count("expireTimestamp"), 1u);
    EXPECT_EQ(extra.at("materialMetaIsFromPreload"), "false");
    EXPECT_EQ(network->Requests().size(), 1u);
}

// One row of the failure table. A null `change` keeps the test settings, and `expected` is the
// exact journal entry RewardLoad::OnError writes.
struct LoadFailureCase {
    const char* name;
    std::function<void(ads::AdSettings&)> change;
    bool start;
    std::string slot;
    std::string expected;
};

class AdNetworkLoadFailure : public AdNetworkTest, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(AdNetworkLoadFailure, AnswersOneError) {
    const LoadFailureCase& c = GetParam();
    ads::AdSettings s = adstest::TestSettings();
    if (c.change) c.change(s);
    Make(s, c.start);
    auto load = std::make_shared<RewardLoad>(journal);
    loader->LoadRewardVideoAd(Slot(c.slot), load);
    // The first step brings the error; the second gives a duplicate the chance to appear before
    // the count below.
    Step(1);
    Step(1);
    ASSERT_FALSE(journal.empty());
    // Looks at the last entry and not the whole journal, because what comes before differs by row:
    // "started", "start failed" or nothing.
    EXPECT_EQ(journal.back(), c.expected);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), c.expected), 1);
    EXPECT_FALSE(load->ad);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AdNetworkLoadFailure,
    ::testing::Values(LoadFailureCase{"NoFill", [](ads::AdSettings& s) { s.fillRate = 0; }, true, "900000001",
                                      "error 20001 no ad to show"},
                      LoadFailureCase{"Forced",
                                      [](ads::AdSettings& s) {
                                          // The forced code and message must reach OnError
                                          // unchanged, giving "error 40029 busy".
                                          s.loadErrorCode = 40029;
                                          s.loadErrorMessage = "busy";
                                      },
                                      true, "900000001", "error 40029 busy"},
                      LoadFailureCase{"UnknownSlot", nullptr, true, "900000009",
                                      "error 40006 unknown slot id \"900000009\""},
                      LoadFailureCase{"NotStarted", nullptr, false, "900000001", "error 40000 sdk not started"},
                      LoadFailureCase{"StartFailed", [](ads::AdSettings& s) { s.startupFails = true; }, true,
                                      "900000001", "error 40000 sdk not started"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdNetworkTest, FillRateIsADrawFromTheSeed) {
    ads::AdSettings s = adstest::TestSettings();
    s.fillRate = 0.5;
    // Each run starts with an empty journal and a new network, so both make the same 40 draws from
    // the same seed.
    auto run = [&] {
        journal.clear();
        Make(s);
        for (int i = 0; i < 40; ++i)
            loader->LoadRewardVideoAd(Slot("900000001"), std::make_shared<RewardLoad>(journal));
        Step(1);
        return journal;
    };
    const Journal first = run();
    const Journal second = run();
    EXPECT_EQ(first, second);
    const auto filled = std::count(first.begin(), first.end(), "loaded");
    // At a rate of 0.5 about 20 of 40 loads fill. The bounds accept 6 to 34, enough to rule out a
    // rate treated as all or nothing without fixing the exact draw.
    EXPECT_GT(filled, 5);
    EXPECT_LT(filled, 35);
}

TEST_F(AdNetworkTest, RewardedWatchedToTheEnd) {
    Make();
    ShowRewarded();
    ASSERT_TRUE(presenter.video);
    EXPECT_EQ(presenter.video->SecondsLeft(), 10);
    // Nine of the ten seconds leave 1 on the countdown and the video running; the tenth, below,
    // ends it.
    for (int i = 0; i < 9; ++i) Step(1);
    EXPECT_EQ(presenter.video->SecondsLeft(), 1);
    EXPECT_FALSE(presenter.video->ended);
    Step(1);
    EXPECT_TRUE(presenter.video->ended);
    // Once the video has ended, close takes it off at once, without the confirmation an early
    // close brings.
    presenter.videoControls.close();
    queue.Drain();
    EXPECT_EQ(journal, Journal({"started", "loaded", "cached ad", "show", "complete", "verify true 7 coin",
                                "arrived true", "close"}));
    EXPECT_FALSE(presenter.video);
    EXPECT_FALSE(network->IsVideoShowing());
}

TEST_F(AdNetworkTest, RewardedClosedEarlyAsksFirstAndGivesNothing) {
    Make();
    ShowRewarded();
    Step(4);
    // Closing at 4 of 10 seconds only raises the question. The view changes at once, so no drain
    // is needed before checking it.
    presenter.videoControls.close();
    ASSERT_TRUE(presenter.video);
    EXPECT_TRUE(presenter.video->confirming);
    Step(3);  // the countdown waits while asking
    EXPECT_EQ(presenter.video->elapsed, 4);
    presenter.videoControls.keepWatching();
    Step(1);
    EXPECT_EQ(presenter.video->elapsed, 5);
    // An early close asks again each time here, so leaving takes both controls.
    presenter.videoControls.close();
    presenter.videoControls.confirmClose();
    queue.Drain();
    EXPECT_EQ(journal, Journal({"started", "loaded", "cached ad", "show", "close"}));
    // Runs well past the video's 10 seconds to show that no late "complete" or reward follows the
    // close.
    Step(20);
    EXPECT_EQ(journal.size(), 5u);
}

TEST_F(AdNetworkTest, VerificationRefusedSaysFalse) {
    ads::AdSettings s = adstest::TestSettings();
    s.verifyRefused = true;
    Make(s);
    ShowRewarded();
    Step(10);
    // A refusal still names the amount and reward; only the flag turns false.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "verify false 7 coin"), journal.end());
}

TEST_F(AdNetworkTest, VideoErrorWithAndWithoutTheClose) {
    for (bool noClose : {false, true}) {
        journal.clear();
        ads::AdSettings s = adstest::TestSettings();
        s.videoErrorAtSeconds = 2;
        s.noCloseAfterVideoError = noClose;
        Make(s);
        ShowRewarded();
        Step(1);
        // Reaches the 2 s mark at which the settings make the video fail.
        Step(1);
        Journal expected{"started", "loaded", "cached ad", "show", "video error"};
        if (!noClose) expected.push_back("close");
        EXPECT_EQ(journal, expected) << noClose;
        // The video leaves the screen in both rounds, even when the close callback is withheld.
        EXPECT_FALSE(presenter.video);
    }
}

TEST_F(AdNetworkTest, PausedNothingAdvances) {
    Make();
    ShowRewarded();
    Step(2);
    network->SetPaused(true);
    // The pause holds back both the playing video and a pending load: 30 s leave `elapsed` at 2,
    // and the load made meanwhile is still unanswered after 5 s. One second after resuming moves
    // the video to 3 and answers the load.
    Step(30);
    EXPECT_EQ(presenter.video->elapsed, 2);
    auto load = std::make_shared<RewardLoad>(journal);
    loader->LoadRewardVideoAd(Slot("900000001"), load);
    Step(5);
    EXPECT_FALSE(load->ad);
    network->SetPaused(false);
    Step(1);
    EXPECT_EQ(presenter.video->elapsed, 3);
    EXPECT_TRUE(load->ad);
}

TEST_F(AdNetworkTest, ASecondVideoOnScreenIsAnError) {
    Make();
    auto first = ShowRewarded();
    auto second = ShowRewarded();
    // The second ad loads normally but is refused when shown: its listener gets the error and the
    // presenter is not asked to show again.
    EXPECT_EQ(presenter.videoShows, 1);
    EXPECT_EQ(journal.back(), "video error");
}

TEST_F(AdNetworkTest, DisposeTakesTheVideoOffSilently) {
    Make();
    auto load = ShowRewarded();
    const size_t before = journal.size();
    // Disposing of a showing ad removes the video with no "close" entry, and showing that ad
    // afterwards does nothing.
    load->ad->Dispose();
    queue.Drain();
    EXPECT_FALSE(presenter.video);
    EXPECT_EQ(journal.size(), before);
    load->ad->ShowRewardVideoAd();
    EXPECT_EQ(presenter.videoShows, 1);
}

TEST_F(AdNetworkTest, FullScreenSkipsAfterTheDelayAndCompletesOnce) {
    Make();
    auto load = std::make_shared<FullLoad>(journal);
    loader->LoadFullScreenVideoAd(Slot("900000002"), load);
    Step(0.5);
    ASSERT_TRUE(load->ad);
    load->ad->SetFullScreenVideoAdInteractionListener(std::make_shared<FullPlay>(journal));
    load->ad->ShowFullScreenVideoAd();
    Step(2);
    // The skip delay ends after 2 s and by 3 s. Until then the control is ignored, even when
    // called directly.
    EXPECT_FALSE(presenter.video->canSkip);
    presenter.videoControls.skip();  // too early
    EXPECT_TRUE(presenter.video);
    Step(1);
    EXPECT_TRUE(presenter.video->canSkip);
    presenter.videoControls.barClick();
    presenter.videoControls.skip();
    queue.Drain();
    EXPECT_EQ(journal, Journal({"started", "loaded", "cached ad", "show", "bar", "skipped", "close"}));

    // Drops "started" as well; the network is kept, so the second journal begins with "loaded".
    journal.clear();
    auto again = std::make_shared<FullLoad>(journal);
    loader->LoadFullScreenVideoAd(Slot("900000002"), again);
    Step(0.5);
    again->ad->SetFullScreenVideoAdInteractionListener(std::make_shared<FullPlay>(journal));
    again->ad->ShowFullScreenVideoAd();
    Step(10);
    // The video already ended in the step before; this one would expose a second "complete".
    Step(10);
    presenter.videoControls.close();
    queue.Drain();
    EXPECT_EQ(journal, Journal({"loaded", "cached ad", "show", "complete", "close"}));
}

TEST_F(AdNetworkTest, BannerRotatesAndOffersItsMenuOfReasons) {
    Make();
    auto load = std::make_shared<BannerLoad>(journal);
    loader->LoadNativeExpressAd(Slot("900000003"), load);
    Step(0.5);
    ASSERT_EQ(load->ads.size(), 1u);
    auto banner = load->ads.front();
    auto play = std::make_shared<BannerPlay>(journal);
    // The interval is in milliseconds: after 29 s the content is still 0, and the 30th second
    // moves it to 1.
    banner->SetSlideIntervalTime(30000);
    banner->ShowExpressAd(play, play);
    queue.Drain();
    ASSERT_TRUE(presenter.banner);
    EXPECT_EQ(presenter.banner->content, 0);
    Step(29);
    EXPECT_EQ(presenter.banner->content, 0);
    Step(1);
    EXPECT_EQ(presenter.banner->content, 1);
    presenter.bannerControls.click();
    presenter.bannerControls.openMenu();
    EXPECT_TRUE(presenter.banner->menuOpen);
    presenter.bannerControls.cancelMenu();
    presenter.bannerControls.openMenu();
    presenter.bannerControls.selectReason(9);  // no such reason: nothing
    // Reasons count from 0, so this is DislikeReasons()[1]. The ignored pick of 9 left no entry
    // and did not use up the menu.
    presenter.bannerControls.selectReason(1);
    queue.Drain();
    banner->Destroy();
    queue.Drain();
    EXPECT_FALSE(presenter.banner);
    EXPECT_EQ(journal, Journal({"started", "loaded 1", "render 600x150", "show", "clicked", "menu", "cancel", "menu",
                                "reason 1 " + ads::DislikeReasons()[1], "removed"}));
    presenter.bannerControls.click();  // controls of a banner gone do nothing
    queue.Drain();
    EXPECT_EQ(journal.back(), "removed");
}

TEST_F(AdNetworkTest, NothingReachesListenersAfterTheNetworkIsGone) {
    Make();
    auto load = std::make_shared<RewardLoad>(journal);
    loader->LoadRewardVideoAd(Slot("900000001"), load);
    // Ticks without draining, so the answer is still in the queue when the network is destroyed.
    // Draining later must not call the listener.
    network->Tick(1);  // answered, not yet delivered
    network.reset();
    queue.Drain();
    EXPECT_EQ(journal, Journal({"started"}));
    loader->LoadRewardVideoAd(Slot("900000001"), load);  // a loader outliving it does nothing
    // The orphaned loader posts nothing at all, not even an error.
    EXPECT_TRUE(queue.items.empty());
}

}  // namespace
