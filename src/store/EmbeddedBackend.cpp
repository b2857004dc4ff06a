#include "store/EmbeddedBackend.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/Log.h"
#include "store/StoreCrypto.h"

namespace store {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;
constexpr int kObjectIdBytes = 12;  // 24 hex characters
constexpr int kTokenBytes = 32;

// One prepared statement; values are only ever bound, never spliced into the text.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { _rc = sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    [[nodiscard]] bool Ok() const { return _stmt != nullptr && _rc == SQLITE_OK; }
    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, int value) {
        sqlite3_bind_int(_stmt, index, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return _stmt ? sqlite3_step(_stmt) : _rc; }
    [[nodiscard]] std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(_stmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(_stmt, column)) : "";
    }
    [[nodiscard]] int Int(int column) const { return sqlite3_column_int(_stmt, column); }

private:
    sqlite3_stmt* _stmt = nullptr;
    int _rc = SQLITE_OK;
};

// Runs a statement without results; true on success.
bool Exec(sqlite3* db, const char* sql) {
    Statement statement(db, sql);
    return statement.Ok() && statement.Step() == SQLITE_DONE;
}

// Rolls back unless committed, so every early return leaves the database as it was.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : _db(db) { _open = Exec(db, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (_open) Exec(_db, "ROLLBACK");
    }
    [[nodiscard]] bool Began() const { return _open; }
    [[nodiscard]] bool Commit() {
        if (!_open || !Exec(_db, "COMMIT")) return false;
        _open = false;
        return true;
    }

private:
    sqlite3* _db;
    bool _open = false;
};

bool IsCorruption(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

template <class T>
void Fail(const BackendDone<T>& done, int code, const std::string& message) {
    done(BackendResult<T>{std::nullopt, StoreError{code, message}});
}

template <class T>
void FailStorage(sqlite3* db, const BackendDone<T>& done, const char* what) {
    // A database that never opened was reported once when opening.
    if (db) engine::Log::Warning(std::string("store.db: ") + what + " failed: " + sqlite3_errmsg(db));
    Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
}

BackendAccount MakeAccount(std::string objectId, std::string token, const std::string& name, int realName) {
    BackendAccount account;
    account.user = StoreUser(std::move(objectId), std::move(token));
    account.user.Set("nickname", name);
    account.user.Set("avatar", std::string());
    account.realName = realName == 1 ? RealNameState::Adult : realName == 2 ? RealNameState::Minor : RealNameState::Unverified;
    return account;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// A new session for `objectId` replaces the device's current one. Inside a transaction.
bool StartSession(sqlite3* db, const std::string& objectId, const std::string& tokenHash) {
    Statement retire(db, "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM current_session)");
    Statement insert(db, "INSERT INTO sessions(token_hash, object_id) VALUES(?1, ?2)");
    Statement current(db, "INSERT OR REPLACE INTO current_session(slot, token_hash) VALUES(0, ?1)");
    return retire.Ok() && retire.Step() == SQLITE_DONE && insert.Ok() &&
           insert.Bind(1, tokenHash).Bind(2, objectId).Step() == SQLITE_DONE && current.Ok() &&
           current.Bind(1, tokenHash).Step() == SQLITE_DONE;
}

}  // namespace

EmbeddedBackend::EmbeddedBackend(std::string dataFolder) {
    std::error_code ec;
    fs::create_directories(dataFolder, ec);
    _path = (fs::path(dataFolder) / "store.db").string();
    if (!OpenDatabase()) Close();
}

EmbeddedBackend::~EmbeddedBackend() { Close(); }

void EmbeddedBackend::Close() {
    // close_v2 frees the handle even if a statement were still open.
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

bool EmbeddedBackend::OpenDatabase() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            engine::Log::Warning("store.db: cannot open " + _path + ": " + sqlite3_errstr(rc) +
                                 "; nobody can sign in this run");
            return false;
        }
        sqlite3_busy_timeout(_db, 2000);

        bool corrupt = false;
        {
            Statement check(_db, "PRAGMA quick_check");
            rc = check.Ok() ? check.Step() : sqlite3_errcode(_db);
            corrupt = IsCorruption(rc) || (rc == SQLITE_ROW && check.Text(0) != "ok");
        }
        if (!corrupt && rc != SQLITE_ROW) {
            engine::Log::Warning("store.db: cannot read " + _path + ": " + sqlite3_errmsg(_db) +
                                 "; nobody can sign in this run");
            return false;
        }
        if (!corrupt) {
            if (CreateSchema()) return true;
            if (!IsCorruption(sqlite3_errcode(_db))) return false;
        }
        if (attempt > 0) break;
        Close();
        MoveCorruptAside();
        if (fs::exists(_path)) return false;  // could not move it: keep it, run signed out
    }
    engine::Log::Warning("store.db: a fresh database is still unusable: " + _path);
    return false;
}

bool EmbeddedBackend::CreateSchema() {
    Statement version(_db, "PRAGMA user_version");
    if (!version.Ok() || version.Step() != SQLITE_ROW) return false;
    int current = version.Int(0);
    if (current > kSchemaVersion) {
        engine::Log::Warning("store.db: " + _path + " has format " + std::to_string(current) +
                             ", newer than this game knows (" + std::to_string(kSchemaVersion) +
                             "); it is left untouched and nobody can sign in this run");
        return false;
    }
    static const char* const kSchema[] = {
        "CREATE TABLE IF NOT EXISTS accounts(object_id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
        " real_name INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY, object_id TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS current_session(slot INTEGER PRIMARY KEY CHECK(slot = 0),"
        " token_hash TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS play_time(object_id TEXT NOT NULL, day TEXT NOT NULL,"
        " seconds INTEGER NOT NULL, PRIMARY KEY(object_id, day))",
        "PRAGMA user_version = 1",
    };
    for (const char* sql : kSchema) {
        if (!Exec(_db, sql)) {
            engine::Log::Warning("store.db: cannot prepare " + _path + ": " + sqlite3_errmsg(_db));
            return false;
        }
    }
    return true;
}

void EmbeddedBackend::MoveCorruptAside() {
    std::string target = _path + ".corrupt-" + TimeStamp();
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n) target = _path + ".corrupt-" + TimeStamp() + "-" + std::to_string(n);
    fs::rename(_path, target, ec);
    if (ec) {
        engine::Log::Warning("store.db: " + _path + " is damaged and could not be moved aside: " + ec.message());
        return;
    }
    // A leftover journal belongs to the damaged file; it must not be replayed into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(_path + suffix, ignored)) fs::rename(_path + suffix, target + suffix, ignored);
    }
    engine::Log::Warning("store.db: " + _path + " was damaged; moved to " + target +
                         " and started a new one (signed out)");
}

void EmbeddedBackend::SignIn(const std::string& name, BackendDone<BackendAccount> done) {
    if (!_db) return FailStorage(_db, done, "sign-in");
    auto token = RandomHex(kTokenBytes);
    if (!token) return Fail(done, StoreErrorCode::RandomUnavailable, StoreMessage::RandomUnavailable);
    const std::string tokenHash = Sha256Hex(*token);

    Transaction transaction(_db);
    if (!transaction.Began()) return FailStorage(_db, done, "sign-in");
    Statement find(_db, "SELECT object_id, real_name FROM accounts WHERE name = ?1");
    if (!find.Ok()) return FailStorage(_db, done, "sign-in");
    int rc = find.Bind(1, name).Step();
    std::string objectId;
    int realName = 0;
    if (rc == SQLITE_ROW) {
        objectId = find.Text(0);
        realName = find.Int(1);
    } else if (rc == SQLITE_DONE) {
        auto id = RandomHex(kObjectIdBytes);
        if (!id) return Fail(done, StoreErrorCode::RandomUnavailable, StoreMessage::RandomUnavailable);
        objectId = *id;
        Statement insert(_db, "INSERT INTO accounts(object_id, name, real_name) VALUES(?1, ?2, 0)");
        if (!insert.Ok() || insert.Bind(1, objectId).Bind(2, name).Step() != SQLITE_DONE) {
            return FailStorage(_db, done, "account creation");
        }
    } else {
        return FailStorage(_db, done, "sign-in");
    }
    if (tokenHash.empty() || !StartSession(_db, objectId, tokenHash) || !transaction.Commit()) {
        return FailStorage(_db, done, "sign-in");
    }
    done({MakeAccount(objectId, *token, name, realName), std::nullopt});
}

void EmbeddedBackend::ResumeSession(BackendDone<BackendAccount> done) {
    if (!_db) return FailStorage(_db, done, "session lookup");
    Transaction transaction(_db);
    if (!transaction.Began()) return FailStorage(_db, done, "session lookup");
    Statement find(_db,
                   "SELECT a.object_id, a.name, a.real_name FROM current_session c"
                   " JOIN sessions s ON s.token_hash = c.token_hash"
                   " JOIN accounts a ON a.object_id = s.object_id WHERE c.slot = 0");
    if (!find.Ok()) return FailStorage(_db, done, "session lookup");
    int rc = find.Step();
    if (rc == SQLITE_DONE) return done({});
    if (rc != SQLITE_ROW) return FailStorage(_db, done, "session lookup");
    const std::string objectId = find.Text(0), name = find.Text(1);
    const int realName = find.Int(2);

    // Only the hash of the old token is kept, so this run gets a new one.
    auto token = RandomHex(kTokenBytes);
    if (!token) return Fail(done, StoreErrorCode::RandomUnavailable, StoreMessage::RandomUnavailable);
    const std::string tokenHash = Sha256Hex(*token);
    if (tokenHash.empty() || !StartSession(_db, objectId, tokenHash) || !transaction.Commit()) {
        return FailStorage(_db, done, "session renewal");
    }
    done({MakeAccount(objectId, *token, name, realName), std::nullopt});
}

void EmbeddedBackend::SignOut(BackendDone<bool> done) {
    if (!_db) return FailStorage(_db, done, "sign-out");
    Transaction transaction(_db);
    if (!transaction.Began() ||
        !Exec(_db, "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM current_session)") ||
        !Exec(_db, "DELETE FROM current_session") || !transaction.Commit()) {
        return FailStorage(_db, done, "sign-out");
    }
    done({true, std::nullopt});
}

void EmbeddedBackend::SetRealName(const std::string& objectId, RealNameState state, BackendDone<bool> done) {
    if (!_db) return FailStorage(_db, done, "real-name update");
    Statement update(_db, "UPDATE accounts SET real_name = ?1 WHERE object_id = ?2");
    if (!update.Ok() || update.Bind(1, static_cast<int>(state)).Bind(2, objectId).Step() != SQLITE_DONE) {
        return FailStorage(_db, done, "real-name update");
    }
    if (sqlite3_changes(_db) == 0) return Fail(done, StoreErrorCode::StorageUnavailable, "没有这个账号");
    done({true, std::nullopt});
}

void EmbeddedBackend::AddPlaySeconds(const std::string& objectId, const std::string& day, int seconds,
                                     BackendDone<int> done) {
    if (!_db) return FailStorage(_db, done, "play-time update");
    if (seconds < 0) seconds = 0;  // play time never runs backwards
    Statement add(_db,
                  "INSERT INTO play_time(object_id, day, seconds) VALUES(?1, ?2, ?3)"
                  " ON CONFLICT(object_id, day) DO UPDATE SET seconds = seconds + excluded.seconds");
    Statement read(_db, "SELECT seconds FROM play_time WHERE object_id = ?1 AND day = ?2");
    if (!add.Ok() || add.Bind(1, objectId).Bind(2, day).Bind(3, seconds).Step() != SQLITE_DONE || !read.Ok() ||
        read.Bind(1, objectId).Bind(2, day).Step() != SQLITE_ROW) {
        return FailStorage(_db, done, "play-time update");
    }
    done({read.Int(0), std::nullopt});
}

}  // namespace store
