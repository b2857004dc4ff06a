/*
 * Drives SdkManager with fake channels and checks which calls it makes, in what order, and how it
 * answers when a role or an ads channel is absent. The fakes write to one call list that the
 * fixture lends them through a global pointer, so calls to different objects can be compared as a
 * single sequence. Work the manager defers goes to a queue in the fixture and runs when a test
 * asks for it, which makes "later" observable without threads. Channels and factories have to be
 * in place before OnInitialize, because the manager ignores a channel set afterwards.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "game/services/DevelopmentChannel.h"
#include "game/services/RuntimePermissions.h"
#include "game/services/SdkManager.h"

using engine::LogCapture;
using engine::LogLevel;
using game::SdkManager;
using namespace game::Sdk;

namespace {

// Points at the running fixture's list from SetUp to TearDown and is null otherwise, so a fake
// called outside a test records nothing.
std::vector<std::string>* gCalls = nullptr;
void Note(const std::string& call) {
    if (gCalls) gCalls->push_back(call);
}

// A store channel in all four roles that records every call and answers on demand.
class FakeStore : public ILoginChannel,
                  public ISaveChannel,
                  public game::Sdk::ILeaderBoardChannel,
                  public IAntiAddiction {
public:
    // Starts empty, so until a test assigns a response a login reports that nobody is signed in.
    LoginResult next;  // what the next login answers
    SaveOutcome saveOutcome = SaveOutcome::Success;
    // Stays at -1 until a leaderboard is requested, which tells "never asked" from a real limit.
    int lastLimit = -1;
    void OnInitialize() override { Note("store.OnInitialize"); }
    void OnAppQuit() override { Note("store.OnAppQuit"); }
    std::optional<std::string> Username() const override { return std::string("player"); }
    // Answers inside the call, as the other callbacks of this fake do, so tests using it need no
    // RunPosted.
    void AutoLogin(LoginCallback cb) override {
        Note("store.AutoLogin");
        cb(next);
    }
    void OnLogin(LoginCallback cb) override {
        Note("store.OnLogin");
        cb(next);
    }
    void OnLogout() override { Note("store.OnLogout"); }
    void InitArchive(const std::string& path, ArchiveCallback cb) override {
        Note("store.InitArchive " + path);
        cb(std::string("{}"));
    }
    void CreateArchive(const std::string& json) override { Note("store.CreateArchive " + json); }
    void SaveArchive(const std::string& json, SaveCallback cb) override {
        Note("store.SaveArchive " + json);
        cb(saveOutcome);
    }
    void DeleteArchive() override { Note("store.DeleteArchive"); }
    bool IsBuiltinGui() const override { return false; }
    void ShowLeaderboardUI(const std::string&) override {}
    void UpdateScore(const std::string& type, int score) override {
        Note("store.UpdateScore " + type + " " + std::to_string(score));
    }
    // This call is not written to the call list; tests see it through lastLimit and the single row
    // it returns.
    void UpdateLeaderBoard(const std::string& type, game::Sdk::LeaderBoardCallback cb, int limit) override {
        lastLimit = limit;
        cb({game::RankInfo{type, 1, "a", 9}}, std::nullopt);
    }
    void StartTimer() override {}
    void StopTimer() override {}
};

// A channel with the login role only.
class LoginOnly : public EditorLoginChannel {};
// A channel with the save role only.
class SaveOnly : public GTSaveChannel {};

// Answers each video request at once and counts it. It never touches SdkManager::isPlayingAd, so
// tests that need an advert in progress set that flag themselves.
class FakeAds : public IAdsChannel {
public:
    int rewardRequests = 0, fullScreenRequests = 0, banners = 0;
    void OnInitialize() override { Note("ads.OnInitialize"); }
    void OnAppQuit() override { Note("ads.OnAppQuit"); }
    void PlayExpressRewardVideoAd(std::function<void(int)> cb) override {
        ++rewardRequests;
        cb(1);
    }
    void PlayExpressFullScreenVideoAd(std::function<void()> cb) override {
        ++fullScreenRequests;
        cb();
    }
    void ShowBannerAd() override { ++banners; }
};

class SdkManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager is shared through static access, so each test begins with a reset to keep an
        // earlier test's channel out.
        SdkManager::Reset();
        gCalls = &calls;
        // Deferred work is only stored here. The lambda holds the fixture's pointer, so it must
        // not be called once the fixture is gone.
        SdkManager::SetPoster([this](std::function<void()> fn) { posted.push_back(std::move(fn)); });
    }
    void TearDown() override {
        // Reset comes before the pointer is cleared, so a fake called during the reset still
        // writes to a live list.
        SdkManager::Reset();
        gCalls = nullptr;
    }
    // Takes the whole queue before running it. A function that posts more work then adds to the
    // emptied member, which waits for the next RunPosted and cannot disturb the loop.
    void RunPosted() {
        auto now = std::move(posted);
        posted.clear();
        for (auto& fn : now) fn();
    }
    // The manager owns the store; the returned pointer is a view for setting answers and reading
    // counters while that channel is installed. Call it before OnInitialize.
    FakeStore* UseFakeStore() {
        auto store = std::make_unique<FakeStore>();
        FakeStore* raw = store.get();
        SdkManager::Ins().SetChannel(std::move(store));
        return raw;
    }
    // Only registers a factory, so there is no fake to return yet. The factory stores the object's
    // address in the ads member when the manager runs it, and tests read that member after
    // OnInitialize.
    FakeAds* UseFakeAds() {
        auto* holder = &ads;
        SdkManager::SetAdsChannelFactory([holder] {
            auto made = std::make_unique<FakeAds>();
            *holder = made.get();
            return made;
        });
        return nullptr;
    }
    std::vector<std::string> calls;
    std::vector<std::function<void()>> posted;
    FakeAds* ads = nullptr;
};

TEST_F(SdkManagerTest, InitialisationAsksPermissionsThenStartsAdsThenTheStoreAndTakesItsRoles) {
    std::vector<std::vector<std::string>> requests;
    game::RuntimePermissions::SetRequester([&](const std::vector<std::string>& p) {
        requests.push_back(p);
        Note("permissions");
    });
    UseFakeAds();
    UseFakeStore();
    SdkManager& sdk = SdkManager::Ins();
    sdk.OnInitialize();
    sdk.OnInitialize();

    EXPECT_EQ(calls, (std::vector<std::string>{"permissions", "ads.OnInitialize", "store.OnInitialize"}))
        << "a second initialisation changes nothing";
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], SdkManager::Permissions());
    ASSERT_EQ(requests[0].size(), 8u);
    EXPECT_EQ(requests[0].front(), "android.permission.INTERNET");
    EXPECT_EQ(requests[0].back(), "android.permission.QUERY_ALL_PACKAGES");
    EXPECT_TRUE(sdk.isInit);
    EXPECT_TRUE(sdk.IsHasAdsChannel());
    // One FakeStore object implements the leaderboard and anti-addiction roles as well, so
    // installing it as the channel is enough for both to be found.
    EXPECT_TRUE(sdk.IsHasLeaderBoard());
    EXPECT_NE(sdk.AntiAddiction(), nullptr);
    EXPECT_EQ(sdk.Username(), "player");
}

TEST_F(SdkManagerTest, OnDesktopThePermissionRequestIsLoggedOnceAndGranted) {
    LogCapture log;
    SdkManager::Ins().OnInitialize();
    SdkManager::Ins().OnInitialize();
    // This direct request bypasses the manager's own guard against a second initialisation, so the
    // single log line must also hold for repeated requests to RuntimePermissions.
    game::RuntimePermissions::Request(SdkManager::Permissions());
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "Runtime permissions granted on desktop:"), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "android.permission.WAKE_LOCK"), 1);
}

TEST_F(SdkManagerTest, EveryRequestGoesToTheStoreRoleThatHoldsIt) {
    FakeStore* store = UseFakeStore();
    SdkManager& sdk = SdkManager::Ins();
    sdk.OnInitialize();
    // Drops the startup calls so that the list compared below holds forwarded requests only.
    calls.clear();

    std::optional<std::string> archive;
    std::optional<SaveOutcome> outcome;
    int rows = 0;
    sdk.InitArchive("/data/ab", [&](std::optional<std::string> text) { archive = std::move(text); });
    sdk.CreateArchive("{1}");
    // Differs from the fake's default of Success, so an outcome made up by the manager would be
    // noticed.
    store->saveOutcome = SaveOutcome::Failed;
    sdk.SaveArchive("{2}", [&](SaveOutcome o) { outcome = o; });
    sdk.DeleteArchive();
    sdk.UpdateScore("exp", 42);
    sdk.UpdateLeaderBoard("exp", [&](const std::vector<game::RankInfo>& top, const std::optional<game::RankInfo>&) {
        rows = static_cast<int>(top.size());
    });
    sdk.OnAppQuit();

    EXPECT_EQ(calls, (std::vector<std::string>{"store.InitArchive /data/ab", "store.CreateArchive {1}",
                                               "store.SaveArchive {2}", "store.DeleteArchive",
                                               "store.UpdateScore exp 42", "store.OnAppQuit"}));
    EXPECT_EQ(archive, "{}");
    EXPECT_EQ(outcome, SaveOutcome::Failed) << "the upload's own outcome reaches the caller";
    // The caller gave no limit, so the 10 comes from the manager's side.
    EXPECT_EQ(store->lastLimit, 10);
    EXPECT_EQ(rows, 1);
}

TEST_F(SdkManagerTest, LoginResultsReachSubscribersAsReceivedAbsentIncluded) {
    FakeStore* store = UseFakeStore();
    SdkManager& sdk = SdkManager::Ins();
    sdk.OnInitialize();
    std::vector<LoginResult> seen;
    // Kept in a named variable because Remove needs the same handler that was added.
    game::Action<const LoginResult&> handler([&](const LoginResult& r) { seen.push_back(r); });
    sdk.OnLoginResponseEvent.Add(handler);

    sdk.AutoLogin();  // no account on the device
    store->next = LoginResponse{true, "ok", "u1", "Ann", "secret-token", ""};
    sdk.OnLogin();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].has_value());
    ASSERT_TRUE(seen[1].has_value());
    EXPECT_EQ(seen[1]->uid, "u1");
    // The text form shows uid and name and leaves out the token, which keeps it out of anything
    // that prints a response.
    EXPECT_EQ(seen[1]->ToString(), "uid:u1  name:Ann");

    sdk.OnLoginResponseEvent.Remove(handler);
    sdk.OnLogin();
    EXPECT_EQ(seen.size(), 2u);
    sdk.OnLogin();  // nobody subscribed: nothing happens
}

TEST_F(SdkManagerTest, AHandlerRemovedDuringABroadcastIsNotCalled) {
    SdkManager& sdk = SdkManager::Ins();
    sdk.OnInitialize();
    int second = 0;
    game::Action<> secondHandler([&] { ++second; });
    // Runs first because it is added first. With two handlers registered, it removes the second
    // before its turn: the counter stays at 0 and one handler remains. A broadcast over a plain
    // copy of the list would still call the removed one.
    game::Action<> firstHandler([&] { sdk.OnLogoutEvent.Remove(secondHandler); });
    sdk.OnLogoutEvent.Add(firstHandler);
    sdk.OnLogoutEvent.Add(secondHandler);
    sdk.OnLogout();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(sdk.OnLogoutEvent.Count(), 1u);
}

TEST_F(SdkManagerTest, LogoutRaisesItsEventInTheSameCallAfterTheLoginRole) {
    UseFakeStore();
    SdkManager& sdk = SdkManager::Ins();
    sdk.OnInitialize();
    calls.clear();
    sdk.OnLogoutEvent.Add(game::Action<>([] { Note("OnLogoutEvent"); }));
    sdk.OnLogout();
    EXPECT_EQ(calls, (std::vector<std::string>{"store.OnLogout", "OnLogoutEvent"}));
}

TEST_F(SdkManagerTest, TheDevelopmentChannelLogsInAsEditorAtOnce) {
    // No channel is set here, so the manager uses the development channel by default.
    SdkManager& sdk = SdkManager::Ins();
    sdk.OnInitialize();
    std::vector<LoginResult> seen;
    sdk.OnLoginResponseEvent.Add(game::Action<const LoginResult&>([&](const LoginResult& r) { seen.push_back(r); }));
    sdk.OnLogin();
    sdk.AutoLogin();
    ASSERT_EQ(seen.size(), 2u) << "answered in the same call";
    for (const auto& r : seen) {
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->isSuccess);
        EXPECT_EQ(r->name, "Editor");
        EXPECT_EQ(r->msg, "模拟登录");
        EXPECT_TRUE(r->uid.empty());
    }
    EXPECT_EQ(sdk.Username(), "Editor");
    EXPECT_FALSE(sdk.IsHasLeaderBoard());
}

TEST_F(SdkManagerTest, ArchivesWithoutABackendAnswerLaterNoArchiveAndNotAvailable) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IChannel>()> make;
    };
    const Case cases[] = {
        {"development channel", [] { return std::make_unique<DevelopmentChannel>(); }},
        {"save role without backend", [] { return std::make_unique<SaveOnly>(); }},
        {"no save role", [] { return std::make_unique<LoginOnly>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the fixture's setup again for each case, because the previous round has initialised
        // the manager and a new channel would be ignored.
        SetUp();
        SdkManager::Ins().SetChannel(c.make());
        SdkManager::Ins().OnInitialize();
        int archiveAnswers = 0;
        // Begins with a value so that an empty answer can be told from no answer at all.
        std::optional<std::string> archive = std::string("unset");
        std::vector<SaveOutcome> outcomes;
        SdkManager::Ins().InitArchive("/data/ab", [&](std::optional<std::string> text) {
            ++archiveAnswers;
            archive = std::move(text);
        });
        SdkManager::Ins().SaveArchive("{}", [&](SaveOutcome o) { outcomes.push_back(o); });
        EXPECT_EQ(archiveAnswers, 0) << "never inside the call";
        EXPECT_TRUE(outcomes.empty());
        // Has to run within this round, since the queued callbacks write to variables that end
        // with it.
        RunPosted();
        EXPECT_EQ(archiveAnswers, 1);
        EXPECT_FALSE(archive.has_value());
        EXPECT_EQ(outcomes, std::vector<SaveOutcome>{SaveOutcome::NotAvailable});
        // The path is kept even though no backend can use it. A channel without this save role
        // fails the cast and skips the check.
        if (auto* gt = dynamic_cast<GTSaveChannel*>(SdkManager::Ins().channel())) {
            EXPECT_EQ(gt->filePath, "/data/ab");
        }
    }
}

TEST_F(SdkManagerTest, WithoutAnAdsChannelVideoAdvertsLogAndNeverCallBack) {
    SdkManager& sdk = SdkManager::Ins();
    sdk.OnInitialize();
    LogCapture log;
    int callbacks = 0;
    sdk.PlayExpressRewardVideoAd([&](int) { ++callbacks; });
    sdk.PlayExpressFullScreenVideoAd([&] { ++callbacks; });
    sdk.ShowBannerAd();
    // Three requests give two lines, because the banner request is silent when there is no ads
    // channel.
    EXPECT_EQ(log.Count(LogLevel::Info, "暂无广告接入"), 2);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(sdk.IsHasAdsChannel());

    // With the flag set, the request ends before the missing channel is reported, so the count
    // stays at 2.
    SdkManager::isPlayingAd = true;
    sdk.PlayExpressRewardVideoAd([&](int) { ++callbacks; });
    EXPECT_EQ(log.Entries().size(), 2u) << "an advert already playing: ignored without a log line";
}

TEST_F(SdkManagerTest, AnAdvertRequestWhileOneIsPlayingIsIgnoredUntilItEnds) {
    UseFakeAds();
    SdkManager& sdk = SdkManager::Ins();
    sdk.OnInitialize();
    ASSERT_NE(ads, nullptr);
    int rewards = 0;
    SdkManager::isPlayingAd = true;
    LogCapture log;
    sdk.PlayExpressRewardVideoAd([&](int) { ++rewards; });
    sdk.PlayExpressFullScreenVideoAd([&] { ++rewards; });
    // Neither counter can be negative, so a sum of 0 proves that neither request reached the ads
    // channel.
    EXPECT_EQ(ads->rewardRequests + ads->fullScreenRequests, 0);
    EXPECT_TRUE(log.Entries().empty());
    SdkManager::isPlayingAd = false;
    sdk.PlayExpressRewardVideoAd([&](int) { ++rewards; });
    sdk.ShowBannerAd();
    EXPECT_EQ(ads->rewardRequests, 1);
    EXPECT_EQ(ads->banners, 1);
    EXPECT_EQ(rewards, 1);

    calls.clear();
    sdk.OnAppQuit();
    EXPECT_EQ(calls, (std::vector<std::string>{"ads.OnAppQuit"})) << "the development channel's quit does nothing";
}

TEST_F(SdkManagerTest, WithoutALoginRoleALoginAnswersNotSignedIn) {
    SdkManager::Ins().SetChannel(std::make_unique<SaveOnly>());
    SdkManager& sdk = SdkManager::Ins();
    sdk.OnInitialize();
    LogCapture log;
    std::vector<LoginResult> seen;
    sdk.OnLoginResponseEvent.Add(game::Action<const LoginResult&>([&](const LoginResult& r) { seen.push_back(r); }));
    sdk.AutoLogin();
    // Logging out without a login role adds no second copy of the warning counted below.
    sdk.OnLogout();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].has_value());
    EXPECT_FALSE(sdk.Username().has_value());
    EXPECT_EQ(log.Count(LogLevel::Warning, "SdkManager: no login channel, login answered as not signed in"), 1);
}

TEST_F(SdkManagerTest, TheChannelCanOnlyBeReplacedBeforeInitialisation) {
    SdkManager::SetChannelFactory([] { return std::make_unique<FakeStore>(); });
    SdkManager& sdk = SdkManager::Ins();
    EXPECT_NE(dynamic_cast<FakeStore*>(sdk.channel()), nullptr) << "the factory makes the channel";
    sdk.OnInitialize();
    LogCapture log;
    sdk.SetChannel(std::make_unique<DevelopmentChannel>());
    // The cast shows that the first channel survived the rejected replacement, and the log shows
    // the rejection was reported.
    EXPECT_NE(dynamic_cast<FakeStore*>(sdk.channel()), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error, "SdkManager::SetChannel after OnInitialize is ignored"));
}

}  // namespace
