/*
 * Checks StoreService, whose calls return either a value or an error with a status and, for
 * refused input, a field name. A test opens it on a database in its own folder, signs in for a
 * token and hands that token to the archive and statistics calls. Time comes from a number in the
 * fixture, so a test decides what the service takes as now. The remaining tests prepare or inspect
 * the file with plain SQLite, go through EmbeddedBackend for file URLs, try Base64, or take
 * libcrypto away.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <filesystem>

#include "engine/Crypto.h"
#include "engine/Log.h"
#include "store/EmbeddedBackend.h"
#include "store/StoreCrypto.h"
#include "store/StoreService.h"
#include "support/TestSupport.h"

using namespace store;

namespace {

class StoreServiceTest : public ::testing::Test {
protected:
    // Opens store.db in the test's folder with a cap of 64 bytes on archive files, low enough for
    // short strings to reach it. Statistics missing from rules fall under the default rule.
    std::unique_ptr<StoreService> Open(std::map<std::string, StatisticRule> rules = {}) {
        StoreService::Options options;
        options.path = dir.File("store.db");
        options.rules = std::move(rules);
        options.maxArchiveBytes = 64;
        // Captures the fixture rather than the current number, so a later change to clock reaches
        // a service that is already open. The service must not outlive the fixture; the tests hold
        // it in a local variable.
        options.now = [this] { return clock; };
        return StoreService::Open(std::move(options));
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // sign-in the empty token is refused by later calls with 401.
    std::string Token(StoreService& service, const std::string& name) {
        auto grant = service.SignIn(name);
        EXPECT_TRUE(grant.Ok());
        return grant.Ok() ? grant.value->token : "";
    }
    ArchiveUpload Upload(std::string file = "{\"a\":1}") {
        return {"Ann", "uid-1", "2026-01-01 10:00:00", std::move(file)};
    }

    pbtest::TempDir dir;
    // Stands still unless a test sets it, so records made in a row share the same time.
    int64_t clock = 1000;
};

}  // namespace

TEST_F(StoreServiceTest, ArchiveRecordsAreCheckedFieldByField) {
    auto service = Open();
    ASSERT_TRUE(service);
    const std::string token = Token(*service, "Ann");
    struct Case {
        const char* what;
        ArchiveUpload upload;
        // 0 marks a record that must be accepted; the field is then not looked at.
        int status;
        const char* field;
    };
    const Case cases[] = {
        {"empty name", {"", "s", "t", "x"}, 400, "name"},
        {"empty summary", {"n", "", "t", "x"}, 400, "summary"},
        {"summary of 1001 characters", {"n", std::string(1001, 's'), "t", "x"}, 400, "summary"},
        {"no game file", {"n", "s", "t", ""}, 400, "file"},
        {"file over the cap", {"n", "s", "t", std::string(65, 'x')}, 413, "file"},
        {"summary of 1000 characters of three bytes each",
         {"n",
          [] {
              // Limits count characters, not bytes: these 1000 characters take 3000 bytes and
              // pass, while 1001 one-byte characters are refused.
              std::string s;
              for (int i = 0; i < 1000; ++i) s += "功";
              return s;
          }(),
          "t", "x"},
         0,
         ""},
        {"file at the cap", {"n", "s", "t", std::string(64, 'x')}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = service->CreateArchive(token, c.upload);
        if (c.status == 0) {
            ASSERT_TRUE(result.Ok()) << result.error->message;
            // Reads the file back by its key alone, to show that the accepted bytes were stored
            // unchanged.
            EXPECT_EQ(service->ArchiveFile(result.value->fileKey).value, c.upload.file);
            continue;
        }
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->status, c.status);
        EXPECT_EQ(result.error->field, c.field);
    }
    // Two cases carry status 0, so exactly two archives may be listed.
    EXPECT_EQ(service->ListArchives(token).value->size(), 2u) << "refused records are not stored";
}

TEST_F(StoreServiceTest, ArchivesListOldestFirstByServiceTimeThenInsertion) {
    auto service = Open();
    const std::string ann = Token(*service, "Ann"), bob = Token(*service, "Bob");
    // The archives are inserted as late at 5000, then early and same at 2000. Sorted by time, the
    // two at 2000 come first, in the order they were inserted, and late ends up last.
    clock = 5000;
    auto late = service->CreateArchive(ann, Upload("late"));
    clock = 2000;  // the service's clock went back: creation time decides, not insertion
    auto early = service->CreateArchive(ann, Upload("early"));
    auto sameTime = service->CreateArchive(ann, Upload("same"));
    ASSERT_TRUE(service->CreateArchive(bob, Upload("bob")).Ok());
    auto list = service->ListArchives(ann);
    ASSERT_TRUE(list.Ok());
    ASSERT_EQ(list.value->size(), 3u) << "only the account's own archives";
    EXPECT_EQ((*list.value)[0].id, early.value->id);
    EXPECT_EQ((*list.value)[1].id, sameTime.value->id);
    EXPECT_EQ((*list.value)[2].id, late.value->id);

    // Another account can neither delete it nor see it; the file key alone fetches it.
    auto refused = service->DeleteArchive(bob, late.value->id);
    ASSERT_TRUE(refused.error);
    // Bob gets the status of something that does not exist, so the answer does not tell him that
    // the id belongs to someone else.
    EXPECT_EQ(refused.error->status, 404);
    EXPECT_EQ(service->ArchiveFile(late.value->fileKey).value, "late");
    ASSERT_TRUE(service->DeleteArchive(ann, late.value->id).Ok());
    // Deleting the record takes its file along; the key that worked a moment ago now finds
    // nothing.
    EXPECT_EQ(service->ArchiveFile(late.value->fileKey).error->status, 404);
    EXPECT_EQ(service->ListArchives(ann).value->size(), 2u);
}

TEST_F(StoreServiceTest, CallsForAnAccountNeedALiveToken) {
    auto service = Open();
    const std::string token = Token(*service, "Ann");
    // Renewing hands out a new token and retires the old one, which then serves as one of the bad
    // tokens below.
    auto renewed = service->Renew(token);
    ASSERT_TRUE(renewed.Ok());
    for (const std::string& bad : {std::string(), token, std::string("forged")}) {
        EXPECT_EQ(service->ListArchives(bad).error->status, 401);
        EXPECT_EQ(service->CreateArchive(bad, Upload()).error->status, 401);
        EXPECT_EQ(service->UpdateStatistics(bad, {{"s", 1}}, false).error->status, 401);
        EXPECT_EQ(service->Leaderboard(bad, "s", 0, 10).error->status, 401);
        // A retired token cannot be renewed either, or an old copy could bring a session back to
        // life.
        EXPECT_EQ(service->Renew(bad).error->status, 401);
    }
    EXPECT_TRUE(service->ListArchives(renewed.value->token).Ok());
    ASSERT_TRUE(service->SignOut(renewed.value->token).Ok());
    EXPECT_EQ(service->ListArchives(renewed.value->token).error->status, 401);
}

TEST_F(StoreServiceTest, EachStatisticKeepsItsOwnUpdateRule) {
    auto service =
        Open({{"best", StatisticRule::Better}, {"last", StatisticRule::Latest}, {"total", StatisticRule::Sum}});
    const std::string token = Token(*service, "Ann");
    struct Case {
        const char* statistic;
        std::vector<double> sent;
        double stored;
    };
    // The sequence 5, 9, 3 gives a different result for each rule: the highest is 9, the last is 3
    // and the sum is 17.
    const Case cases[] = {
        {"best", {5, 9, 3}, 9},
        {"last", {5, 9, 3}, 3},
        {"total", {5, 9, 3}, 17},
        {"undeclared", {5, 9, 3}, 9},  // the default rule: better
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statistic);
        // Each value goes in a call of its own, so the rule has to combine it with what is already
        // stored.
        for (double value : c.sent) ASSERT_TRUE(service->UpdateStatistics(token, {{c.statistic, value}}, false).Ok());
        auto board = service->Leaderboard(token, c.statistic, 0, 10);
        ASSERT_TRUE(board.Ok());
        // Three updates still make one entry: an account has a single place on a board.
        ASSERT_EQ(board.value->size(), 1u);
        EXPECT_EQ((*board.value)[0].value, c.stored);
    }
    // Overwrite stores as sent, whatever the rule.
    ASSERT_TRUE(service->UpdateStatistics(token, {{"best", 1}}, true).Ok());
    // The board held 9, and the rule for best would have kept it over 1; the overwrite flag sets
    // the rule aside.
    EXPECT_EQ((*service->Leaderboard(token, "best", 0, 10).value)[0].value, 1);
    // NaN compares false with every number, so it could be neither ranked nor judged better. The
    // error names the statistic as well as the field.
    EXPECT_EQ(service->UpdateStatistics(token, {{"best", NAN}}, false).error->field, "statistics.best");
}

TEST_F(StoreServiceTest, BoardsRankHighestFirstThenWhoReachedTheValueFirst) {
    auto service = Open();
    std::vector<std::string> tokens;
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) {
        auto grant = service->SignIn("p" + std::to_string(i));
        tokens.push_back(grant.value->token);
        ids.push_back(grant.value->objectId);
    }
    // p1 and p3 tie at 30. The clock stands still throughout, so time cannot separate them; p1
    // leads because its update came first.
    const double scores[] = {10, 30, 20, 30, 5};
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(service->UpdateStatistics(tokens[i], {{"s", scores[i]}}, false).Ok());
    auto board = service->Leaderboard(tokens[0], "s", 0, 1000);
    ASSERT_TRUE(board.Ok());
    std::vector<std::string> order;
    for (const auto& entry : *board.value) order.push_back(entry.user);
    EXPECT_EQ(order, (std::vector<std::string>{ids[1], ids[3], ids[2], ids[0], ids[4]}));
    // Skips two entries and takes two, here the scores 20 and 10. Positions count from 0 over the
    // whole board, so this page starts at 2, not at 0.
    auto page = service->Leaderboard(tokens[0], "s", 2, 2);
    ASSERT_EQ(page.value->size(), 2u);
    EXPECT_EQ((*page.value)[0].position, 2);
    EXPECT_EQ((*page.value)[0].user, ids[2]);
    // 1000 was accepted above, so 1001 is the first limit refused.
    EXPECT_EQ(service->Leaderboard(tokens[0], "s", 0, 1001).error->field, "limit");
    EXPECT_EQ(service->User(tokens[0], ids[3]).value->username, "p3");
}

TEST_F(StoreServiceTest, FormerFormatIsUpgradedKeepingItsAccounts) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.File("store.db").c_str(), &db), SQLITE_OK);
        // Builds a version 1 file by hand, with one account and no table for archives or
        // statistics. The version number is what tells the service which format it has opened.
        const char* v1 =
            "CREATE TABLE accounts(object_id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE, real_name INTEGER NOT NULL "
            "DEFAULT 0);"
            "CREATE TABLE sessions(token_hash TEXT PRIMARY KEY, object_id TEXT NOT NULL);"
            "CREATE TABLE current_session(slot INTEGER PRIMARY KEY CHECK(slot = 0), token_hash TEXT NOT NULL);"
            "CREATE TABLE play_time(object_id TEXT NOT NULL, day TEXT NOT NULL, seconds INTEGER NOT NULL, PRIMARY "
            "KEY(object_id, day));"
            "INSERT INTO accounts VALUES('0123456789abcdef01234567', 'Old', 1);"
            "PRAGMA user_version = 1;";
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
        // The handle is closed before the service opens the file, so the upgrade does not meet a
        // second connection.
        sqlite3_close(db);
    }
    auto service = Open();
    ASSERT_TRUE(service);
    auto grant = service->SignIn("Old");
    ASSERT_TRUE(grant.Ok());
    EXPECT_EQ(grant.value->objectId, "0123456789abcdef01234567");
    // The stored real_name of 1 must still be read as Adult after the upgrade.
    EXPECT_EQ(grant.value->realName, RealNameState::Adult);
    // The old file had nowhere to put an archive, so this succeeds only if the upgrade added the
    // place for it.
    EXPECT_TRUE(service->CreateArchive(grant.value->token, Upload()).Ok());
}

TEST_F(StoreServiceTest, EmbeddedBackendHandsOutFileUrlsOfItsOwnFolder) {
    EmbeddedBackend backend(dir.Path());
    std::optional<BackendAccount> account;
    backend.SignIn("Ann", [&](BackendResult<BackendAccount> r) { account = r.value; });
    ASSERT_TRUE(account);
    std::optional<ArchiveRecord> created;
    backend.CreateArchive(Upload("{\"doc\":true}"), [&](BackendResult<ArchiveRecord> r) { created = r.value; });
    ASSERT_TRUE(created);
    const std::string prefix = "file://" + backend.LocalFileRoot() + "/";
    ASSERT_EQ(created->fileUrl.rfind(prefix, 0), 0u) << created->fileUrl;
    const std::string path = created->fileUrl.substr(7);
    EXPECT_EQ(pbtest::ReadFile(path), "{\"doc\":true}");

    // A lost copy is written again from the database when the archives are listed.
    std::filesystem::remove(path);
    std::optional<std::vector<ArchiveRecord>> listed;
    // The callback has run when the call returns, and by then the lost copy must be back on disk,
    // not only listed.
    backend.ListArchives([&](BackendResult<std::vector<ArchiveRecord>> r) { listed = r.value; });
    ASSERT_TRUE(listed && listed->size() == 1u);
    EXPECT_EQ(pbtest::ReadFile(path), "{\"doc\":true}");

    std::optional<bool> deleted;
    backend.DeleteArchive(created->id, [&](BackendResult<bool> r) { deleted = r.value; });
    EXPECT_TRUE(deleted);
    // Deleting the archive must also remove the copy in the local folder.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(StoreServiceTest, Base64RoundTripsAndRefusesMalformedText) {
    // Lengths 0 to 3 cover every padding: one byte ends in two equals signs, two bytes in one,
    // three in none. The last string holds a zero byte, so its length of 5 is given; otherwise it
    // would end at once.
    for (const std::string& bytes :
         {std::string(), std::string("a"), std::string("ab"), std::string("abc"), std::string("\0\xff\x10 x", 5)}) {
        EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
    }
    // In turn: a length that is no multiple of four, padding before data, too much padding, a
    // trailing line break and a character outside the alphabet.
    for (const char* bad : {"abc", "ab=c", "a===", "YWJj\n", "YW*j"}) EXPECT_FALSE(Base64Decode(bad)) << bad;
}

// A first start makes the database without waiting for the disk; the connection then
// keeps the durability its options ask for, on a new file and on one opened again, and
// what the new file holds is all there the next time.
TEST_F(StoreServiceTest, ANewDatabaseIsMadeWholeAndThenKeepsItsDurability) {
    for (bool everyCommit : {true, false}) {
        SCOPED_TRACE(everyCommit ? "synchronous FULL" : "synchronous NORMAL");
        // Each mode gets its own file, so both rounds really start with a new database.
        const std::string path = dir.File(everyCommit ? "full.db" : "normal.db");
        StoreService::Options options;
        options.path = path;
        options.syncEveryCommit = everyCommit;
        options.now = [this] { return clock; };
        std::string token;
        {
            auto fresh = StoreService::Open(options);
            ASSERT_NE(fresh, nullptr);
            // SQLite reports synchronous FULL as 2 and NORMAL as 1.
            EXPECT_EQ(fresh->SynchronousMode(), everyCommit ? 2 : 1);
            token = Token(*fresh, "Ann");
        }
        {
            auto again = StoreService::Open(options);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->SynchronousMode(), everyCommit ? 2 : 1);
            EXPECT_TRUE(again->ListArchives(token).Ok()) << "the session made on the new file is there";
        }
        sqlite3* db = nullptr;
        // Opened read-only after both services have closed, so what is seen is what they left in
        // the file.
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // Returns the first column of the first row, or an empty string if the statement fails or
        // gives no row, which matches none of the expected values. Finalizing a null statement
        // does nothing, so the failing path needs no branch.
        auto single = [db](const char* sql) {
            sqlite3_stmt* stmt = nullptr;
            std::string value;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
            return value;
        };
        // WAL mode is recorded in the file itself, so a new connection sees it. The synchronous
        // setting belongs to a connection, which is why it was asked of the service instead.
        EXPECT_EQ(single("PRAGMA journal_mode"), "wal");
        EXPECT_EQ(single("PRAGMA user_version"), "2");
        // SQLite answers with the single row ok when it finds nothing wrong, and with descriptions
        // of the problems otherwise.
        EXPECT_EQ(single("PRAGMA integrity_check"), "ok");
        sqlite3_close(db);
    }
}

// Without libcrypto no session can be made: signing in fails as with no randomness, and
// works again once the library can be loaded.
TEST_F(StoreServiceTest, WithoutLibcryptoSigningInFailsAsWithoutRandomness) {
    // Opened while libcrypto can still be loaded, so only the sign-in meets the missing library.
    auto service = Open();
    ASSERT_NE(service, nullptr);
    {
        // Its destructor puts the library name back at the end of this block, before the last
        // sign-in, and also when an ASSERT leaves early.
        struct Restore {
            ~Restore() { engine::SetCryptoLibraryForTesting(engine::kCryptoLibrary); }
        } restore;
        engine::SetCryptoLibraryForTesting("libcrypto-missing.so.3");
        engine::LogCapture log;
        auto grant = service->SignIn("Ann");
        ASSERT_FALSE(grant.Ok());
        ASSERT_TRUE(grant.error);
        EXPECT_EQ(grant.error->status, 503);
        EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "libcrypto cannot be loaded (libcrypto-missing.so.3"),
                  1);
    }
    // The same service object signs in without being reopened, so the earlier failure must not be
    // remembered.
    EXPECT_TRUE(service->SignIn("Ann").Ok());
}
