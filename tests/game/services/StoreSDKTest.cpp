/*
 * Drives the store channel with a scripted presenter and a main-thread queue drained by hand, and
 * checks what login callbacks receive, what gets logged and whether the engine is asked to quit. A
 * typical test builds a started channel with MakeChannel, triggers a login or logout, then calls
 * queue.Drain() before it reads the Answer, because answers are posted and not given inside the
 * call. Accounts are kept in the fixture's temporary data folder, so a second channel in the same
 * test stands for a later run of the game. The log capture lasts for the whole test and is cleared
 * wherever only later entries may count.
 */
#include <gtest/gtest.h>

#include "StoreSDKTestSupport.h"
#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"

using engine::LogLevel;
using game::StoreSDK;
using namespace storesdktest;

namespace {

class StoreSDKTest : public StoreSDKTestBase {
protected:
    // Interactive login answered by the scripted presenter; the uid, or "" on failure.
    std::string LoginAs(StoreSDK& channel, ScriptedPresenter& presenter, const std::string& name) {
        // The name stays scripted on the presenter after this returns, so a later sign-in sheet
        // gets the same answer until the test changes it.
        presenter.signInAs = name;
        Answer answer;
        channel.OnLogin(answer.Callback());
        // One drain carries the login answer and the anti-addiction check that follows it, so
        // callers can look at the logged codes or the quit request straight after LoginAs.
        queue.Drain();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns a string.
        EXPECT_EQ(answer.calls, 1);
        return answer.result ? answer.result->uid : "";
    }

    bool Logged(LogLevel level, const std::string& text) const { return log.Has(level, text); }
};

}  // namespace

TEST_F(StoreSDKTest, StartUpConfiguresTheStoreServicesOnceFromTheSettings) {
    ScriptedPresenter presenter;
    auto channel = MakeChannel(&presenter);
    EXPECT_EQ(channel->client_id(), kClientId);
    EXPECT_EQ(channel->server_url(), "https://store.prayer-beads.invalid");
    // The fixture sets no store.region, so this is the region a channel gets without one.
    EXPECT_EQ(channel->regionType(), 0);
    store::StoreClient& client = channel->Client();
    EXPECT_TRUE(client.IsStarted());
    EXPECT_EQ(client.ClientId(), kClientId);
    EXPECT_TRUE(client.IsLoginReady());
    const store::AnalyticsState& analytics = client.Analytics();
    EXPECT_TRUE(analytics.initialised);
    EXPECT_EQ(analytics.clientId, kClientId);
    EXPECT_EQ(analytics.channel, "tarquell");
    EXPECT_FALSE(analytics.gameVersion);
    EXPECT_TRUE(analytics.mainland);
    EXPECT_EQ(analytics.autoReportLevel, store::AnalyticsLogLevel::Error);
    EXPECT_FALSE(channel->loginResponse());
    EXPECT_FALSE(channel->Username());

    // The store's per-minute play-time check rides on the frame service while the channel lives.
    EXPECT_EQ(game::Observable::OnUpdate.Count(), 1u);

    // MakeChannel has already initialised the channel, so this is a second call; with the log
    // emptied first, any entry found must come from it.
    log.Clear();
    channel->OnInitialize();  // no second start, so no "Start called twice" warning
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(game::Observable::OnUpdate.Count(), 1u);
    // Raised once while subscribed, so the handler runs on a live channel. Destroying the channel
    // must then drop the subscription, or the static event would go on calling into a dead object.
    game::Observable::OnUpdate.Raise();
    channel.reset();
    EXPECT_EQ(game::Observable::OnUpdate.Count(), 0u);
}

TEST_F(StoreSDKTest, RegionComesFromTheSettingsAndABadOneFallsBackToMainland) {
    // "2" is a number but no accepted region and "china" is no number at all; both end as region 0
    // with one warning.
    struct Case {
        const char* value;
        int region;
        bool warns;
    } cases[] = {{"0", 0, false}, {"1", 1, false}, {"2", 0, true}, {"china", 0, true}};
    for (const auto& c : cases) {
        engine::Settings::Set("store.region", c.value);
        log.Clear();
        // Never initialised: the region is settled without OnInitialize, and so is the warning
        // about it.
        StoreSDK channel;
        EXPECT_EQ(channel.regionType(), c.region) << c.value;
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, "\"store.region\""), c.warns ? 1 : 0) << c.value;
    }
}

TEST_F(StoreSDKTest, SilentLoginFindsTheAccountSignedInOnAnEarlierRun) {
    // Kept outside the block because it is compared after the first channel and its presenter are
    // gone.
    std::string uid;
    {
        // Declared before the channel so that it is destroyed after it; the channel is given only
        // a raw pointer.
        ScriptedPresenter presenter;
        presenter.realName = store::RealNameChoice::Adult;
        auto first = MakeChannel(&presenter);
        uid = LoginAs(*first, presenter, "小明");
        ASSERT_FALSE(uid.empty());
    }
    // Drops the first run's entries, so that the single code 500 counted at the end belongs to the
    // silent login.
    log.Clear();
    // Nothing is scripted here: a real-name sheet would stay unanswered and show up in the
    // counter, so reaching code 500 proves the stored choice was used.
    ScriptedPresenter presenter;
    auto second = MakeChannel(&presenter);
    Answer answer;
    second->AutoLogin(answer.Callback());
    EXPECT_EQ(answer.calls, 0);  // answers later, on the main thread
    queue.Drain();
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.result);
    EXPECT_TRUE(answer.result->isSuccess);
    EXPECT_EQ(answer.result->uid, uid);
    EXPECT_EQ(answer.result->name, "小明");
    EXPECT_EQ(answer.result->msg, "商店登录成功");
    EXPECT_FALSE(answer.result->accessToken.empty());
    EXPECT_EQ(answer.result->headUrl, "");
    EXPECT_EQ(second->Username(), "小明");
    EXPECT_TRUE(Logged(LogLevel::Info, "已登录"));
    EXPECT_TRUE(Logged(LogLevel::Info, "LoginResponse  uid:" + uid + "  name:小明"));
    // Analytics knows the player; the anti-addiction start-up for that id passed (the
    // real-name choice of the first run is remembered, so no sheet this time).
    EXPECT_EQ(second->Client().Analytics().userId, uid);
    EXPECT_EQ(second->Client().Analytics().userName, "小明");
    EXPECT_EQ(presenter.realNameShown, 0);
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "code: 500 error Message: "), 1);
}

TEST_F(StoreSDKTest, SilentLoginWithoutAnAccountAnswersAbsentAndStartsNoCheck) {
    ScriptedPresenter presenter;
    auto channel = MakeChannel(&presenter);
    Answer answer;
    channel->AutoLogin(answer.Callback());
    queue.Drain();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.result);
    EXPECT_TRUE(Logged(LogLevel::Info, "当前未登录"));
    // Every anti-addiction result is logged with this prefix, so zero matches means the check
    // never reported for a missing account.
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "code: "), 0);
    EXPECT_EQ(presenter.realNameShown, 0);
    EXPECT_EQ(presenter.signInShown, 0);
}

TEST_F(StoreSDKTest, InteractiveLoginCreatesTheAccountAndStartsTheRealNameCheck) {
    ScriptedPresenter presenter;
    presenter.realName = store::RealNameChoice::Adult;
    auto channel = MakeChannel(&presenter);
    std::string uid = LoginAs(*channel, presenter, "Ann");
    ASSERT_FALSE(uid.empty());
    EXPECT_EQ(channel->loginResponse()->uid, uid);
    EXPECT_EQ(channel->Username(), "Ann");
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "login sucess:StoreUser{objectId=" + uid), 1);
    EXPECT_TRUE(Logged(LogLevel::Info, "LoginResponse  uid:" + uid + "  name:Ann"));
    // A new account has no remembered choice, so the sheet appears once; the scripted Adult answer
    // then leads to code 500.
    EXPECT_EQ(presenter.realNameShown, 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "code: 500 error Message: "), 1);
}

TEST_F(StoreSDKTest, FailedInteractiveLoginsLogTheStoreErrorAndAnswerWhatWasThere) {
    ScriptedPresenter presenter;
    presenter.realName = store::RealNameChoice::Adult;
    auto channel = MakeChannel(&presenter);

    // Cancelled with nobody signed in: the store's 80002, "登录取消", an absent answer.
    presenter.signInAs.reset();
    Answer cancelled;
    channel->OnLogin(cancelled.Callback());
    queue.Drain();
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_FALSE(cancelled.result);
    EXPECT_TRUE(Logged(LogLevel::Warning, "encounter exception:80002 message:登录已取消"));
    // This line marks a cancellation only; the refused name further down logs its error without
    // it.
    EXPECT_EQ(log.Count(LogLevel::Info, "登录取消"), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "login sucess"), 0);

    // A refused name while signed in: the error is logged and the answer is the account
    // that is still signed in.
    std::string uid = LoginAs(*channel, presenter, "Ann");
    // The cancellation above has already logged its own line, which would spoil the zero count at
    // the end.
    log.Clear();
    // The slash is not allowed in an account name, so the store refuses it with 80102 instead of
    // switching accounts.
    presenter.signInAs = "a/b";
    Answer refused;
    channel->OnLogin(refused.Callback());
    queue.Drain();
    EXPECT_EQ(refused.calls, 1);
    ASSERT_TRUE(refused.result);
    EXPECT_EQ(refused.result->uid, uid);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "encounter exception:80102 message:"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "登录取消"), 0);
}

TEST_F(StoreSDKTest, LogoutForgetsTheAccountAtOnceAndOnTheDevice) {
    ScriptedPresenter presenter;
    presenter.realName = store::RealNameChoice::Adult;
    {
        auto channel = MakeChannel(&presenter);
        ASSERT_FALSE(LoginAs(*channel, presenter, "Ann").empty());
        log.Clear();
        // The channel drops its login and the analytics user inside this call, while the store's
        // own sign-out waits for the drain. The checks up to queue.Drain() must stay before it to
        // show that difference.
        channel->OnLogout();
        // Before the store's sign-out has finished:
        EXPECT_FALSE(channel->loginResponse());
        EXPECT_FALSE(channel->Username());
        EXPECT_FALSE(channel->Client().Analytics().userId);
        EXPECT_FALSE(channel->Client().Analytics().userName);
        queue.Drain();
        EXPECT_TRUE(Logged(LogLevel::Info, "code: 1000 error Message: 已退出防沉迷服务"));
        Answer after;
        // Asks twice for the account: here on the same channel, and below on a new one over the
        // same data folder, which would find it if only the memory had been cleared.
        channel->AutoLogin(after.Callback());
        queue.Drain();
        EXPECT_FALSE(after.result);
    }
    auto nextRun = MakeChannel(&presenter);
    Answer answer;
    nextRun->AutoLogin(answer.Callback());
    queue.Drain();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.result);
}

TEST_F(StoreSDKTest, AntiAddictionCodesQuitOnlyForTheThreeRefusals) {
    struct Case {
        int code;
        bool quits;
    } cases[] = {{500, false}, {1000, false}, {1001, false}, {1030, true},
                 {1050, true}, {9002, true},  {-1, false},   {4242, false}};
    for (const auto& c : cases) {
        // A new engine for each case, since a quit requested by 1030 would otherwise still be set
        // when a harmless code such as -1 is checked.
        engine::Engine engine(std::make_unique<engine::HeadlessBackend>());
        StoreSDK channel(kClientId, kClientToken, "https://store.invalid");
        log.Clear();
        // Called directly on a channel that was never initialised, so the outcome depends on the
        // code alone. Unknown codes such as 4242 are logged like the others but do not quit.
        channel.OnAntiAddictionCallback(c.code, "msg " + std::to_string(c.code));
        EXPECT_EQ(engine.QuitRequested(), c.quits) << c.code;
        ASSERT_EQ(log.Entries().size(), 1u) << c.code;
        EXPECT_EQ(log.Entries()[0].text,
                  "code: " + std::to_string(c.code) + " error Message: msg " + std::to_string(c.code));
    }
}

TEST_F(StoreSDKTest, AMinorOutsideThePlayWindowEndsTheGame) {
    ScriptedPresenter presenter;
    presenter.realName = store::RealNameChoice::Minor;
    engine::Engine engine(std::make_unique<engine::HeadlessBackend>());
    // Day 1 at 10 * 60 = 600 minutes is Monday 10:00, far from the hours open to minors.
    auto channel = MakeChannel(&presenter, std::make_unique<FakeClock>(store::LocalTime{"2024-03-04", 1, 10 * 60}));
    // The login itself succeeds and yields a uid; it is the check after it that refuses with 1030
    // and requests the quit.
    ASSERT_FALSE(LoginAs(*channel, presenter, "Kid").empty());
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "code: 1030 error Message: "), 1);
}

TEST_F(StoreSDKTest, ClosingTheRealNameSheetEndsTheGame) {
    ScriptedPresenter presenter;
    presenter.realName = store::RealNameChoice::Close;
    engine::Engine engine(std::make_unique<engine::HeadlessBackend>());
    auto channel = MakeChannel(&presenter);
    // Closing the sheet does not undo the login, so a uid still comes back although the game is
    // told to quit.
    ASSERT_FALSE(LoginAs(*channel, presenter, "Ann").empty());
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_TRUE(Logged(LogLevel::Info, "code: 9002 error Message: 未完成实名认证，无法进入游戏"));
}

TEST_F(StoreSDKTest, WithoutClientSettingsTheServicesStayOffButLoginsStillAnswer) {
    for (const char* key : {"store.clientId", "store.clientToken"}) {
        // Both settings are restored before one is blanked, so each pass lacks exactly one of
        // them.
        engine::Settings::Set("store.clientId", kClientId);
        engine::Settings::Set("store.clientToken", kClientToken);
        engine::Settings::Set(key, "");
        log.Clear();
        ScriptedPresenter presenter;
        // A sign-in sheet would succeed with this name, so the absent answer and the zero counter
        // below show that none was opened.
        presenter.signInAs = "Ann";
        auto channel = MakeChannel(&presenter);
        EXPECT_FALSE(channel->Client().IsStarted()) << key;
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, std::string("\"") + key + "\" is missing"), 1) << key;
        Answer silent, interactive;
        channel->AutoLogin(silent.Callback());
        channel->OnLogin(interactive.Callback());
        // Even with the services off, answers go through the queue and never arrive inside the
        // call.
        EXPECT_EQ(silent.calls + interactive.calls, 0);
        queue.Drain();
        EXPECT_EQ(silent.calls, 1) << key;
        EXPECT_EQ(interactive.calls, 1) << key;
        EXPECT_FALSE(silent.result);
        EXPECT_FALSE(interactive.result);
        EXPECT_EQ(presenter.signInShown, 0);
        channel->OnLogout();  // harmless
    }
}

TEST_F(StoreSDKTest, NeitherTheClientTokenNorASessionTokenIsEverLogged) {
    std::vector<std::string> sessionTokens;
    ScriptedPresenter presenter;
    presenter.realName = store::RealNameChoice::Adult;
    for (int run = 0; run < 2; ++run) {
        auto channel = MakeChannel(&presenter);
        Answer silent;
        channel->AutoLogin(silent.Callback());
        queue.Drain();
        // The first run has no account yet and adds nothing here; the second finds the one from
        // the first. With one interactive login per run that makes 1 + 2 = 3 tokens.
        if (silent.result) sessionTokens.push_back(silent.result->accessToken);
        ASSERT_FALSE(LoginAs(*channel, presenter, "Ann").empty());
        sessionTokens.push_back(channel->loginResponse()->accessToken);
        // Only in the second run: a logout in the first would remove the account that the second
        // silent login needs.
        if (run == 1) channel->OnLogout();
        queue.Drain();
    }
    ASSERT_EQ(sessionTokens.size(), 3u);
    // Guards against passing on a nearly empty log, where the search below would prove nothing.
    ASSERT_GT(log.Entries().size(), 8u);
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.text.find(kClientToken), std::string::npos) << entry.text;
        for (const auto& token : sessionTokens) EXPECT_EQ(entry.text.find(token), std::string::npos) << entry.text;
    }
}

TEST_F(StoreSDKTest, ArchiveRoleWithoutASignedInAccountRemembersThePathAndStoresNothing) {
    ScriptedPresenter presenter;
    auto channel = MakeChannel(&presenter);
    int archiveCalls = 0;
    // Starts with a value, so that an absent answer can be told apart from a callback that never
    // ran.
    std::optional<std::string> archive = "unset";
    channel->InitArchive(dir.File("save"), [&](std::optional<std::string> text) {
        ++archiveCalls;
        archive = std::move(text);
    });
    std::optional<game::Sdk::SaveOutcome> outcome;
    channel->SaveArchive("{}", [&](game::Sdk::SaveOutcome o) { outcome = o; });
    EXPECT_EQ(channel->gameFilePath(), dir.File("save"));
    EXPECT_EQ(archiveCalls, 0);
    EXPECT_FALSE(outcome);
    queue.Drain();
    EXPECT_EQ(archiveCalls, 1);
    EXPECT_FALSE(archive);
    EXPECT_EQ(outcome, game::Sdk::SaveOutcome::NotAvailable);
}

TEST_F(StoreSDKTest, SdkManagerBuildsTheStoreChannelAndPassesItsAnswersOn) {
    ScriptedPresenter presenter;
    presenter.signInAs = "Ann";
    presenter.realName = store::RealNameChoice::Adult;
    // Must come before the manager is asked for its channel, so that the one it builds is a
    // StoreSDK with this presenter.
    StoreSDK::InstallAsStoreChannel(&presenter);
    game::SdkManager& manager = game::SdkManager::Ins();
    ASSERT_NE(dynamic_cast<StoreSDK*>(manager.channel()), nullptr);
    manager.OnInitialize();
    EXPECT_NE(manager.AntiAddiction(), nullptr);
    EXPECT_TRUE(manager.IsHasLeaderBoard());

    std::vector<game::Sdk::LoginResult> heard;
    manager.OnLoginResponseEvent.Add([&](const game::Sdk::LoginResult& r) { heard.push_back(r); });
    manager.AutoLogin();
    // Drained after each login so that the answers arrive in a known order: heard[0] is the silent
    // one, absent, and heard[1] the interactive one.
    queue.Drain();
    manager.OnLogin();
    queue.Drain();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[0]);
    ASSERT_TRUE(heard[1]);
    EXPECT_EQ(manager.Username(), "Ann");
    manager.OnLogout();
    EXPECT_FALSE(manager.Username());
    // Lets the store's sign-out finish while the presenter and the captured vector still exist.
    queue.Drain();
}

TEST_F(StoreSDKTest, AnswersQueuedForADestroyedChannelDoNothing) {
    ScriptedPresenter presenter;
    // Outlives the channel, so a callback that wrongly ran would be counted here and not write to
    // a dead object.
    Answer answer;
    {
        auto channel = MakeChannel(&presenter);
        channel->AutoLogin(answer.Callback());
    }
    queue.Drain();
    EXPECT_EQ(answer.calls, 0);
}
