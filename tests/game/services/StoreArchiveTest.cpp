// The store channel's cloud archives and leaderboards against both backends: the embedded
// store in process and the store emulator over loopback (a real process, faults injected
// through its control listener).
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "StoreSDKTestSupport.h"
#include "store/EmbeddedBackend.h"
#include "store/StoreService.h"
#include "support/EmulatorProcess.h"
#include "support/ThreadQueue.h"

using engine::LogLevel;
using game::StoreSDK;
using game::Sdk::SaveOutcome;
using namespace storesdktest;

namespace {

using pbtest::ThreadQueue;

// Selects the backend for a Rig and is the parameter that runs each StoreArchiveTest case twice.
enum class Via { Embedded, Emulator };
// Also supplies the test name suffix, where GoogleTest accepts only letters, digits and
// underscores.
const char* Name(Via via) { return via == Via::Embedded ? "embedded" : "emulator"; }

// A save document as the game writes it.
std::string Document(int exp) {
    // The inner value is itself JSON stored as a string, hence the escaped quotes. Document(7)
    // holds the value {"Exp":[7,0,0,0]}, so the number tells one save from another when archives
    // are compared.
    return R"([{"TypeName":"Beads","Elements":[{"id":9999,"value":"{\"Exp\":[)" + std::to_string(exp) +
           R"(,0,0,0]}"}]}])";
}

// One run of the game's store channel over one backend.
class Rig {
public:
    // Chooses the backend through settings before the channel is created, then hands over
    // environment and presenter before OnInitialize. The emulator pointer is used only on the
    // Emulator branch and may be null for an embedded run.
    Rig(Via via, pbtest::TempDir& dir, pbtest::EmulatorProcess* emulator) : _dir(dir) {
        if (via == Via::Emulator) {
            engine::Settings::Set("store.backend", "http");
            engine::Settings::Set("store.serverUrl", emulator->Url());
            // One second, which the 2500 ms latency fault further down is meant to exceed.
            engine::Settings::Set("store.timeoutMs", "1000");
        } else {
            engine::Settings::Set("store.backend", "embedded");
        }
        presenter.realName = store::RealNameChoice::Adult;
        channel = std::make_unique<StoreSDK>();
        store::StoreEnvironment environment;
        // Completions land in this rig's queue and run only when it is drained, so every helper
        // below waits with DrainUntil.
        environment.poster = queue.MakePoster();
        // The folder belongs to the test's directory, not to the rig, so a second rig in the same
        // test acts as a later run on the same device.
        environment.dataFolder = dir.File("device");
        channel->SetEnvironment(std::move(environment));
        channel->SetSheetPresenter(&presenter);
        channel->OnInitialize();
    }
    // Returns the uid, or an empty string if no answer came or the login was not accepted. The
    // outer optional says whether the callback ran, the inner one whether anybody is signed in.
    std::string Login(const std::string& name) {
        presenter.signInAs = name;
        std::optional<game::Sdk::LoginResult> result;
        channel->OnLogin([&](const game::Sdk::LoginResult& r) { result = r; });
        EXPECT_TRUE(queue.DrainUntil([&] { return result.has_value(); }));
        return result && *result ? (*result)->uid : "";
    }
    // An answer of "no archive" and a missing answer both return empty; the expectation on
    // DrainUntil is what reports the missing one.
    std::optional<std::string> Init(const std::string& path) {
        std::optional<std::optional<std::string>> text;
        channel->InitArchive(path, [&](std::optional<std::string> t) { text = std::move(t); });
        EXPECT_TRUE(queue.DrainUntil([&] { return text.has_value(); }));
        return text.value_or(std::nullopt);
    }
    // The fallback value is reached only when no answer came, and the expectation has already
    // failed by then.
    SaveOutcome Save(const std::string& json) {
        std::optional<SaveOutcome> outcome;
        channel->SaveArchive(json, [&](SaveOutcome o) { outcome = o; });
        EXPECT_TRUE(queue.DrainUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(SaveOutcome::NotAvailable);
    }
    // Adds an archive next to the existing ones, unlike Save, which leaves a single one. Tests use
    // it to build an account with several archives.
    bool Create(const std::string& json) {
        std::optional<bool> stored;
        channel->CreateArchive(json, [&](std::optional<store::ArchiveRecord> r) { stored = r.has_value(); });
        EXPECT_TRUE(queue.DrainUntil([&] { return stored.has_value(); }));
        return stored.value_or(false);
    }
    // The account's archives' game files, oldest first.
    std::vector<std::string> Files() {
        std::optional<store::BackendResult<std::vector<store::ArchiveRecord>>> list;
        channel->Client().ListArchives([&](auto r) { list = std::move(r); });
        EXPECT_TRUE(queue.DrainUntil([&] { return list.has_value(); }));
        std::vector<std::string> files;
        // A failed listing also yields an empty list, so comparing with the expected documents
        // fails rather than crashing.
        if (!list || !list->value) return files;
        for (const auto& record : *list->value) {
            std::optional<store::HttpResponse> body;
            // Downloads each archive through its own address, so the comparison is on the stored
            // bytes and not on the listing's description of them.
            channel->Client().Fetch(record.fileUrl, [&](store::HttpResponse r) { body = std::move(r); });
            EXPECT_TRUE(queue.DrainUntil([&] { return body.has_value(); }));
            files.push_back(body ? body->body : "");
        }
        return files;
    }
    // The called flag separates a board that came back empty from one that never came back.
    struct Board {
        bool called = false;
        std::vector<game::RankInfo> top;
        std::optional<game::RankInfo> own;
    };
    Board Read(const std::string& statistic, int limit) {
        Board board;
        channel->UpdateLeaderBoard(
            statistic,
            [&](const std::vector<game::RankInfo>& top, const std::optional<game::RankInfo>& own) {
                board.called = true;
                board.top = top;
                board.own = own;
            },
            limit);
        EXPECT_TRUE(queue.DrainUntil([&] { return board.called; }));
        return board;
    }

    // Declared before the channel, as is the presenter, because members are destroyed in reverse
    // order: the channel goes first, while the queue and presenter it was given still exist.
    ThreadQueue queue;
    ScriptedPresenter presenter;
    std::unique_ptr<StoreSDK> channel;

private:
    pbtest::TempDir& _dir;
};

class StoreArchiveTest : public StoreSDKTestBase, public ::testing::WithParamInterface<Via> {
protected:
    void SetUp() override {
        // Goes first because the emulator's database is placed in the directory that the base
        // fixture provides.
        StoreSDKTestBase::SetUp();
        if (GetParam() == Via::Emulator) {
            // The 4096-byte limit is far above any Document and far below the oversized save used
            // later.
            emulator = std::make_unique<pbtest::EmulatorProcess>(
                dir.File("server.db"), std::vector<std::string>{"--max-archive-bytes", "4096"});
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no rig is built on
            // an emulator that did not start.
            ASSERT_TRUE(emulator->Started());
        }
    }
    void TearDown() override {
        // Stops the emulator before the base class cleans up, since its database file lies in the
        // test directory.
        emulator.reset();
        StoreSDKTestBase::TearDown();
    }
    // Builds a fresh channel over the data that earlier runs in the same test left behind, so
    // state can pass only through the device folder or the store.
    std::unique_ptr<Rig> NewRun() { return std::make_unique<Rig>(GetParam(), dir, emulator.get()); }

    // Statistics of other accounts, written straight into the store the rig reads.
    void Seed(const std::vector<std::pair<std::string, double>>& scores) {
        if (GetParam() == Via::Embedded) {
            // Seeding may happen before any rig exists, so the device folder may still be absent.
            std::filesystem::create_directories(dir.File("device"));
            store::StoreService::Options options;
            options.path = dir.File("device/store.db");
            auto service = store::StoreService::Open(options);
            ASSERT_TRUE(service);
            for (const auto& [name, score] : scores) {
                auto grant = service->SignIn(name);
                ASSERT_TRUE(grant.Ok());
                // Writes the score with overwriting on, so the board holds exactly the seeded
                // number even if the account had a better one.
                ASSERT_TRUE(service->UpdateStatistics(grant.value->token, {{"beads", score}}, true).Ok());
            }
            return;
        }
        for (const auto& [name, score] : scores) {
            store::HttpRequest signIn;
            signIn.method = "POST";
            signIn.url = emulator->Url() + "/v1/sessions";
            signIn.body = nlohmann::json({{"name", name}}).dump();
            // The session answer carries the token, which the statistics request must send as a
            // bearer header; scores are written per signed-in account.
            auto grant = nlohmann::json::parse(store::PerformHttp(signIn).body);
            store::HttpRequest update;
            update.method = "POST";
            update.url = emulator->Url() + "/v1/me/statistics";
            update.headers = {"Authorization: Bearer " + grant["token"].get<std::string>()};
            // For a score of 40 the body is {"overwrite":true,"statistics":{"beads":40.0}}, the
            // same update as the embedded branch makes directly.
            update.body = nlohmann::json({{"statistics", {{"beads", score}}}, {"overwrite", true}}).dump();
            ASSERT_TRUE(store::PerformHttp(update).Ok());
        }
    }

    std::unique_ptr<pbtest::EmulatorProcess> emulator;
};

}  // namespace

// The blocks depend on each other in order. The account holds no archive, then Document(1), then 1
// to 3, then only 4, and the refused upload must leave that 4 in place. Moving or removing a block
// changes what the next one finds.
TEST_P(StoreArchiveTest, ArchivesAcrossRunsAndSaves) {
    const std::string localSave = dir.File("device/localsave");
    std::filesystem::create_directories(dir.File("device"));
    // The text is a marker, not a readable save; it is compared again later to show that
    // downloading and saving leave the file alone.
    pbtest::WriteFile(localSave, "ENCRYPTED-LOCAL-SAVE");
    {
        SCOPED_TRACE("an account with no archives");
        auto run = NewRun();
        ASSERT_FALSE(run->Login("Ann").empty());
        EXPECT_FALSE(run->Init(localSave));
        // The log line gives the number of cloud archives, here zero.
        EXPECT_TRUE(log.Has(LogLevel::Info, "云存档数量:0"));
        EXPECT_FALSE(run->channel->currentUserGameSave());
    }
    {
        SCOPED_TRACE("a run where the local save was read: SaveArchive uploads without InitArchive");
        auto run = NewRun();
        ASSERT_FALSE(run->Login("Ann").empty());
        EXPECT_EQ(run->Save(Document(1)), SaveOutcome::Success);
        EXPECT_EQ(run->Files(), std::vector<std::string>{Document(1)});
        // Two further archives bring the account to three, which the next run needs.
        ASSERT_TRUE(run->Create(Document(2)));
        ASSERT_TRUE(run->Create(Document(3)));
    }
    {
        SCOPED_TRACE("three archives: the newest is downloaded; a save then replaces them all");
        auto run = NewRun();
        ASSERT_FALSE(run->Login("Ann").empty());
        EXPECT_EQ(run->Init(localSave), Document(3));
        EXPECT_EQ(run->Save(Document(4)), SaveOutcome::Success);
        // An exact match on a one-element list checks both that the new save is there and that all
        // three older ones are gone.
        EXPECT_EQ(run->Files(), std::vector<std::string>{Document(4)});
        EXPECT_EQ(pbtest::ReadFile(localSave), "ENCRYPTED-LOCAL-SAVE") << "the channel never writes the local save";
    }
    {
        SCOPED_TRACE("an upload the store refuses leaves the old archive");
        auto run = NewRun();
        ASSERT_FALSE(run->Login("Ann").empty());
        EXPECT_EQ(run->Init(localSave), Document(4));
        // Spaces between brackets are still valid JSON, so the refusal is about size: 2 MiB plus
        // two bytes, well over the emulator's 4096.
        const std::string tooLarge = "[" + std::string(2 * 1024 * 1024, ' ') + "]";
        EXPECT_EQ(run->Save(tooLarge), SaveOutcome::Failed);
        // The old archive can survive a refused upload only if it is deleted after the new one has
        // been stored, never before.
        EXPECT_EQ(run->Files(), std::vector<std::string>{Document(4)});
    }
    {
        SCOPED_TRACE("nobody signed in");
        auto run = NewRun();
        // Without an account the answer is NotAvailable, while an upload that was tried and
        // refused gives Failed.
        EXPECT_EQ(run->Save(Document(5)), SaveOutcome::NotAvailable);
    }
}

TEST_P(StoreArchiveTest, ABoardOfFourAndAnOwnRowFarDown) {
    // Together with Ann's 12 the scores are 40, 30, 20 and 12, which puts her fourth.
    Seed({{"p1", 40}, {"p2", 30}, {"p3", 20}});
    auto run = NewRun();
    ASSERT_FALSE(run->Login("Ann").empty());
    run->channel->UpdateScore("beads", 12);
    run->channel->UpdateScore("beads", 10);  // the service keeps the better one
    Rig::Board board = run->Read("beads", 10);
    ASSERT_EQ(board.top.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(board.top[i].rank, i + 1);
    EXPECT_EQ(board.top[0].username, "p1");
    EXPECT_EQ(board.top[0].score, 40);
    EXPECT_EQ(board.top[0].type, "beads");
    ASSERT_TRUE(board.own);
    EXPECT_EQ(board.own->rank, 4);
    EXPECT_EQ(board.own->score, 12);
    EXPECT_EQ(board.own->username, "Ann");

    std::vector<std::pair<std::string, double>> ahead;
    // Gives 53 accounts scores from 100 to 152, all above the earlier best of 40. Ann has these 53
    // and the three older accounts ahead of her, so her place is 57.
    for (int i = 0; i < 53; ++i) ahead.emplace_back("q" + std::to_string(i), 100 + i);
    Seed(ahead);
    // Ten rows are requested, yet the own row must still be found at place 57, so the search for
    // it goes beyond the rows shown.
    board = run->Read("beads", 10);
    ASSERT_EQ(board.top.size(), 10u);
    EXPECT_EQ(board.top[9].rank, 10);
    ASSERT_TRUE(board.own);
    EXPECT_EQ(board.own->rank, 57);
    EXPECT_FALSE(run->channel->IsBuiltinGui());
}

TEST_P(StoreArchiveTest, AStoredFractionIsReadBackTruncated) {
    // The first entry of each pair is an account name; both values go to the "beads" statistic.
    Seed({{"frac", 12.9}, {"neg", -3.7}});
    auto run = NewRun();
    ASSERT_FALSE(run->Login("Ann").empty());
    Rig::Board board = run->Read("beads", 10);
    ASSERT_EQ(board.top.size(), 2u);
    EXPECT_EQ(board.top[0].score, 12);
    // Truncation goes towards zero: -3.7 becomes -3, where rounding down would give -4.
    EXPECT_EQ(board.top[1].score, -3);
    // Ann is signed in but has sent no score.
    EXPECT_FALSE(board.own) << "not on the board";
}

// The board's read is the same code for both backends; the thousand rows are seeded once.
class StoreBoardTest : public StoreSDKTestBase {};

TEST_F(StoreBoardTest, BeyondPlaceOneThousandTheOwnRowIsAbsent) {
    // The rig comes first so that the store's file and tables exist before the plain SQL below
    // writes to them.
    auto run = std::make_unique<Rig>(Via::Embedded, dir, nullptr);
    ASSERT_FALSE(run->Login("Ann").empty());
    run->channel->UpdateScore("beads", 1);
    // A thousand accounts ahead, written in one transaction (setting up the board only).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("device/store.db").c_str(), &db), SQLITE_OK);
    // The rig still has the same database open, so a lock held there is waited out for up to five
    // seconds instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // Both inserts count from 1 to 1000 and build the same padded id from the number, so each
    // score belongs to its account. The values run from 1001 to 2000, all above Ann's 1, which
    // leaves her at place 1001.
    ASSERT_EQ(
        sqlite3_exec(db,
                     "BEGIN;"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
                     " INSERT INTO accounts(object_id, name, real_name) SELECT printf('%024x', i), 'a' || i, 1 FROM n;"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
                     " INSERT INTO statistics(name, object_id, value, reached) SELECT 'beads', printf('%024x', i), "
                     "1000 + i, i FROM n;"
                     "COMMIT;",
                     nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    Rig::Board board = run->Read("beads", 10);
    ASSERT_EQ(board.top.size(), 10u);
    // The highest seeded value is 1000 + 1000.
    EXPECT_EQ(board.top[0].score, 2000);
    EXPECT_FALSE(board.own) << "place 1001 is beyond the entries read";
}

// The lambda turns the parameter into a readable ending, so a failure shows "embedded" or
// "emulator" instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, StoreArchiveTest, ::testing::Values(Via::Embedded, Via::Emulator),
                         [](const auto& param) { return std::string(Name(param.param)); });

// The network's failures, injected by the emulator: none may reach the save loader or
// change anything local, and each one tells the player.
class StoreArchiveFaultTest : public StoreSDKTestBase {};

TEST_F(StoreArchiveFaultTest, DownloadAndUploadFailuresAnswerNoArchiveAndKeepEverything) {
    pbtest::EmulatorProcess emulator(dir.File("server.db"));
    ASSERT_TRUE(emulator.Started());
    const std::string localSave = dir.File("device/localsave");
    {
        // The archive is written by a run that ends with this block, before any fault is set, so
        // every case below starts from a good Document(7).
        Rig first(Via::Emulator, dir, &emulator);
        ASSERT_FALSE(first.Login("Ann").empty());
        ASSERT_TRUE(first.Create(Document(7)));
    }
    std::filesystem::create_directories(dir.File("device"));
    pbtest::WriteFile(localSave, "ENCRYPTED-LOCAL-SAVE");
    // Says that the cloud archive could not be read; the next constant says that the service
    // cannot be reached for now.
    constexpr const char* kUnreadable = "StoreSDK: 云存档读取失败";
    constexpr const char* kUnreachable = "StoreSDK: 云服务暂时无法连接";
    // Holds the trace label, the fault sent to the emulator and the warning the player must get.
    struct Case {
        const char* what;
        const char* fault;
        const char* told;
    };
    // A bad status, a damaged or foreign body and a slow download all count as unreadable; only
    // the dropped connection on the listing counts as unreachable. Ten bytes of a Document end
    // inside "TypeName", so the truncated case cannot be parsed, and {"a":1} parses but is not a
    // save.
    const Case cases[] = {
        {"404", R"({"route":"GET /v1/files/*","kind":"error","status":404})", kUnreadable},
        {"500 with an error page", R"({"route":"GET /v1/files/*","kind":"error"})", kUnreadable},
        {"truncated", R"({"route":"GET /v1/files/*","kind":"truncate","truncateAt":10})", kUnreadable},
        {"empty", R"({"route":"GET /v1/files/*","kind":"error","status":200,"body":""})", kUnreadable},
        {"not JSON", R"({"route":"GET /v1/files/*","kind":"error","status":200,"body":"<html>hello</html>"})",
         kUnreadable},
        {"JSON but no save", R"({"route":"GET /v1/files/*","kind":"error","status":200,"body":"{\"a\":1}"})",
         kUnreadable},
        {"time-out", R"({"route":"GET /v1/files/*","kind":"latency","latencyMs":2500})", kUnreadable},
        {"the listing fails", R"({"route":"GET /v1/me/archives","kind":"error"})", kUnreadable},
        {"the connection drops", R"({"route":"GET /v1/me/archives","kind":"drop"})", kUnreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig run(Via::Emulator, dir, &emulator);
        ASSERT_FALSE(run.Login("Ann").empty());
        // Set after the login, so the run is signed in normally and the fault meets only the
        // download.
        ASSERT_TRUE(emulator.Fault(c.fault));
        // Clears earlier lines so that the count covers this one InitArchive.
        log.Clear();
        EXPECT_FALSE(run.Init(localSave));
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, c.told), 1);
        EXPECT_EQ(pbtest::ReadFile(localSave), "ENCRYPTED-LOCAL-SAVE");
        ASSERT_TRUE(emulator.ClearFaults());
        // The same run reads the archive once the fault is gone, so a failure must not leave the
        // channel stuck either.
        EXPECT_EQ(run.Init(localSave), Document(7)) << "the archive itself is intact";
    }
    {
        SCOPED_TRACE("the upload fails after the old archive exists: the old one stays");
        Rig run(Via::Emulator, dir, &emulator);
        ASSERT_FALSE(run.Login("Ann").empty());
        ASSERT_EQ(run.Init(localSave), Document(7));
        // Only the upload route fails; the listing and download used by Files keep working.
        ASSERT_TRUE(emulator.Fault(R"({"route":"POST /v1/me/archives","kind":"error"})"));
        EXPECT_EQ(run.Save(Document(8)), SaveOutcome::Failed);
        EXPECT_EQ(run.Files(), std::vector<std::string>{Document(7)});
    }
    {
        SCOPED_TRACE("the service is down: the player is told it is unreachable");
        Rig run(Via::Emulator, dir, &emulator);
        ASSERT_FALSE(run.Login("Ann").empty());
        // The session already exists when the service goes down, so the save below is attempted
        // and gives Failed instead of NotAvailable.
        ASSERT_TRUE(emulator.Down());
        log.Clear();
        EXPECT_FALSE(run.Init(localSave));
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, "StoreSDK: 云服务暂时无法连接"), 1);
        EXPECT_EQ(run.Save(Document(9)), SaveOutcome::Failed);
        ASSERT_TRUE(emulator.Up());
        // The run recovers without a new login, and Document(9) has left no trace.
        EXPECT_EQ(run.Init(localSave), Document(7));
    }
}

// An account whose store user has no display name: its archive is named after its uid
// (the store refuses an empty name) and the summary carries the uid, never the token.
class NamelessBackend final : public store::IStoreBackend {
public:
    // Everything is passed to a real embedded backend, so only the missing name and the recorded
    // uploads differ from normal behaviour.
    explicit NamelessBackend(const std::string& folder) : _inner(folder) {}
    void SignIn(const std::string& name, store::BackendDone<store::BackendAccount> done) override {
        _inner.SignIn(name, [done](store::BackendResult<store::BackendAccount> r) {
            // Rebuilds the user from id and session token alone, which drops the display name. A
            // failed sign-in has no value and passes through as it is.
            if (r.value) r.value->user = store::StoreUser(r.value->user.ObjectId(), r.value->user.SessionToken());
            done(std::move(r));
        });
    }
    void ResumeSession(store::BackendDone<store::BackendAccount> done) override {
        _inner.ResumeSession(std::move(done));
    }
    void SignOut(store::BackendDone<bool> done) override { _inner.SignOut(std::move(done)); }
    void SetRealName(const std::string& id, store::RealNameState s, store::BackendDone<bool> done) override {
        _inner.SetRealName(id, s, std::move(done));
    }
    void AddPlaySeconds(const std::string& id, const std::string& day, int s, store::BackendDone<int> done) override {
        _inner.AddPlaySeconds(id, day, s, std::move(done));
    }
    void ListArchives(store::BackendDone<std::vector<store::ArchiveRecord>> done) override {
        _inner.ListArchives(std::move(done));
    }
    void CreateArchive(store::ArchiveUpload upload, store::BackendDone<store::ArchiveRecord> done) override {
        // Copies the upload before the next line moves it away.
        uploads.push_back(upload);
        _inner.CreateArchive(std::move(upload), std::move(done));
    }
    void DeleteArchive(const std::string& id, store::BackendDone<bool> done) override {
        _inner.DeleteArchive(id, std::move(done));
    }
    void UpdateStatistics(std::map<std::string, double> v, bool o, store::BackendDone<bool> done) override {
        _inner.UpdateStatistics(std::move(v), o, std::move(done));
    }
    void ReadLeaderboard(const std::string& s, int skip, int limit,
                         store::BackendDone<std::vector<store::RankingEntry>> done) override {
        _inner.ReadLeaderboard(s, skip, limit, std::move(done));
    }
    void FetchUser(const std::string& id, store::BackendDone<store::UserProfile> done) override {
        _inner.FetchUser(id, std::move(done));
    }
    std::string LocalFileRoot() const override { return _inner.LocalFileRoot(); }

    std::vector<store::ArchiveUpload> uploads;

private:
    store::EmbeddedBackend _inner;
};

TEST_F(StoreArchiveFaultTest, AnAccountWithoutADisplayNameNamesItsArchiveAfterItsUid) {
    ScriptedPresenter presenter;
    presenter.signInAs = "Ann";
    presenter.realName = store::RealNameChoice::Adult;
    auto backend = std::make_unique<NamelessBackend>(dir.File("device"));
    // Taken before ownership passes to the environment, so the test can still read the recorded
    // uploads while the channel lives.
    NamelessBackend* seen = backend.get();
    StoreSDK channel;
    store::StoreEnvironment environment;
    environment.backend = std::move(backend);
    channel.SetEnvironment(std::move(environment));
    channel.SetSheetPresenter(&presenter);
    channel.OnInitialize();
    Answer answer;
    channel.OnLogin(answer.Callback());
    queue.Drain();
    ASSERT_TRUE(answer.result);
    // Confirms the premise: the login really reached the game without a name.
    EXPECT_TRUE(answer.result->name.empty());
    std::optional<SaveOutcome> outcome;
    channel.SaveArchive(Document(1), [&](SaveOutcome o) { outcome = o; });
    queue.Drain();
    EXPECT_EQ(outcome, SaveOutcome::Success);
    ASSERT_EQ(seen->uploads.size(), 1u);
    EXPECT_EQ(seen->uploads[0].name, answer.result->uid);
    EXPECT_EQ(seen->uploads[0].summary, answer.result->uid);
    // An empty token would be found at position 0, so this check also fails if the login gave no
    // token.
    EXPECT_EQ(seen->uploads[0].summary.find(answer.result->accessToken), std::string::npos);
    EXPECT_EQ(seen->uploads[0].file, Document(1));
}
