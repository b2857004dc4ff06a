// The store client over the HTTP backend against the real store emulator process, and the
// emulator's own answers to bad requests and signals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "StoreTestSupport.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "store/HttpBackend.h"
#include "store/StoreClient.h"
#include "store/StoreCrypto.h"
#include "support/EmulatorProcess.h"
#include "support/ThreadQueue.h"

using namespace store;

namespace {

using pbtest::ThreadQueue;

// A store client wired to a real HttpBackend, whose posted results are collected in `queue`. The
// queue and presenter are declared before the client, so they are destroyed after it and still
// exist while it shuts down. The helpers turn callback calls into blocking ones: start the call,
// then run the queue until the result is there.
struct HttpSdk {
    ThreadQueue queue;
    storetest::FakeClock* clock = nullptr;
    storetest::TestPresenter presenter;
    StoreClient client;
    std::vector<std::pair<int, std::string>> antiAddiction;
    bool started = false;

    HttpSdk(const std::string& folder, const std::string& url, HttpTimeouts timeouts = {}) {
        auto ownedClock = std::make_unique<storetest::FakeClock>();
        // Taken before ownedClock is moved into the environment, after which ownedClock is empty.
        // This pointer does not own the clock.
        clock = ownedClock.get();
        StoreEnvironment env{folder, queue.MakePoster(), std::make_unique<HttpBackend>(url, folder, timeouts),
                             std::move(ownedClock)};
        started = client.Start({"pbx7k2m9q4w1n8r3t5", "test-client-token", url, 0}, std::move(env));
        client.InitLogin("pbx7k2m9q4w1n8r3t5");
        client.InitAntiAddiction({"pbx7k2m9q4w1n8r3t5", true, false},
                                 [this](int code, const std::string& m) { antiAddiction.emplace_back(code, m); });
        client.SetSheetPresenter(&presenter);
        presenter.answerRealNameWith = RealNameChoice::Adult;
    }
    UserResult LoginAs(const std::string& name) {
        std::optional<UserResult> result;
        client.Login([&](const UserResult& r) { result = r; });
        // Plays the part of the player typing a name. It has to come after Login and before the
        // wait, which would otherwise have no answer to wait for.
        if (presenter.onSignIn) presenter.onSignIn(name);
        EXPECT_TRUE(queue.DrainUntil([&] { return result.has_value(); }));
        return result.value_or(UserResult{});
    }
    UserResult Current() {
        std::optional<UserResult> result;
        client.CurrentUser([&](const UserResult& r) { result = r; });
        EXPECT_TRUE(queue.DrainUntil([&] { return result.has_value(); }));
        return result.value_or(UserResult{});
    }
    // T must be named by the caller, since it cannot be deduced from `call`. The callable receives
    // the completion callback and passes it on to the client, as List does with ListArchives.
    template <class T, class Call>
    BackendResult<T> Wait(Call call) {
        std::optional<BackendResult<T>> result;
        call([&](BackendResult<T> r) { result = std::move(r); });
        EXPECT_TRUE(queue.DrainUntil([&] { return result.has_value(); }));
        return result.value_or(BackendResult<T>{});
    }
    BackendResult<std::vector<ArchiveRecord>> List() {
        return Wait<std::vector<ArchiveRecord>>([&](auto done) { client.ListArchives(std::move(done)); });
    }
    BackendResult<ArchiveRecord> Create(const std::string& file) {
        return Wait<ArchiveRecord>([&](auto done) {
            client.CreateArchive({"Ann", "uid", "2026-01-01 00:00:00", file}, std::move(done));
        });
    }
    HttpResponse Fetch(const std::string& url) {
        std::optional<HttpResponse> response;
        client.Fetch(url, [&](HttpResponse r) { response = std::move(r); });
        EXPECT_TRUE(queue.DrainUntil([&] { return response.has_value(); }));
        return response.value_or(HttpResponse{});
    }
};

// The temporary folder holds both the server's database and the device folder, so a test can
// restart either side and find what was stored.
class HttpBackendTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Settings::Reset(); }
    void TearDown() override { engine::Settings::Reset(); }
    pbtest::TempDir dir;
};

// Talks to the emulator without the store client and on the calling thread, so a test can send
// malformed requests and see the raw status. An empty token leaves the Authorization header out
// altogether.
HttpResponse Raw(const std::string& method, const std::string& url, const std::string& body = "",
                 const std::string& token = "") {
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.body = body;
    if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
    return PerformHttp(request);
}

}  // namespace

TEST_F(HttpBackendTest, SignInArchivesAndBoardsOverTheEmulatorAndTheNextRunResumes) {
    pbtest::EmulatorProcess emulator(dir.File("server.db"), {"--statistic", "beads=sum"});
    ASSERT_TRUE(emulator.Started());
    const std::string device = dir.File("device");
    // Capturing starts before the first sign-in, so the search for tokens further down covers both
    // runs.
    engine::LogCapture log;
    std::string objectId, token, fileUrl;
    {
        HttpSdk sdk(device, emulator.Url());
        ASSERT_TRUE(sdk.started);
        EXPECT_FALSE(sdk.Current().user) << "a fresh device holds nobody";
        UserResult login = sdk.LoginAs("Ann");
        ASSERT_TRUE(login.user) << (login.error ? login.error->message : "");
        objectId = login.user->ObjectId();
        token = login.user->SessionToken();

        auto created = sdk.Create("[{\"doc\":1}]");
        ASSERT_TRUE(created.value) << created.error->message;
        fileUrl = created.value->fileUrl;
        // rfind with position 0 can match at the start alone, so this checks that the URL begins
        // with the emulator's own address.
        EXPECT_EQ(fileUrl.rfind(emulator.Url() + "/v1/files/", 0), 0u);
        auto list = sdk.List();
        ASSERT_TRUE(list.value);
        ASSERT_EQ(list.value->size(), 1u);
        EXPECT_EQ(sdk.Fetch(fileUrl).body, "[{\"doc\":1}]");

        // Two separate sends, 3 and then 4: the sum rule gives 7, while keeping the last or the
        // highest value would give 4.
        for (double score : {3.0, 4.0}) {
            auto sent = sdk.Wait<bool>([&](auto done) {
                sdk.client.UpdateStatistics({{"beads", score}}, false, std::move(done));
            });
            ASSERT_TRUE(sent.value);
        }
        auto board = sdk.Wait<std::vector<RankingEntry>>(
            [&](auto done) { sdk.client.ReadLeaderboard("beads", 0, 1000, std::move(done)); });
        ASSERT_TRUE(board.value);
        ASSERT_EQ(board.value->size(), 1u);
        EXPECT_EQ((*board.value)[0].value, 7) << "the emulator keeps the sum rule it was started with";
        auto user = sdk.Wait<UserProfile>([&](auto done) { sdk.client.FetchUser(objectId, std::move(done)); });
        ASSERT_TRUE(user.value);
        EXPECT_EQ(user.value->username, "Ann");
    }
    // The remembered session is the owner's alone to read.
    struct stat info {};
    ASSERT_EQ(stat((device + "/store-session.json").c_str(), &info), 0);
    // The mask drops the file type bits. 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Same device folder, new client: Current resumes from the stored session with no name typed.
    // The account stays the same but its session token is replaced, and the server then refuses
    // the old one.
    HttpSdk next(device, emulator.Url());
    UserResult resumed = next.Current();
    ASSERT_TRUE(resumed.user);
    EXPECT_EQ(resumed.user->ObjectId(), objectId);
    EXPECT_NE(resumed.user->SessionToken(), token);
    EXPECT_EQ(Raw("GET", emulator.Url() + "/v1/me/archives", "", token).status, 401) << "the old token is retired";
    EXPECT_EQ(next.List().value->size(), 1u);
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.text.find(token), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find(resumed.user->SessionToken()), std::string::npos) << entry.text;
    }
    const std::string emulatorLog = pbtest::ReadFile(emulator.LogPath());
    // The emulator is a separate process that writes its own log file, which LogCapture does not
    // see, so the token is searched for there as well.
    EXPECT_EQ(emulatorLog.find(token), std::string::npos);
}

TEST_F(HttpBackendTest, EveryInjectedFaultIsAnErrorAndTheNextCallWorks) {
    pbtest::EmulatorProcess emulator(dir.File("server.db"));
    ASSERT_TRUE(emulator.Started());
    HttpTimeouts quick;
    quick.totalMs = 400;  // a latency fault longer than this is a time-out
    HttpSdk sdk(dir.File("device"), emulator.Url(), quick);
    ASSERT_TRUE(sdk.LoginAs("Ann").user);
    engine::LogCapture quiet;
    struct Case {
        const char* fault;
        int code;
    };
    // A complete error answer gives ServerError. Whatever ends the exchange early, including a
    // body cut at 5, counts as Unreachable, so a partial list is not passed on as a result. The
    // latency of 1500 ms is well past the 400 ms limit.
    const Case cases[] = {
        {R"({"route":"GET /v1/me/archives","kind":"error"})", StoreErrorCode::ServerError},
        {R"({"route":"GET /v1/me/archives","kind":"truncate","truncateAt":5})", StoreErrorCode::Unreachable},
        {R"({"route":"GET /v1/me/archives","kind":"drop"})", StoreErrorCode::Unreachable},
        {R"({"route":"GET /v1/me/archives","kind":"reset"})", StoreErrorCode::Unreachable},
        {R"({"route":"GET /v1/me/*","kind":"latency","latencyMs":1500})", StoreErrorCode::Unreachable},
        {"down", StoreErrorCode::Unreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        if (std::string(c.fault) == "down") ASSERT_TRUE(emulator.Down());
        else ASSERT_TRUE(emulator.Fault(c.fault));
        auto failed = sdk.List();
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->code, c.code) << failed.error->message;
        if (std::string(c.fault) == "down") {
            EXPECT_NE(failed.error->message.find("Failed to connect"), std::string::npos) << failed.error->message;
            ASSERT_TRUE(emulator.Up());
        }
        // The JSON faults carry no count, and the repeated call succeeds: each is used up by one
        // request. The failure also leaves the client signed in and able to go on.
        auto again = sdk.List();
        EXPECT_TRUE(again.value) << (again.error ? again.error->message : "");
    }
}

// To the client this reset looks like any other lost connection. Unreachable on a write therefore
// does not prove that nothing was written, and the list has to be read to find out.
TEST_F(HttpBackendTest, AResetAfterTheUploadCommittedLeavesTheArchiveStored) {
    pbtest::EmulatorProcess emulator(dir.File("server.db"));
    HttpSdk sdk(dir.File("device"), emulator.Url());
    ASSERT_TRUE(sdk.LoginAs("Ann").user);
    ASSERT_TRUE(emulator.Fault(R"({"route":"POST /v1/me/archives","kind":"reset"})"));
    engine::LogCapture quiet;
    auto created = sdk.Create("[1]");
    ASSERT_TRUE(created.error);
    EXPECT_EQ(created.error->code, StoreErrorCode::Unreachable);
    auto list = sdk.List();
    ASSERT_TRUE(list.value);
    EXPECT_EQ(list.value->size(), 1u) << "the write was committed before the connection went";
}

TEST_F(HttpBackendTest, AnUnreachableServiceResumesTheRememberedAccountOfflineAndKeepsIt) {
    const std::string device = dir.File("device");
    std::string objectId;
    {
        pbtest::EmulatorProcess emulator(dir.File("server.db"));
        HttpSdk sdk(device, emulator.Url());
        objectId = sdk.LoginAs("Ann").user->ObjectId();
        const std::string url = emulator.Url();
        emulator.Stop();
        engine::LogCapture log;
        HttpSdk again(device, url);
        UserResult resumed = again.Current();
        ASSERT_TRUE(resumed.user);
        EXPECT_EQ(resumed.user->ObjectId(), objectId);
        const StoreValue* offline = resumed.user->Get("offline");
        ASSERT_NE(offline, nullptr);
        EXPECT_EQ(std::get<bool>(*offline), true);
        // The offline user keeps its id but has no session token. Calls to the service still fail,
        // as List shows with Unreachable.
        EXPECT_TRUE(resumed.user->SessionToken().empty());
        EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "云服务暂时无法连接"), 1);
        auto list = again.List();
        ASSERT_TRUE(list.error);
        EXPECT_EQ(list.error->code, StoreErrorCode::Unreachable);
    }
    EXPECT_TRUE(std::filesystem::exists(device + "/store-session.json")) << "nothing is forgotten while offline";
}

// A machine without libcurl: the game goes on as with a service it cannot reach, and the
// log names the library once.
TEST_F(HttpBackendTest, AnHttpLibraryThatCannotBeLoadedIsAnUnreachableServiceNamedInTheLog) {
    const std::string device = dir.File("device");
    pbtest::EmulatorProcess emulator(dir.File("server.db"));
    {
        HttpSdk sdk(device, emulator.Url());
        ASSERT_TRUE(sdk.LoginAs("Ann").user);
    }
    // The library name is shared by the whole process. The destructor puts it back even when an
    // ASSERT leaves the test early; otherwise later tests would have no HTTP.
    struct Restore {
        ~Restore() { SetHttpLibraryForTesting(kHttpLibrary); }
    } restore;
    SetHttpLibraryForTesting("libcurl-missing.so.4");
    engine::LogCapture log;
    HttpSdk again(device, emulator.Url());
    UserResult resumed = again.Current();
    ASSERT_TRUE(resumed.user);
    const StoreValue* offline = resumed.user->Get("offline");
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(std::get<bool>(*offline), true);
    auto list = again.List();
    ASSERT_TRUE(list.error);
    EXPECT_EQ(list.error->code, StoreErrorCode::Unreachable);
    // `done` is false because no exchange took place, which differs from an exchange that ended
    // with an error status.
    HttpResponse direct = Raw("GET", emulator.Url() + "/v1/me/archives");
    EXPECT_FALSE(direct.done);
    EXPECT_EQ(direct.error.rfind("network unavailable: libcurl-missing.so.4", 0), 0u) << direct.error;
    // Several transfers have failed by now, namely the resume, the list and the direct request,
    // yet the library is reported a single time.
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "the HTTP library cannot be loaded (libcurl-missing.so.4"),
              1);

    // Once it can be loaded again, transfers work.
    SetHttpLibraryForTesting(kHttpLibrary);
    // Just `done` is checked: no token is sent, so the answer is a 401, but getting one proves
    // that the library was loaded. A failed load is therefore not final.
    EXPECT_TRUE(Raw("GET", emulator.Url() + "/v1/me/archives").done);
}

TEST_F(HttpBackendTest, EmulatorNamesTheBadFieldAndCapsBodies) {
    pbtest::EmulatorProcess emulator(dir.File("server.db"), {"--max-archive-bytes", "1024"});
    ASSERT_TRUE(emulator.Started());
    const std::string url = emulator.Url();
    auto token =
        nlohmann::json::parse(Raw("POST", url + "/v1/sessions", R"({"name":"Ann"})").body)["token"].get<std::string>();
    // parse is told not to throw, so a body that is not JSON becomes a discarded value, fails
    // is_object and gives "". The same empty text comes back for errors that name no field, such
    // as the 404 rows.
    auto field = [](const HttpResponse& r) {
        auto body = nlohmann::json::parse(r.body, nullptr, false);
        return body.is_object() && body["error"].contains("field") ? body["error"]["field"].get<std::string>() : "";
    };
    struct Case {
        const char* what;
        std::string method, path, body;
        int status;
        const char* field;
    };
    // 1025 bytes before encoding, one more than the cap of 1024 set above.
    const std::string file = Base64Encode(std::string(1025, 'x'));
    // The play-time row sends 70 KiB of spaces, which is not valid JSON either; 413 instead of 400
    // shows that size is judged before content.
    const Case cases[] = {
        {"not JSON", "POST", "/v1/sessions", "{", 400, "body"},
        {"name missing", "POST", "/v1/sessions", "{}", 400, "name"},
        {"name not text", "POST", "/v1/sessions", R"({"name":7})", 400, "name"},
        {"name refused", "POST", "/v1/sessions", R"({"name":"a'b"})", 400, "name"},
        {"summary missing", "POST", "/v1/me/archives", R"({"name":"a","modifiedAt":"t","file":"eA=="})", 400,
         "summary"},
        {"summary too long", "POST", "/v1/me/archives",
         nlohmann::json({{"name", "a"}, {"summary", std::string(1001, 's')}, {"modifiedAt", "t"}, {"file", "eA=="}})
             .dump(),
         400, "summary"},
        {"empty file", "POST", "/v1/me/archives", R"({"name":"a","summary":"s","modifiedAt":"t","file":""})", 400,
         "file"},
        {"file not Base64", "POST", "/v1/me/archives", R"({"name":"a","summary":"s","modifiedAt":"t","file":"***"})",
         400, "file"},
        {"file over the cap", "POST", "/v1/me/archives",
         nlohmann::json({{"name", "a"}, {"summary", "s"}, {"modifiedAt", "t"}, {"file", file}}).dump(), 413, "file"},
        {"body over the route's cap", "POST", "/v1/me/play-time", std::string(70 * 1024, ' '), 413, "body"},
        {"seconds not a number", "POST", "/v1/me/play-time", R"({"day":"2026-01-01","seconds":"x"})", 400, "seconds"},
        {"limit out of range", "GET", "/v1/leaderboard?statistic=s&limit=5000", "", 400, "limit"},
        {"unknown route", "GET", "/v2/anything", "", 404, ""},
        {"no such archive", "DELETE", "/v1/me/archives/abcdef", "", 404, ""},
        {"no such file", "GET", "/v1/files/abcdef", "", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpResponse r = Raw(c.method, url + c.path, c.body, token);
        ASSERT_TRUE(r.done) << r.error;
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(field(r), c.field) << r.body;
    }
    EXPECT_EQ(Raw("GET", url + "/v1/me/archives").status, 401) << "no bearer, no account";
}

TEST_F(HttpBackendTest, SignalsStopTheEmulatorCleanlyWithEveryAnsweredWriteKept) {
    const std::string db = dir.File("server.db");
    std::string token;
    // Written by the uploader thread and read by the test thread, so it has to be atomic.
    std::atomic<int> answered{0};
    {
        pbtest::EmulatorProcess emulator(db, {}, /*faults=*/true);
        token = nlohmann::json::parse(Raw("POST", emulator.Url() + "/v1/sessions", R"({"name":"Ann"})").body)["token"];
        // A delay of 200 ms per upload makes it likely that one is under way when the signal
        // arrives. The high count keeps the fault active over many uploads.
        ASSERT_TRUE(
            emulator.Fault(R"({"route":"POST /v1/me/archives","kind":"latency","latencyMs":200,"count":1000})"));
        // Uploads keep arriving while the signal comes; the ones answered must be stored.
        std::atomic<bool> stop{false};
        std::thread uploader([&] {
            while (!stop) {
                HttpResponse r = Raw("POST", emulator.Url() + "/v1/me/archives",
                                     R"({"name":"a","summary":"s","modifiedAt":"t","file":"eA=="})", token);
                // A 201 alone counts as answered. When a request gets no complete answer, the loop
                // ends, as it does once the server has stopped.
                if (r.status == 201) ++answered;
                if (!r.done) break;
            }
        });
        while (answered == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Exit status 0 means that the process handled SIGINT and ended by itself instead of being
        // killed by it.
        EXPECT_EQ(emulator.Stop(SIGINT), 0);
        stop = true;
        // The thread uses `emulator` and `stop` by reference, so it must end before the block
        // destroys them.
        uploader.join();
    }
    pbtest::EmulatorProcess again(db, {}, false);
    ASSERT_TRUE(again.Started());
    HttpResponse list = Raw("GET", again.Url() + "/v1/me/archives", "", token);
    ASSERT_EQ(list.status, 200);
    const auto archives = nlohmann::json::parse(list.body)["archives"];
    // At least, not equal: an upload may be stored while its answer is lost with the connection,
    // and `answered` does not include it.
    EXPECT_GE(static_cast<int>(archives.size()), answered.load());
    // eA== decodes to the single byte x, so another size would mean that an upload was stored
    // wrongly.
    for (const auto& archive : archives) EXPECT_EQ(archive["fileSize"], 1);
}

TEST(HttpClientTest, FileUrlsOnlyInsideTheirFolderAndOnlyHttpOtherwise) {
    pbtest::TempDir dir;
    std::filesystem::create_directories(dir.File("root"));
    pbtest::WriteFile(dir.File("root/a"), "inside");
    // This file exists, so its rows are refused for its place and not because there is nothing to
    // read.
    pbtest::WriteFile(dir.File("outside"), "secret");
    struct Case {
        std::string url;
        bool ok;
    };
    // root/../outside begins with the root's path as text but resolves outside it, so comparing
    // prefixes would not be enough. The root itself is a folder and not a file, and is refused as
    // well.
    const Case cases[] = {
        {"file://" + dir.File("root/a"), true},
        {"file://" + dir.File("root/../outside"), false},
        {"file://" + dir.File("outside"), false},
        {"file://" + dir.File("root"), false},
        {"ftp://127.0.0.1/x", false},
        {"gopher://127.0.0.1/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request;
        request.url = c.url;
        request.fileRoot = dir.File("root");
        HttpResponse response = PerformHttp(request);
        EXPECT_EQ(response.Ok(), c.ok) << response.error;
        if (c.ok) {
            EXPECT_EQ(response.body, "inside");
        }
    }
    HttpRequest noRoot;
    noRoot.url = "file://" + dir.File("root/a");
    EXPECT_FALSE(PerformHttp(noRoot).Ok()) << "no folder given: no file URL at all";
}
