/*
 * Drives the store client through sign-in, silent return and sign-out, mostly by way of
 * storetest::Sdk, which works on a data folder, lets a test answer the sign-in sheet through a
 * presenter and holds back callbacks until its queue is drained. A later run is played by building
 * another Sdk on the same folder once the first is gone, so what it still knows must have come
 * from disk. Other tests call EmbeddedBackend directly, whose callbacks have already run when the
 * call returns. The storage tests damage, replace or withhold store.db between runs and check
 * which accounts can still be reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "StoreTestSupport.h"
#include "engine/Log.h"
#include "store/EmbeddedBackend.h"
#include "store/Sqlite.h"
#include "store/StoreCrypto.h"

using namespace store;
using storetest::Sdk;

namespace {

// GoogleTest builds a new fixture object for each test, so dir is a new folder each time. The
// engine settings are reached without an object and would outlive the test, so they are reset on
// both sides of it.
class StoreClientTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Settings::Reset(); }
    void TearDown() override { engine::Settings::Reset(); }
    pbtest::TempDir dir;
};

// regex_match has to cover the whole string, so 23 digits, 25 digits or an upper-case letter all
// fail.
bool IsObjectId(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-f]{24}")); }

// Joins the bytes of every file in the folder, so a search also covers journals and backups lying
// beside store.db. The order of the files is unspecified, which does not matter for a plain
// substring search.
std::string ReadAll(const std::string& folder) {
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes += pbtest::ReadFile(entry.path().string());
    return bytes;
}

}  // namespace

TEST_F(StoreClientTest, NewNameCreatesAccountThatTheNextRunFindsSilently) {
    // Declared outside the block because they are compared after the first Sdk has been destroyed.
    std::string objectId, firstToken;
    {
        Sdk sdk(dir.Path());
        ASSERT_TRUE(sdk.started);
        EXPECT_FALSE(sdk.Current().user);  // a fresh device holds nobody

        // The outer spaces are trimmed and the inner one stays, as the expected nickname shows.
        // The rest of the name covers what the sheet accepts: Chinese characters, letters, digits,
        // underscore, dot and hyphen.
        UserResult login = sdk.LoginAs("  小明 Li_2.0-x ");
        ASSERT_TRUE(login.user) << (login.error ? login.error->message : "");
        EXPECT_TRUE(IsObjectId(login.user->ObjectId()));
        EXPECT_EQ(login.user->GetString("nickname"), "小明 Li_2.0-x");
        EXPECT_EQ(login.user->GetString("avatar"), "");
        EXPECT_EQ(login.user->SessionToken().size(), 64u);
        objectId = login.user->ObjectId();
        firstToken = login.user->SessionToken();
        EXPECT_EQ(sdk.Current().user->ObjectId(), objectId);
        EXPECT_EQ(sdk.Current().user->SessionToken(), firstToken);  // same session within the run
    }
    // The first Sdk ended with its block, so this one can learn of the account only from the
    // folder.
    Sdk second(dir.Path());
    UserResult silent = second.Current();
    ASSERT_TRUE(silent.user);
    EXPECT_EQ(silent.user->ObjectId(), objectId);
    EXPECT_EQ(silent.user->GetString("nickname"), "小明 Li_2.0-x");
    EXPECT_NE(silent.user->SessionToken(), firstToken);  // renewed for this run

    // Signing in again with the same name reaches the same account; another name a new one.
    EXPECT_EQ(second.LoginAs("小明 Li_2.0-x").user->ObjectId(), objectId);
    UserResult other = second.LoginAs("Other");
    ASSERT_TRUE(other.user);
    EXPECT_NE(other.user->ObjectId(), objectId);
}

TEST_F(StoreClientTest, SignOutForgetsTheAccountAtOnceAndAcrossRuns) {
    {
        Sdk sdk(dir.Path());
        ASSERT_TRUE(sdk.LoginAs("Ann").user);
        bool done = false;
        std::optional<StoreError> error;
        // Sign-out has two halves: the user is dropped inside the call, while the callback waits
        // in the queue until Drain. The checks before and after the drain pin down that order.
        sdk.client.SignOut([&](const std::optional<StoreError>& e) {
            done = true;
            error = e;
        });
        EXPECT_EQ(sdk.client.SignedInUser(), nullptr);
        EXPECT_FALSE(done);
        sdk.queue.Drain();
        EXPECT_TRUE(done);
        EXPECT_FALSE(error);
        UserResult current = sdk.Current();
        // Being signed out is not a failure: the result holds neither a user nor an error, so a
        // caller has to look at both.
        EXPECT_FALSE(current.user);
        EXPECT_FALSE(current.error);
    }
    // Had the stored session survived the sign-out, this run would sign Ann in silently.
    Sdk next(dir.Path());
    EXPECT_FALSE(next.Current().user);
}

TEST_F(StoreClientTest, DatabaseHoldsOnlyHashesOfSessionTokens) {
    engine::LogCapture log;
    std::string first, second;
    {
        Sdk sdk(dir.Path());
        // LoginAs drains the queue itself, so the token can be copied straight from its result.
        first = sdk.LoginAs("Ann").user->SessionToken();
    }
    std::string bytes = ReadAll(dir.Path());
    EXPECT_EQ(bytes.find(first), std::string::npos);
    // Finding the hash proves that the search looks at the right bytes. Without it, the check for
    // the plain token would also pass on an empty folder.
    EXPECT_NE(bytes.find(Sha256Hex(first)), std::string::npos);
    {
        Sdk sdk(dir.Path());
        second = sdk.Current().user->SessionToken();
    }
    bytes = ReadAll(dir.Path());
    EXPECT_EQ(bytes.find(second), std::string::npos);
    EXPECT_NE(bytes.find(Sha256Hex(second)), std::string::npos);
    // The search spans the whole folder, so a backup that still held the old hash would fail this
    // as well.
    EXPECT_EQ(bytes.find(Sha256Hex(first)), std::string::npos);  // the retired session is gone
    // The capture was opened before the first run, so the entries of both runs are searched.
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.text.find(first), std::string::npos);
        EXPECT_EQ(entry.text.find(second), std::string::npos);
        EXPECT_EQ(entry.text.find("test-client-token"), std::string::npos);
    }
}

TEST_F(StoreClientTest, QuoteAndSqlInNamesAreStoredVerbatimByTheBackend) {
    // The sign-in sheet refuses these characters; the backend must be safe without it.
    const std::string hostile = "x'); DROP TABLE accounts; --";
    EmbeddedBackend backend(dir.Path());
    ASSERT_TRUE(backend.IsAvailable());
    // These are filled in during the SignIn calls themselves; the backend has no queue to drain
    // here.
    std::optional<BackendAccount> first, again, plain;
    backend.SignIn(hostile, [&](BackendResult<BackendAccount> r) { first = r.value; });
    backend.SignIn("Robert", [&](BackendResult<BackendAccount> r) { plain = r.value; });
    // The repeat comes last on purpose. Had the name run as SQL, the accounts table would be gone
    // and neither this call nor the one for Robert could succeed.
    backend.SignIn(hostile, [&](BackendResult<BackendAccount> r) { again = r.value; });
    ASSERT_TRUE(first && plain && again);
    EXPECT_EQ(first->user.GetString("nickname"), hostile);
    EXPECT_EQ(again->user.ObjectId(), first->user.ObjectId());
    EXPECT_NE(plain->user.ObjectId(), first->user.ObjectId());

    // By now an account of this very name exists in the folder, yet the client still answers
    // InvalidName: the rule on names decides, not what the database holds.
    Sdk sdk(dir.Path());
    UserResult refused = sdk.LoginAs(hostile);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, StoreErrorCode::InvalidName);
}

TEST_F(StoreClientTest, FailedLoginsAnswerWithTheirCode) {
    struct Case {
        const char* what;
        // Runs before Login, to change the setup; answer runs after it, once the sheet is up. The
        // case without a presenter needs no answer, since Login fails by itself.
        std::function<void(Sdk&)> arrange;
        std::function<void(Sdk&)> answer;  // the player's action on the sheet
        int code;
    };
    const Case cases[] = {
        {"cancel", [](Sdk&) {}, [](Sdk& s) { s.presenter.onCancel(); }, StoreErrorCode::Cancelled},
        {"bad name", [](Sdk&) {}, [](Sdk& s) { s.presenter.onSignIn("a/b"); }, StoreErrorCode::InvalidName},
        {"no presenter", [](Sdk& s) { s.client.SetSheetPresenter(nullptr); }, [](Sdk&) {}, StoreErrorCode::NoPresenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder and Sdk, so a removed presenter or an open sheet cannot
        // affect the next case.
        pbtest::TempDir folder;
        Sdk sdk(folder.Path());
        c.arrange(sdk);
        std::optional<UserResult> result;
        sdk.client.Login([&](const UserResult& r) { result = r; });
        c.answer(sdk);
        EXPECT_FALSE(result);  // never inside the call
        sdk.queue.Drain();
        // A failed ASSERT leaves the whole test function, so the remaining cases do not run; it is
        // needed here because the lines below dereference the result.
        ASSERT_TRUE(result && result->error);
        EXPECT_FALSE(result->user);
        EXPECT_EQ(result->error->code, c.code);
        EXPECT_FALSE(result->error->message.empty());
        EXPECT_EQ(sdk.client.SignedInUser(), nullptr);
    }
}

TEST_F(StoreClientTest, SheetAnswersOnceAndCanBeShownAgainAfterARefusal) {
    Sdk sdk(dir.Path());
    std::vector<int> codes;
    // Code 0 stands for an answer without an error, so a success would show up in the list as
    // well.
    auto record = [&](const UserResult& r) { codes.push_back(r.error ? r.error->code : 0); };
    sdk.client.Login(record);
    sdk.client.Login(record);  // while the sheet is open
    sdk.presenter.onSignIn("");
    sdk.presenter.onCancel();  // a second answer of the same sheet is ignored
    sdk.queue.Drain();
    // The second Login is refused while the first sheet is still open, so its answer is queued
    // first; the empty name then ends the first Login. If the late cancel counted, a third code
    // would follow.
    EXPECT_EQ(codes, (std::vector<int>{StoreErrorCode::LoginInProgress, StoreErrorCode::InvalidName}));
    // The refused Login must not put up a second sheet over the first.
    EXPECT_EQ(sdk.presenter.signInShown, 1);

    // Works only if the refusal ended the login in progress; otherwise this would answer
    // LoginInProgress and show no sheet.
    UserResult retry = sdk.LoginAs("Ann");
    EXPECT_EQ(sdk.presenter.signInShown, 2);
    EXPECT_TRUE(retry.user);
}

TEST_F(StoreClientTest, LoginBeforeTheLoginModuleAndCallsBeforeStart) {
    engine::LogCapture log;
    storetest::MainQueue queue;
    StoreClient client;
    bool called = false;
    // A call before Start leaves a warning and drops its callback for good: called is checked at
    // the very end, after Start has succeeded and the queue has been drained.
    client.CurrentUser([&](const UserResult&) { called = true; });
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "before Start"), 1);
    EXPECT_FALSE(client.Start({"", "token", "", 0}, {dir.Path(), queue.Poster(), nullptr, nullptr}));
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "store: cannot start without a client id; store services stay off"));
    // The id is present this time, but there is no poster to deliver answers with, and that is
    // refused too. Neither refusal stops the complete Start that follows.
    EXPECT_FALSE(client.Start({"id", "token", "", 0}, {dir.Path(), nullptr, nullptr, nullptr}));
    ASSERT_TRUE(client.Start({"id", "token", "", 0}, {dir.Path(), queue.Poster(), nullptr, nullptr}));

    std::optional<UserResult> result;
    // Start has succeeded, yet Login answers NotStarted, because the login module has to be
    // brought up separately and nothing here does so. Unlike the call before Start, this one does
    // get its callback.
    client.Login([&](const UserResult& r) { result = r; });
    queue.Drain();
    ASSERT_TRUE(result && result->error);
    EXPECT_EQ(result->error->code, StoreErrorCode::NotStarted);
    EXPECT_FALSE(called);
}

TEST_F(StoreClientTest, NothingAnswersInsideTheCallEvenWhenTheSheetAnswersAtOnce) {
    Sdk sdk(dir.Path());
    // Makes the presenter answer while Login is still on the stack, the case in which a callback
    // could most easily run inside the call. The real-name choice does the same for the
    // anti-addiction check below.
    sdk.presenter.answerSignInWith = "Ann";
    sdk.presenter.answerRealNameWith = RealNameChoice::Adult;
    int answers = 0;
    auto count = [&](const UserResult&) { ++answers; };
    sdk.client.Login(count);
    EXPECT_EQ(answers, 0);
    sdk.queue.Drain();
    EXPECT_EQ(answers, 1);
    // Two calls wait in the queue together: the count stays at 1 until the drain and then goes to
    // 3, one answer for each.
    sdk.client.CurrentUser(count);
    sdk.client.SignOut([&](const std::optional<StoreError>&) { ++answers; });
    EXPECT_EQ(answers, 1);
    sdk.queue.Drain();
    EXPECT_EQ(answers, 3);

    // The sign-out above dropped the user, so somebody must be signed in again before SignedInUser
    // can be dereferenced.
    ASSERT_TRUE(sdk.LoginAs("Ann").user);
    sdk.client.StartAntiAddiction(sdk.client.SignedInUser()->ObjectId());
    EXPECT_TRUE(sdk.antiAddiction.empty());
    sdk.queue.Drain();
    EXPECT_EQ(sdk.Codes(), std::vector<int>{AntiAddictionCode::Passed});
}

TEST_F(StoreClientTest, CallbacksQueuedWhenTheClientDiesDoNothing) {
    // Declared outside the block so that it outlives the client. It still holds the work posted by
    // CurrentUser, which must notice when drained that its client is gone.
    storetest::MainQueue queue;
    bool called = false;
    {
        StoreClient client;
        ASSERT_TRUE(client.Start({"id", "token", "", 0}, {dir.Path(), queue.Poster(), nullptr, nullptr}));
        client.CurrentUser([&](const UserResult&) { called = true; });
    }
    queue.Drain();
    EXPECT_FALSE(called);
}

TEST_F(StoreClientTest, DamagedDatabaseIsMovedAsideAndAFreshOneServes) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> damage;
        bool restored;  // a verified backup of the database was there: Ann is still signed in
    };
    const Case cases[] = {
        {"not a database",
         [](const std::string& path) { pbtest::WriteFile(path, "not a database" + std::string(4096, 'Z')); }, false},
        {"damaged page",
         [](const std::string& path) {
             {
                 // This damage needs an earlier run: signing Ann in writes both store.db and the
                 // backup it is later restored from. The first case has no such run and so nothing
                 // to restore.
                 Sdk sdk(std::filesystem::path(path).parent_path().string());
                 ASSERT_TRUE(sdk.LoginAs("Ann").user);
             }
             std::string bytes = pbtest::ReadFile(path);
             // Keeps the loop below inside the file. A failed ASSERT leaves only this lambda, not
             // the test.
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Overwrites bytes 4096 to 12287 and spares the first 4096, which hold the SQLite
             // header. The file still looks like a database from its start, so the damage has to
             // be found further in.
             for (size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
             pbtest::WriteFile(path, bytes);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pbtest::TempDir folder;
        c.damage(folder.File("store.db"));
        // Taken before the Sdk starts, because starting moves the file away; the copy set aside
        // must match it byte for byte.
        const std::string damaged = pbtest::ReadFile(folder.File("store.db"));
        // Opened after the damage is done, so messages of the run that prepared the file are not
        // counted.
        engine::LogCapture log;
        Sdk sdk(folder.Path());
        EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "was damaged; moved to"), 1);

        int moved = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            // With position 0, rfind can match only at the start of the name, so this is a test
            // for a prefix.
            if (entry.path().filename().string().rfind("store.db.corrupt-", 0) == 0) {
                ++moved;
                EXPECT_EQ(pbtest::ReadFile(entry.path().string()), damaged);  // kept for inspection
            }
        }
        EXPECT_EQ(moved, 1);
        UserResult current = sdk.Current();
        // A restored backup brings back the session along with the account. Without one, the start
        // is simply signed out, with no error.
        EXPECT_EQ(current.user.has_value(), c.restored);
        EXPECT_FALSE(current.error);
        EXPECT_TRUE(sdk.LoginAs("Ann").user);
    }
}

TEST_F(StoreClientTest, AFirstStartThatSignsNobodyInWritesNoDatabase) {
    {
        EmbeddedBackend backend(dir.Path());
        EXPECT_TRUE(backend.IsAvailable());
        std::optional<BackendResult<BackendAccount>> resumed;
        backend.ResumeSession([&](BackendResult<BackendAccount> r) { resumed = std::move(r); });
        // The outer optional tells that the callback ran; the empty value and error inside it tell
        // that nobody is signed in.
        ASSERT_TRUE(resumed);
        EXPECT_FALSE(resumed->value);
        EXPECT_FALSE(resumed->error);
        std::optional<BackendResult<bool>> signedOut, named;
        // Signing out with nobody signed in counts as done and must not create the database
        // either.
        backend.SignOut([&](BackendResult<bool> r) { signedOut = std::move(r); });
        ASSERT_TRUE(signedOut && signedOut->value);
        backend.SetRealName("", RealNameState::Adult, [&](BackendResult<bool> r) { named = std::move(r); });
        ASSERT_TRUE(named && named->error);
        EXPECT_EQ(named->error->code, StoreErrorCode::NotSignedIn);
    }
    // Checked after the backend is destroyed, so a file written while closing would be noticed as
    // well.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    // The first sign-in makes it, and the next run finds the account there.
    std::string objectId;
    {
        EmbeddedBackend backend(dir.Path());
        backend.SignIn("Ann", [&](BackendResult<BackendAccount> r) {
            ASSERT_TRUE(r.value);
            objectId = r.value->user.ObjectId();
        });
        // The ASSERT inside the callback leaves only the lambda, so the test itself is stopped
        // here if the sign-in failed.
        ASSERT_FALSE(objectId.empty());
        EXPECT_TRUE(std::filesystem::exists(dir.File("store.db")));
    }
    Sdk sdk(dir.Path());
    UserResult current = sdk.Current();
    ASSERT_TRUE(current.user);
    EXPECT_EQ(current.user->ObjectId(), objectId);
}

TEST_F(StoreClientTest, WithoutSqliteNobodyCanSignInAndTheLogNamesTheLibrary) {
    // Puts the real library name back even when an ASSERT leaves the test early; otherwise later
    // tests would run without SQLite. It is declared before the backend and so destroyed after it.
    struct Restore {
        ~Restore() { SetSqliteLibraryForTesting(kSqliteLibrary); }
    } restore;
    SetSqliteLibraryForTesting("libsqlite3-missing.so.0");
    engine::LogCapture log;
    EmbeddedBackend backend(dir.Path());
    std::optional<BackendResult<BackendAccount>> login;
    backend.SignIn("Ann", [&](BackendResult<BackendAccount> r) { login = std::move(r); });
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->value);
    ASSERT_TRUE(login->error);
    EXPECT_EQ(login->error->code, StoreErrorCode::StorageUnavailable);
    EXPECT_FALSE(backend.IsAvailable());
    // Both SignIn and IsAvailable have run into the missing library by now, yet each message
    // appears once.
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "SQLite cannot be loaded (libsqlite3-missing.so.0"), 1);
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "SQLite unavailable: libsqlite3-missing.so.0"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("store.db")));
}

TEST_F(StoreClientTest, UnopenableStorageAnswersSignedOutAndFailedLogin) {
    pbtest::WriteFile(dir.File("file"), "x");  // a file where the data folder should be
    engine::LogCapture log;
    Sdk sdk(dir.File("file"));
    // Starting does not depend on the storage; the failure shows up in the answers of the calls
    // that need it.
    ASSERT_TRUE(sdk.started);
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "cannot open"), 1);
    EXPECT_EQ(log.Entries().size(), 1u);  // reported once, not on every call
    UserResult current = sdk.Current();
    EXPECT_FALSE(current.user);
    // This tells unreachable storage from being signed out, which has no user and no error.
    ASSERT_TRUE(current.error);
    EXPECT_EQ(current.error->code, StoreErrorCode::StorageUnavailable);
    UserResult login = sdk.LoginAs("Ann");
    EXPECT_FALSE(login.user);
    ASSERT_TRUE(login.error);
    EXPECT_EQ(login.error->code, StoreErrorCode::StorageUnavailable);
}

TEST_F(StoreClientTest, UserPropertiesReadByKeyAndTextFormLeavesOutTheToken) {
    StoreUser user("0123456789abcdef01234567", "secret-token");
    // A number under a key usually read as text: GetString answers empty for it, while Get still
    // finds the value. Only a key that was never set gives a null pointer.
    user.Set("nickname", 42.0);
    user.Set("avatar", std::string("https://a.invalid/p.png"));
    EXPECT_FALSE(user.GetString("nickname"));  // not a text
    EXPECT_NE(user.Get("nickname"), nullptr);
    EXPECT_EQ(user.GetString("avatar"), "https://a.invalid/p.png");
    EXPECT_EQ(user.Get("missing"), nullptr);
    EXPECT_EQ(user.ToString().find("secret-token"), std::string::npos);
}

TEST_F(StoreClientTest, DatabaseOfANewerFormatIsLeftUntouched) {
    {
        Sdk sdk(dir.Path());
        ASSERT_TRUE(sdk.LoginAs("Ann").user);
    }
    std::string bytes = pbtest::ReadFile(dir.File("store.db"));
    // The field takes bytes 60 to 63 with the lowest byte last, so 00 00 00 02 becomes 00 00 00
    // 09.
    bytes[63] = 9;  // the header's user_version, big-endian at offset 60
    pbtest::WriteFile(dir.File("store.db"), bytes);

    engine::LogCapture log;
    Sdk sdk(dir.Path());
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "newer than this game knows"), 1);
    EXPECT_FALSE(sdk.Current().user);
    // The failed start must leave the file as it was, byte for byte. A newer format is not damage,
    // so nothing is moved aside under a corrupt name either.
    EXPECT_EQ(pbtest::ReadFile(dir.File("store.db")), bytes);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos);
    }
}

// Signing in again after store.db was damaged reaches the same account (the same uid, so
// the same save): from the verified backup when it reads, else through the name index.
TEST_F(StoreClientTest, ADamagedDatabaseKeepsEveryAccountReachableByName) {
    // Spares the first 4096 bytes, header included, and overwrites the rest. The size check makes
    // sure that more than one further page is there to be hit.
    const auto garble = [](const std::string& path) {
        std::string bytes = pbtest::ReadFile(path);
        ASSERT_GT(bytes.size(), 2 * 4096u);
        for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
        pbtest::WriteFile(path, bytes);
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> damage;
    };
    const Case damages[] = {
        {"truncated", [](const std::string& path) { pbtest::WriteFile(path, pbtest::ReadFile(path).substr(0, 1000)); }},
        {"garbage", [](const std::string& path) { pbtest::WriteFile(path, std::string(8192, 'Z')); }},
        {"zero bytes", [](const std::string& path) { pbtest::WriteFile(path, ""); }},
        {"zeroed", [](const std::string& path) { pbtest::WriteFile(path, std::string(8192, '\0')); }},
        {"page-garbled", garble},
        {"a symbolic link",
         [](const std::string& path) {
             // The database behind the link is whole. The link standing in its place is itself
             // treated as damage.
             std::filesystem::rename(path, path + ".elsewhere");
             std::filesystem::create_symlink(path + ".elsewhere", path);
         }},
    };
    // The first round leaves the backup intact, so the accounts come back from it. The second
    // spoils it too, and only the name index can still lead to them.
    for (bool backupToo : {false, true}) {
        for (const Case& c : damages) {
            SCOPED_TRACE(std::string(c.what) + (backupToo ? ", backup damaged too" : ""));
            pbtest::TempDir folder;
            std::string ann, bob;
            {
                Sdk sdk(folder.Path());
                auto first = sdk.LoginAs("Ann");
                ASSERT_TRUE(first.user);
                ann = first.user->ObjectId();
                // Opened while the first Sdk is still alive, so two clients share the folder.
                // Bob's is the later change, and the backup has to include it.
                Sdk other(folder.Path());
                auto second = other.LoginAs("Bob");
                ASSERT_TRUE(second.user);
                bob = second.user->ObjectId();
            }
            // Both clients closed with the block above, so neither can write over the damage.
            c.damage(folder.File("store.db"));
            if (backupToo) pbtest::WriteFile(folder.File("store.db.bak"), std::string(8192, 'Z'));
            engine::LogCapture log;
            Sdk sdk(folder.Path());
            EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "was damaged; moved to"), 1);
            EXPECT_EQ(log.CountContaining(engine::LogLevel::Warning, "restored from its backup"), backupToo ? 0 : 1);
            auto again = sdk.LoginAs("Ann");
            ASSERT_TRUE(again.user);
            EXPECT_EQ(again.user->ObjectId(), ann);
            Sdk other(folder.Path());
            auto bobAgain = other.LoginAs("Bob");
            ASSERT_TRUE(bobAgain.user);
            EXPECT_EQ(bobAgain.user->ObjectId(), bob);
            // A new name still makes a new account.
            Sdk third(folder.Path());
            // Guards the other direction: the recovery must not hand an existing id to a name it
            // has never seen.
            auto carol = third.LoginAs("Carol");
            ASSERT_TRUE(carol.user);
            EXPECT_NE(carol.user->ObjectId(), ann);
            EXPECT_NE(carol.user->ObjectId(), bob);
        }
    }
}

// Every account change leaves a verified backup, and nothing else: checking the copy must
// not leave journal files of its own behind in the data folder, change after change.
TEST_F(StoreClientTest, BackupsLeaveNoStrayFilesInTheDataFolder) {
    // Each run uses a new name, Ann 0 to Ann 2, so each one changes the accounts and renews the
    // backup.
    for (int run = 0; run < 3; ++run) {
        Sdk sdk(dir.Path());
        ASSERT_TRUE(sdk.LoginAs("Ann " + std::to_string(run)).user);
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find(".tmp-"), std::string::npos);
        // Catches companions that SQLite would name after the copy, such as store.db.bak-wal or
        // store.db.bak-journal, while allowing the backup itself.
        EXPECT_FALSE(name.rfind("store.db.bak", 0) == 0 && name != "store.db.bak");
    }
    // Without this, the loop above would also pass if no backup had ever been made.
    EXPECT_NE(std::find(names.begin(), names.end(), "store.db.bak"), names.end());
}
