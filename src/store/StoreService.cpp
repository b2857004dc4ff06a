// [SECTION] index: statements and transactions · opening and schema · sessions ·
// real name and play time · archives · statistics and boards
#include "store/StoreService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/Log.h"
#include "store/Sqlite.h"
#include "store/StoreCrypto.h"
#include "store/StoreRecovery.h"

namespace store {
namespace {

namespace fs = std::filesystem;

// Must match the number in the last statement of kSchema; a file with a lower number runs through
// that list, a file with a higher one is refused.
constexpr int kSchemaVersion = 2;
// KnownUid demands this exact length of an index entry, so a change here makes it pass over uids
// recorded with the old length.
constexpr int kObjectIdBytes = 12;  // 24 hex characters
// 64 hex characters; the database holds only the hash of the token.
constexpr int kTokenBytes = 32;
// 32 hex characters, the only thing ArchiveFile asks for to find a file.
constexpr int kFileKeyBytes = 16;

// The low eight bits of an SQLite result are its primary code: the extended code 779 & 0xFF is 11,
// SQLITE_CORRUPT, so the detailed variants count as damage too. Busy, permission and I/O errors do
// not, and thus never cause the file to be set aside.
bool IsCorruption(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. The fixed widths make
    // the names of set-aside files sort by time.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Counts UTF-8 characters by skipping continuation bytes, which have the bit form 10xxxxxx: "登录"
// has six bytes, four of them continuations, and counts as 2.
int CodePoints(const std::string& text) {
    int count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// Reads the number SetRealName stored, which is the enum's own value, so the enum must keep Adult
// at 1 and Minor at 2. Anything else, such as the 0 of a new account, is Unverified.
RealNameState ToRealName(int value) {
    return value == 1 ? RealNameState::Adult : value == 2 ? RealNameState::Minor : RealNameState::Unverified;
}

// The same answer serves an empty and an unknown token, so the caller cannot tell the two apart.
ServiceError Unauthorized() { return {401, "", "会话无效或已过期"}; }

}  // namespace

const char* StatisticRuleName(StatisticRule rule) {
    switch (rule) {
        case StatisticRule::Better: return "better";
        case StatisticRule::Latest: return "latest";
        case StatisticRule::Sum: return "sum";
    }
    return "better";
}

// Accepts exactly the names StatisticRuleName gives; a new rule needs its line in both functions
// and in the switch of UpdateStatistics.
std::optional<StatisticRule> ParseStatisticRule(const std::string& name) {
    if (name == "better") return StatisticRule::Better;
    if (name == "latest") return StatisticRule::Latest;
    if (name == "sum") return StatisticRule::Sum;
    return std::nullopt;
}

// ---- [SECTION] statements and transactions -------------------------------------------

// A cached prepared statement in use: values are only ever bound, never spliced into the
// text; the statement is reset for its next use when this goes.
class StoreService::Stmt {
public:
    // Takes the cached statement for `sql`, or null when it could not be prepared, which Ok
    // reports. As the cache hands out the same statement again for the same SQL, two Stmt objects
    // for one text must not be in use at once.
    Stmt(StoreService& service, const char* sql) : _stmt(service.Prepare(sql)) {}
    ~Stmt() {
        if (_stmt) {
            // Reset ends the statement's hold on the database; a write left half stepped would
            // make a later COMMIT fail.
            sqlite3_reset(_stmt);
            sqlite3_clear_bindings(_stmt);
        }
    }
    // A copy would reset the shared statement while the other object still reads from it.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    [[nodiscard]] bool Ok() const { return _stmt != nullptr; }
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such
    // as the result of Sha256Hex may be bound. With no statement nothing happens, and the error
    // shows at Step.
    Stmt& Bind(int index, const std::string& text) {
        if (_stmt) sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindBlob(int index, const std::string& bytes) {
        // A zero-length blob must still be a blob, not NULL.
        if (_stmt) sqlite3_bind_blob64(_stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Bind(int index, int64_t value) {
        if (_stmt) sqlite3_bind_int64(_stmt, index, value);
        return *this;
    }
    // Without this overload an int argument would be ambiguous between int64_t and double.
    Stmt& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
    Stmt& Bind(int index, double value) {
        if (_stmt) sqlite3_bind_double(_stmt, index, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return _stmt ? sqlite3_step(_stmt) : SQLITE_ERROR; }
    // For statements that return no rows; a row counts as not done, so queries and RETURNING
    // statements use Step.
    [[nodiscard]] bool Run() { return Step() == SQLITE_DONE; }
    // Valid only while the last Step gave SQLITE_ROW; columns count from 0. The length comes from
    // SQLite, so text with an embedded NUL stays whole, and NULL reads as empty.
    [[nodiscard]] std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(_stmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(_stmt, column)) : "";
    }
    [[nodiscard]] std::string Blob(int column) const {
        const void* data = sqlite3_column_blob(_stmt, column);
        // SQLite gives a null pointer for a zero-length blob as well as for NULL; both read as an
        // empty string.
        return data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(_stmt, column)) : "";
    }
    [[nodiscard]] int64_t Int(int column) const { return sqlite3_column_int64(_stmt, column); }
    [[nodiscard]] double Real(int column) const { return sqlite3_column_double(_stmt, column); }

private:
    // Borrowed from the service's cache, which finalizes it; the destructor here only resets it.
    sqlite3_stmt* _stmt;
};

// Returns the statement cached for `sql`, preparing it on first use. A failed prepare is not
// cached, so the next call tries again. Callers hold the lock, except while the database is being
// opened.
sqlite3_stmt* StoreService::Prepare(const char* sql) {
    if (!_db) return nullptr;
    auto it = _statements.find(sql);
    if (it != _statements.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and reused for a long time.
    if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    _statements.emplace(sql, stmt);
    return stmt;
}

namespace {

// Rolls back unless committed, so every early return leaves the database as it was.
template <class Service>
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start, so a method that reads first and writes later
    // cannot lose the database to another writer in between.
    explicit Transaction(Service& service) : _service(service) { _open = service.Exec("BEGIN IMMEDIATE"); }
    // Statements declared after the transaction are destroyed before it, so they are already reset
    // when the ROLLBACK runs.
    ~Transaction() {
        if (_open) (void)_service.Exec("ROLLBACK");
    }
    [[nodiscard]] bool Began() const { return _open; }
    [[nodiscard]] bool Commit() {
        // After a failed COMMIT `_open` stays true, so the destructor still rolls back.
        if (!_open || !_service.Exec("COMMIT")) return false;
        _open = false;
        return true;
    }

private:
    // Held by reference, so the adaptor must be declared before the transaction and outlive it.
    Service& _service;
    bool _open = false;
};

}  // namespace

// The transaction helper reaches the connection through this small adaptor.
struct StoreServiceExec {
    // Copied from the service and not owned; the adaptor is made anew in each method and must not
    // outlast Close.
    sqlite3* db;
    bool Exec(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

// ---- [SECTION] opening and schema -------------------------------------------------------

StoreService::StoreService(Options options) : _options(std::move(options)) {}

StoreService::~StoreService() { Close(); }

// Answers null when the database cannot be used; the half-built service is destroyed on the way
// out, which closes whatever was opened.
std::unique_ptr<StoreService> StoreService::Open(Options options) {
    std::unique_ptr<StoreService> service(new StoreService(std::move(options)));
    if (!service->OpenDatabase()) return nullptr;
    return service;
}

// Statements go before the connection they belong to. The cache and handle are cleared, so calling
// this again, as OpenDatabase and the destructor may do, has no effect.
void StoreService::Close() {
    for (auto& [sql, stmt] : _statements) sqlite3_finalize(stmt);
    _statements.clear();
    // close_v2 frees the handle even if a statement were still open.
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

int64_t StoreService::Now() const {
    if (_options.now) return _options.now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The rule set for this statistic, or the default when `rules` does not name it.
StatisticRule StoreService::RuleOf(const std::string& statistic) const {
    auto it = _options.rules.find(statistic);
    return it == _options.rules.end() ? _options.defaultRule : it->second;
}

// Makes at most two attempts. If the first finds damage, or the path is a link or an empty file,
// the file is moved aside and the second attempt opens the restored backup or creates a new
// database. Other failures, such as a newer format, end after the first attempt with the file
// still in its place.
bool StoreService::OpenDatabase() {
    bool damaged = false;
    // A link is never followed and an empty file is a cut one: both go aside like damage,
    // and the backup serves.
    const bool link = recovery::IsLostFile(_options.path);
    if (!link && TryOpen(&damaged)) return true;
    // TryOpen leaves its handle behind when it fails; it has to be closed before the file is
    // moved.
    Close();
    if (!(damaged || link) || !RecoverDamaged()) return false;
    if (TryOpen(&damaged)) return true;
    Close();
    engine::Log::Warning("store.db: a fresh database is still unusable: " + _options.path);
    return false;
}

// Opens the file, checks it and prepares the schema. `damaged` is set only for corruption, because
// the caller moves the file away on that answer. On failure `_db` may still be set, and the caller
// must call Close.
bool StoreService::TryOpen(bool* damaged) {
    const std::string& path = _options.path;
    *damaged = false;
    std::error_code ec;
    // Looked at before opening, since the open call may create the file; CreateSchema uses it to
    // choose the faster first set-up.
    const bool fresh = !fs::exists(path, ec) || fs::file_size(path, ec) == 0;
    // NOMUTEX turns off SQLite's own locking of the connection, so after opening each use of `_db`
    // must be under `_mutex`.
    int rc =
        sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        engine::Log::Warning("store.db: cannot open " + path + ": " + sqlite3_errstr(rc) +
                             "; nobody can sign in this run");
        return false;
    }
    // Waits up to two seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(_db, 2000);
    {
        // The inner block ends this Stmt before the cache is finalized below; otherwise its
        // destructor would reset a freed statement.
        Stmt check(*this, "PRAGMA quick_check");
        // A file that is no database can already fail at prepare, in which case the connection's
        // error code tells the reason.
        rc = check.Ok() ? check.Step() : sqlite3_errcode(_db);
        *damaged = IsCorruption(rc) || (rc == SQLITE_ROW && check.Text(0) != "ok");
    }
    // PRAGMA statements are not kept: the cache serves the queries of the service.
    for (auto& [sql, stmt] : _statements) sqlite3_finalize(stmt);
    _statements.clear();
    if (*damaged) return false;
    // Neither a row nor corruption: the file is perhaps locked or unreadable, so it is reported
    // and not treated as damaged.
    if (rc != SQLITE_ROW) {
        engine::Log::Warning("store.db: cannot read " + path + ": " + sqlite3_errmsg(_db) +
                             "; nobody can sign in this run");
        return false;
    }
    return CreateSchema(damaged, fresh);
}

// The one step that deals with a damaged database file.
bool StoreService::RecoverDamaged() {
    const std::string& path = _options.path;
    std::string target = path + ".corrupt-" + TimeStamp();
    std::error_code ec;
    // Two recoveries within one second would share a name; the later ones get "-2", "-3" and so
    // on, so no earlier set-aside file is replaced.
    for (int n = 2; fs::exists(target, ec); ++n) target = path + ".corrupt-" + TimeStamp() + "-" + std::to_string(n);
    // A rename acts on the link itself and not on what it points to, and it keeps the damaged data
    // for inspection.
    fs::rename(path, target, ec);
    if (ec) {
        engine::Log::Warning("store.db: " + path + " is damaged and could not be moved aside: " + ec.message());
        return false;
    }
    // A leftover journal belongs to the damaged file; it must not be replayed into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        // The side files get the same new base name, so the set-aside database still has its own
        // journal beside it.
        if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, target + suffix, ignored);
    }
    engine::Log::Warning("store.db: " + path + " was damaged; moved to " + target +
                         " and started a new one (signed out)");
    (void)recovery::RestoreBackup(path);
    // True even without a usable backup: `path` is then free, and the next TryOpen creates an
    // empty database there.
    return true;
}

// Brings an opened file to the current format and sets its journal and sync modes. The version is
// read before anything is written, so a file of a newer format stays as it is. `corrupt` is set
// when a later step meets corruption, which sends OpenDatabase to recovery.
bool StoreService::CreateSchema(bool* corrupt, bool fresh) {
    const std::string& path = _options.path;
    int current = 0;
    {
        sqlite3_stmt* version = nullptr;
        // Prepared directly rather than through the cache, as it runs once per open. A file that
        // never had a version set reads as 0.
        if (sqlite3_prepare_v2(_db, "PRAGMA user_version", -1, &version, nullptr) != SQLITE_OK ||
            sqlite3_step(version) != SQLITE_ROW) {
            sqlite3_finalize(version);
            return false;
        }
        current = sqlite3_column_int(version, 0);
        sqlite3_finalize(version);
    }
    if (current > kSchemaVersion) {
        engine::Log::Warning("store.db: " + path + " has format " + std::to_string(current) +
                             ", newer than this game knows (" + std::to_string(kSchemaVersion) +
                             "); it is left untouched and nobody can sign in this run");
        return false;
    }
    // The journal mode cannot change inside a transaction; it is kept by the file. A file
    // that was empty holds nothing to lose: it is made without waiting for the disk (a
    // first start's seven syncs), and a crash meanwhile leaves a damaged file that the
    // next start sets aside and makes again.
    StoreServiceExec exec{_db};
    // FULL syncs the write-ahead log at each commit. NORMAL syncs less often: a power loss may
    // undo the latest commits but does not damage the file.
    const char* const sync = _options.syncEveryCommit ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
    // Both conditions are needed, since a file with content may also carry version 0, and its data
    // must not be written without syncs.
    const bool making = fresh && current == 0;
    // The sync mode is lowered before the change to WAL, so that this change is already made
    // without waiting for the disk.
    if ((making && !exec.Exec("PRAGMA synchronous=OFF")) || !exec.Exec("PRAGMA journal_mode=WAL") ||
        (!making && !exec.Exec(sync))) {
        *corrupt = IsCorruption(sqlite3_errcode(_db));
        engine::Log::Warning("store.db: cannot prepare " + path + ": " + sqlite3_errmsg(_db));
        return false;
    }
    // The modes above are set on each open, because the sync mode belongs to the connection and is
    // not stored in the file.
    if (current == kSchemaVersion) return true;
    // IF NOT EXISTS lets the same list serve an empty file and an older one, whose existing tables
    // and rows stay; it does not alter the columns of an existing table. The slot check holds
    // current_session to a single row. `seq` gives archives created in the same millisecond a
    // fixed order, and `reached` does the same for equal statistic values. The version comes last
    // and commits with the rest, so a file marked 2 has all of the tables.
    static const char* const kSchema[] = {
        "CREATE TABLE IF NOT EXISTS accounts(object_id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
        " real_name INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY, object_id TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS current_session(slot INTEGER PRIMARY KEY CHECK(slot = 0),"
        " token_hash TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS play_time(object_id TEXT NOT NULL, day TEXT NOT NULL,"
        " seconds INTEGER NOT NULL, PRIMARY KEY(object_id, day))",
        "CREATE TABLE IF NOT EXISTS archives(seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE,"
        " object_id TEXT NOT NULL, name TEXT NOT NULL, summary TEXT NOT NULL, modified_at TEXT NOT NULL,"
        " created_at INTEGER NOT NULL, file_key TEXT NOT NULL UNIQUE, file BLOB NOT NULL)",
        "CREATE INDEX IF NOT EXISTS archives_by_owner ON archives(object_id, created_at, seq)",
        "CREATE TABLE IF NOT EXISTS statistics(name TEXT NOT NULL, object_id TEXT NOT NULL, value REAL NOT NULL,"
        " reached INTEGER NOT NULL, PRIMARY KEY(name, object_id))",
        "CREATE INDEX IF NOT EXISTS statistics_by_board ON statistics(name, value DESC, reached)",
        "CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL)",
        "INSERT OR IGNORE INTO counters(name, value) VALUES('reached', 0)",
        "PRAGMA user_version = 2",
    };
    // One transaction: one sync on a first start instead of one per statement, and never
    // half a schema.
    if (!exec.Exec("BEGIN IMMEDIATE")) {
        engine::Log::Warning("store.db: cannot prepare " + path + ": " + sqlite3_errmsg(_db));
        return false;
    }
    for (const char* sql : kSchema) {
        if (!exec.Exec(sql)) {
            *corrupt = IsCorruption(sqlite3_errcode(_db));
            // The message is taken before the ROLLBACK, which would replace it with its own
            // outcome.
            engine::Log::Warning("store.db: cannot prepare " + path + ": " + sqlite3_errmsg(_db));
            (void)exec.Exec("ROLLBACK");
            return false;
        }
    }
    // The normal sync mode returns only after COMMIT, since SQLite does not allow it to change
    // inside a transaction.
    if (!exec.Exec("COMMIT") || (making && !exec.Exec(sync))) {
        *corrupt = IsCorruption(sqlite3_errcode(_db));
        engine::Log::Warning("store.db: cannot prepare " + path + ": " + sqlite3_errmsg(_db));
        (void)exec.Exec("ROLLBACK");
        return false;
    }
    return true;
}

// Reads the mode back from the connection: 1 is NORMAL, 2 is FULL, and -1 means it could not be
// read.
int StoreService::SynchronousMode() const {
    std::lock_guard lock(_mutex);
    sqlite3_stmt* stmt = nullptr;
    int mode = -1;
    if (sqlite3_prepare_v2(_db, "PRAGMA synchronous", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        mode = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return mode;
}

// Logs SQLite's latest message and gives the caller only a general text. It must be called right
// after the failure, before another call on the connection replaces that message.
ServiceError StoreService::Storage(const char* what) {
    engine::Log::Warning(std::string("store.db: ") + what + " failed: " + (_db ? sqlite3_errmsg(_db) : "closed"));
    return {500, "", StoreMessage::StorageUnavailable};
}

// ---- [SECTION] sessions -------------------------------------------------------------------

std::optional<std::string> StoreService::AccountOf(const std::string& token, ServiceError* error) {
    // Refused without asking the database. This method takes no lock itself; the public methods
    // that call it already hold `_mutex`.
    if (token.empty()) {
        *error = Unauthorized();
        return std::nullopt;
    }
    Stmt find(*this, "SELECT object_id FROM sessions WHERE token_hash = ?1");
    if (!find.Ok()) {
        *error = Storage("session check");
        return std::nullopt;
    }
    // Sessions are looked up by hash, because the token itself is not stored.
    const int rc = find.Bind(1, Sha256Hex(token)).Step();
    if (rc == SQLITE_ROW) return find.Text(0);
    *error = rc == SQLITE_DONE ? Unauthorized() : Storage("session check");
    return std::nullopt;
}

// Inside a transaction: a new session for `objectId`.
ServiceResult<SessionGrant> StoreService::IssueSession(const std::string& objectId, bool rememberOnDevice) {
    auto token = RandomHex(kTokenBytes);
    // Without OS randomness no session is made, and the caller's transaction undoes what it had
    // written.
    if (!token) return {std::nullopt, ServiceError{503, "", StoreMessage::RandomUnavailable}};
    const std::string tokenHash = Sha256Hex(*token);
    // Sha256Hex answers an empty string on failure; stored as a key, it would not belong to any
    // one token.
    if (tokenHash.empty()) return {std::nullopt, ServiceError{503, "", StoreMessage::RandomUnavailable}};
    Stmt account(*this, "SELECT name, real_name FROM accounts WHERE object_id = ?1");
    if (!account.Ok() || account.Bind(1, objectId).Step() != SQLITE_ROW) return {std::nullopt, Storage("session")};
    // The grant is the only place the plain token goes; it cannot be read back from the database
    // later.
    SessionGrant grant{objectId, account.Text(0), ToRealName(static_cast<int>(account.Int(1))), *token};
    Stmt insert(*this, "INSERT INTO sessions(token_hash, object_id) VALUES(?1, ?2)");
    if (!insert.Ok() || !insert.Bind(1, tokenHash).Bind(2, objectId).Run()) return {std::nullopt, Storage("session")};
    // Only a remembered session takes the device slot; others leave the device's current session
    // as it was.
    if (rememberOnDevice) {
        // The device's previous session is retired before the new one takes its place.
        Stmt retire(*this, "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM current_session)");
        Stmt current(*this, "INSERT OR REPLACE INTO current_session(slot, token_hash) VALUES(0, ?1)");
        // The order matters: `retire` finds the old session through current_session. Run after the
        // replacement, it would find the new hash there and delete the session just made.
        if (!retire.Ok() || !retire.Run() || !current.Ok() || !current.Bind(1, tokenHash).Run()) {
            return {std::nullopt, Storage("session")};
        }
    }
    return {std::move(grant), std::nullopt};
}

// Signs in by name alone and creates the account the first time a name is seen. Account and
// session are written in one transaction, so a failure on the way leaves neither. The index and
// the backup follow only after the commit, so they record nothing that was rolled back.
ServiceResult<SessionGrant> StoreService::SignIn(const std::string& name, bool rememberOnDevice) {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    if (name.empty()) return {std::nullopt, ServiceError{400, "name", "name must not be empty"}};
    StoreServiceExec exec{_db};
    Transaction transaction(exec);
    // From here each early return rolls back through the transaction's destructor.
    if (!transaction.Began()) return {std::nullopt, Storage("sign-in")};
    Stmt find(*this, "SELECT object_id FROM accounts WHERE name = ?1");
    if (!find.Ok()) return {std::nullopt, Storage("sign-in")};
    const int rc = find.Bind(1, name).Step();
    std::string objectId;
    if (rc == SQLITE_ROW) {
        objectId = find.Text(0);
    } else if (rc == SQLITE_DONE) {
        // A name the index knows gets its old uid back (the database was lost or restored
        // from before the account), so the save named after that uid is found again.
        auto id = KnownUid(name);
        // A new name, or one whose indexed uid cannot be used, gets 24 random hex characters.
        if (!id) id = RandomHex(kObjectIdBytes);
        if (!id) return {std::nullopt, ServiceError{503, "", StoreMessage::RandomUnavailable}};
        objectId = *id;
        // Written with real_name 0, which ToRealName reads as Unverified.
        Stmt insert(*this, "INSERT INTO accounts(object_id, name, real_name) VALUES(?1, ?2, 0)");
        if (!insert.Ok() || !insert.Bind(1, objectId).Bind(2, name).Run())
            return {std::nullopt, Storage("account creation")};
    } else {
        return {std::nullopt, Storage("sign-in")};
    }
    auto grant = IssueSession(objectId, rememberOnDevice);
    if (!grant.Ok()) return grant;
    if (!transaction.Commit()) return {std::nullopt, Storage("sign-in")};
    // The index is rewritten only when its entry is missing or differs, so a usual sign-in leaves
    // that file alone.
    if (recovery::IndexedUid(_options.nameIndexPath, name) != objectId)
        recovery::IndexName(_options.nameIndexPath, name, objectId);
    (void)recovery::BackUp(_db, _options.path);
    return grant;
}

// The uid from the index, if it can still be given to this account. Runs inside SignIn's lock and
// transaction, so the uid cannot be taken between this check and the insert.
std::optional<std::string> StoreService::KnownUid(const std::string& name) {
    auto uid = recovery::IndexedUid(_options.nameIndexPath, name);
    // The index is a plain text file, so an entry must look like an id made here: 24 characters,
    // all hex digits.
    if (!uid || uid->size() != 2 * kObjectIdBytes || !std::all_of(uid->begin(), uid->end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return std::nullopt;
    Stmt taken(*this, "SELECT 1 FROM accounts WHERE object_id = ?1");
    // Only "no such row" lets the uid through. If an account already has it, the insert would
    // break the primary key; that case and a failed lookup both lead to a fresh random id.
    if (!taken.Ok() || taken.Bind(1, *uid).Step() != SQLITE_DONE) return std::nullopt;
    return uid;
}

// Trades a valid token for a new one. Check, removal and new session share a transaction: after
// success the old token is dead, and after a failure it still works.
ServiceResult<SessionGrant> StoreService::Renew(const std::string& token) {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    StoreServiceExec exec{_db};
    Transaction transaction(exec);
    if (!transaction.Began()) return {std::nullopt, Storage("session renewal")};
    ServiceError error;
    auto objectId = AccountOf(token, &error);
    if (!objectId) return {std::nullopt, error};
    Stmt retire(*this, "DELETE FROM sessions WHERE token_hash = ?1");
    if (!retire.Ok() || !retire.Bind(1, Sha256Hex(token)).Run()) return {std::nullopt, Storage("session renewal")};
    // False leaves the device slot alone: renewing does not make this session the remembered one.
    auto grant = IssueSession(*objectId, false);
    if (!grant.Ok()) return grant;
    if (!transaction.Commit()) return {std::nullopt, Storage("session renewal")};
    (void)recovery::BackUp(_db, _options.path);
    return grant;
}

// Ends the session of `token` and clears the device slot if it points to that session. An unknown
// token deletes nothing and still counts as success, so signing out twice is fine.
ServiceResult<bool> StoreService::SignOut(const std::string& token) {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    const std::string hash = Sha256Hex(token);
    StoreServiceExec exec{_db};
    Transaction transaction(exec);
    Stmt remove(*this, "DELETE FROM sessions WHERE token_hash = ?1");
    Stmt device(*this, "DELETE FROM current_session WHERE token_hash = ?1");
    // The chain stops at the first step that fails, so nothing is written unless the transaction
    // began, and a failure undoes the first delete too.
    if (!transaction.Began() || !remove.Ok() || !remove.Bind(1, hash).Run() || !device.Ok() ||
        !device.Bind(1, hash).Run() || !transaction.Commit()) {
        return {std::nullopt, Storage("sign-out")};
    }
    (void)recovery::BackUp(_db, _options.path);  // a restored backup must not sign anyone back in
    return {true, std::nullopt};
}

// Signs the remembered player in again at a later start. The old session is replaced by a new one
// in the same transaction, so each resume gives out a different token.
ServiceResult<SessionGrant> StoreService::ResumeDeviceSession() {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    StoreServiceExec exec{_db};
    Transaction transaction(exec);
    if (!transaction.Began()) return {std::nullopt, Storage("session lookup")};
    // The joins demand that both session and account still exist; a slot that points to a removed
    // session counts as no session.
    Stmt find(*this,
              "SELECT s.object_id FROM current_session c JOIN sessions s ON s.token_hash = c.token_hash"
              " JOIN accounts a ON a.object_id = s.object_id WHERE c.slot = 0");
    if (!find.Ok()) return {std::nullopt, Storage("session lookup")};
    const int rc = find.Step();
    // Neither a grant nor an error: nobody is remembered, which is not a failure.
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return {std::nullopt, Storage("session lookup")};
    const std::string objectId = find.Text(0);
    // Only the hash of the old token is kept, so this run gets a new one.
    auto grant = IssueSession(objectId, true);
    // A failure rolls back, so the old remembered session is still there for the next attempt.
    if (!grant.Ok()) return grant;
    if (!transaction.Commit()) return {std::nullopt, Storage("session renewal")};
    (void)recovery::BackUp(_db, _options.path);
    return grant;
}

ServiceResult<bool> StoreService::SignOutDevice() {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    StoreServiceExec exec{_db};
    Transaction transaction(exec);
    // Sessions are deleted first, because the subquery needs the slot that the second statement
    // clears. With an empty slot both delete nothing and the call still succeeds.
    Stmt remove(*this, "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM current_session)");
    Stmt clear(*this, "DELETE FROM current_session");
    if (!transaction.Began() || !remove.Ok() || !remove.Run() || !clear.Ok() || !clear.Run() || !transaction.Commit()) {
        return {std::nullopt, Storage("sign-out")};
    }
    (void)recovery::BackUp(_db, _options.path);  // a restored backup must not sign anyone back in
    return {true, std::nullopt};
}

// ---- [SECTION] real name and play time -----------------------------------------------------

ServiceResult<bool> StoreService::SetRealName(const std::string& token, RealNameState state) {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    ServiceError error;
    auto objectId = AccountOf(token, &error);
    if (!objectId) return {std::nullopt, error};
    // A single statement is its own transaction in SQLite, so no explicit one is opened.
    Stmt update(*this, "UPDATE accounts SET real_name = ?1 WHERE object_id = ?2");
    if (!update.Ok() || !update.Bind(1, static_cast<int>(state)).Bind(2, *objectId).Run()) {
        return {std::nullopt, Storage("real-name update")};
    }
    // The session exists but its account row does not. Setting the state the account already has
    // still counts as one changed row, so it does not end up here.
    if (sqlite3_changes(_db) == 0) return {std::nullopt, ServiceError{404, "", "没有这个账号"}};
    (void)recovery::BackUp(_db, _options.path);
    return {true, std::nullopt};
}

// Adds play time to the account's row for `day` and answers the new total of that day. `day` is
// stored as given, so callers must write the same day the same way.
ServiceResult<int> StoreService::AddPlaySeconds(const std::string& token, const std::string& day, int seconds) {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    ServiceError error;
    auto objectId = AccountOf(token, &error);
    if (!objectId) return {std::nullopt, error};
    if (seconds < 0) seconds = 0;  // play time never runs backwards
    StoreServiceExec exec{_db};
    Transaction transaction(exec);
    // The first call of a day inserts the row and later ones add to it: 600 and then 300 seconds
    // leave 900. A call with 0 simply answers the current total.
    Stmt add(*this,
             "INSERT INTO play_time(object_id, day, seconds) VALUES(?1, ?2, ?3)"
             " ON CONFLICT(object_id, day) DO UPDATE SET seconds = seconds + excluded.seconds");
    // Read inside the same transaction, so the total includes this addition and no other writer's
    // later one.
    Stmt read(*this, "SELECT seconds FROM play_time WHERE object_id = ?1 AND day = ?2");
    if (!transaction.Began() || !add.Ok() || !add.Bind(1, *objectId).Bind(2, day).Bind(3, seconds).Run() ||
        !read.Ok() || read.Bind(1, *objectId).Bind(2, day).Step() != SQLITE_ROW) {
        return {std::nullopt, Storage("play-time update")};
    }
    const int total = static_cast<int>(read.Int(0));
    // Play time, archives and statistics do not trigger a backup of their own; they enter it with
    // the next sign-in or account change.
    if (!transaction.Commit()) return {std::nullopt, Storage("play-time update")};
    return {total, std::nullopt};
}

ServiceResult<UserProfile> StoreService::User(const std::string& token, const std::string& objectId) {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    ServiceError error;
    // The token only has to belong to some session; `objectId` may name any account, not just the
    // caller's.
    if (!AccountOf(token, &error)) return {std::nullopt, error};
    Stmt find(*this, "SELECT name FROM accounts WHERE object_id = ?1");
    if (!find.Ok()) return {std::nullopt, Storage("user lookup")};
    const int rc = find.Bind(1, objectId).Step();
    // Only here does 404 mean the account asked for; a bad token has already been answered with
    // 401.
    if (rc == SQLITE_DONE) return {std::nullopt, ServiceError{404, "", "没有这个账号"}};
    if (rc != SQLITE_ROW) return {std::nullopt, Storage("user lookup")};
    return {UserProfile{objectId, find.Text(0)}, std::nullopt};
}

// ---- [SECTION] archives ---------------------------------------------------------------------

ServiceResult<std::vector<ArchiveRecord>> StoreService::ListArchives(const std::string& token) {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    ServiceError error;
    auto objectId = AccountOf(token, &error);
    if (!objectId) return {std::nullopt, error};
    // length(file) gives the size without returning the file itself. `seq` settles equal creation
    // times in the order of insertion, and the archives_by_owner index matches both filter and
    // order.
    Stmt list(*this,
              "SELECT id, name, summary, modified_at, created_at, file_key, length(file) FROM archives"
              " WHERE object_id = ?1 ORDER BY created_at, seq");
    if (!list.Ok()) return {std::nullopt, Storage("archive listing")};
    list.Bind(1, *objectId);
    std::vector<ArchiveRecord> records;
    int rc;
    while ((rc = list.Step()) == SQLITE_ROW) {
        // The last value, the file's URL, is left empty, because the service knows only the key.
        records.push_back(
            {list.Text(0), list.Text(1), list.Text(2), list.Text(3), list.Int(4), list.Text(5), list.Int(6), ""});
    }
    // The loop also ends on an error; the rows read until then are dropped rather than passed off
    // as the full list.
    if (rc != SQLITE_DONE) return {std::nullopt, Storage("archive listing")};
    return {std::move(records), std::nullopt};
}

// Checks the upload before it takes the lock or looks at the token, so a bad upload gets its 400
// or 413 even with an expired session. The name of the field at fault goes into the error.
ServiceResult<ArchiveRecord> StoreService::CreateArchive(const std::string& token, const ArchiveUpload& upload) {
    if (upload.name.empty()) return {std::nullopt, ServiceError{400, "name", "archive name must not be empty"}};
    if (upload.summary.empty())
        return {std::nullopt, ServiceError{400, "summary", "archive summary must not be empty"}};
    // Measured in characters and not bytes, so a Chinese character counts as one although it takes
    // three bytes.
    if (CodePoints(upload.summary) > kMaxArchiveSummaryChars) {
        return {std::nullopt, ServiceError{400, "summary",
                                           "archive summary is longer than " + std::to_string(kMaxArchiveSummaryChars) +
                                               " characters"}};
    }
    if (upload.file.empty()) return {std::nullopt, ServiceError{400, "file", "archive has no game file"}};
    // A file of exactly maxArchiveBytes is still accepted.
    if (upload.file.size() > _options.maxArchiveBytes) {
        return {std::nullopt,
                ServiceError{413, "file",
                             "archive game file is over " + std::to_string(_options.maxArchiveBytes) + " bytes"}};
    }
    // Made before the lock so that other calls do not wait for it. Both columns are UNIQUE, so a
    // repeated value would fail the insert rather than mix up two archives.
    auto id = RandomHex(kObjectIdBytes);
    auto fileKey = RandomHex(kFileKeyBytes);
    if (!id || !fileKey) return {std::nullopt, ServiceError{503, "", StoreMessage::RandomUnavailable}};

    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    ServiceError error;
    auto objectId = AccountOf(token, &error);
    if (!objectId) return {std::nullopt, error};
    // The record is built first and then bound field by field, so what is answered is what was
    // stored.
    ArchiveRecord record{
        *id, upload.name, upload.summary, upload.modifiedAt, Now(), *fileKey, static_cast<int64_t>(upload.file.size()),
        ""};
    Stmt insert(*this,
                "INSERT INTO archives(id, object_id, name, summary, modified_at, created_at, file_key, file)"
                " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!insert.Ok() || !insert.Bind(1, record.id)
                             .Bind(2, *objectId)
                             .Bind(3, record.name)
                             .Bind(4, record.summary)
                             .Bind(5, record.modifiedAt)
                             .Bind(6, record.createdAt)
                             .Bind(7, record.fileKey)
                             .BindBlob(8, upload.file)
                             .Run()) {
        return {std::nullopt, Storage("archive creation")};
    }
    return {std::move(record), std::nullopt};
}

ServiceResult<bool> StoreService::DeleteArchive(const std::string& token, const std::string& archiveId) {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    ServiceError error;
    auto objectId = AccountOf(token, &error);
    if (!objectId) return {std::nullopt, error};
    // The owner is part of the condition, so another player's archive cannot be deleted and is
    // answered like one that does not exist.
    Stmt remove(*this, "DELETE FROM archives WHERE id = ?1 AND object_id = ?2");
    if (!remove.Ok() || !remove.Bind(1, archiveId).Bind(2, *objectId).Run()) {
        return {std::nullopt, Storage("archive deletion")};
    }
    // Deleting nothing is no SQL error, so the count of changed rows is what shows a missing
    // archive.
    if (sqlite3_changes(_db) == 0) return {std::nullopt, ServiceError{404, "", "没有这个存档"}};
    return {true, std::nullopt};
}

// Finds the file by its key alone and takes no token, so whoever holds the key can read the file.
ServiceResult<std::string> StoreService::ArchiveFile(const std::string& fileKey) {
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    Stmt find(*this, "SELECT file FROM archives WHERE file_key = ?1");
    if (!find.Ok()) return {std::nullopt, Storage("archive file")};
    const int rc = find.Bind(1, fileKey).Step();
    if (rc == SQLITE_DONE) return {std::nullopt, ServiceError{404, "", "没有这个存档文件"}};
    if (rc != SQLITE_ROW) return {std::nullopt, Storage("archive file")};
    // Blob copies the bytes, so the result stays valid after the statement is reset.
    return {find.Blob(0), std::nullopt};
}

// ---- [SECTION] statistics and boards ------------------------------------------------------

ServiceResult<std::map<std::string, double>> StoreService::UpdateStatistics(const std::string& token,
                                                                            const std::map<std::string, double>& values,
                                                                            bool overwrite) {
    // The whole batch is checked before anything is written: one empty name or non-finite value
    // refuses all of it. SQLite would store NaN as NULL, which the value column does not allow.
    for (const auto& [name, value] : values) {
        if (name.empty()) return {std::nullopt, ServiceError{400, "statistics", "a statistic name is empty"}};
        if (!std::isfinite(value)) {
            return {std::nullopt, ServiceError{400, "statistics." + name, "the value is not a finite number"}};
        }
    }
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    ServiceError error;
    auto objectId = AccountOf(token, &error);
    if (!objectId) return {std::nullopt, error};
    StoreServiceExec exec{_db};
    // One transaction for the batch, so either all statistics change or none do.
    Transaction transaction(exec);
    if (!transaction.Began()) return {std::nullopt, Storage("statistics update")};
    std::map<std::string, double> stored;
    for (const auto& [name, value] : values) {
        Stmt read(*this, "SELECT value FROM statistics WHERE name = ?1 AND object_id = ?2");
        if (!read.Ok()) return {std::nullopt, Storage("statistics update")};
        const int rc = read.Bind(1, name).Bind(2, *objectId).Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return {std::nullopt, Storage("statistics update")};
        // Absent means the player has no value yet; the new one is then stored as it is, whatever
        // the rule.
        const std::optional<double> old = rc == SQLITE_ROW ? std::optional<double>(read.Real(0)) : std::nullopt;
        double next = value;
        // `overwrite` skips the rules. Otherwise, with 50 stored and 30 sent, Better keeps 50,
        // Latest takes 30 and Sum gives 80.
        if (old && !overwrite) {
            switch (RuleOf(name)) {
                case StatisticRule::Better: next = std::max(*old, value); break;
                case StatisticRule::Latest: next = value; break;
                case StatisticRule::Sum: next = *old + value; break;
            }
        }
        // Recorded before the unchanged case is skipped, so the answer holds the resulting value
        // of each statistic sent.
        stored[name] = next;
        if (old && *old == next) continue;  // unchanged: keeps its place among equal values
        // A counter kept in the database orders changes without relying on a clock. If two players
        // both stand at 100, one with number 7 and the other with 9, the one with 7 got there
        // first and ranks higher.
        Stmt counter(*this, "UPDATE counters SET value = value + 1 WHERE name = 'reached' RETURNING value");
        // The row carries the number after the increment. The statement is not stepped to its end;
        // its reset at the end of the loop body finishes it before the COMMIT.
        if (!counter.Ok() || counter.Step() != SQLITE_ROW) return {std::nullopt, Storage("statistics update")};
        const int64_t reached = counter.Int(0);
        // Value and number are replaced together, so a player whose value changes ranks behind
        // those who already had the new value.
        Stmt write(*this,
                   "INSERT INTO statistics(name, object_id, value, reached) VALUES(?1, ?2, ?3, ?4)"
                   " ON CONFLICT(name, object_id) DO UPDATE SET value = excluded.value, reached = excluded.reached");
        if (!write.Ok() || !write.Bind(1, name).Bind(2, *objectId).Bind(3, next).Bind(4, reached).Run()) {
            return {std::nullopt, Storage("statistics update")};
        }
    }
    if (!transaction.Commit()) return {std::nullopt, Storage("statistics update")};
    return {std::move(stored), std::nullopt};
}

// Reads one page of a board, highest value first, for any valid session. The arguments are checked
// before the lock is taken, and each refusal names the argument.
ServiceResult<std::vector<RankingEntry>> StoreService::Leaderboard(const std::string& token,
                                                                   const std::string& statistic, int skip, int limit) {
    if (statistic.empty()) return {std::nullopt, ServiceError{400, "statistic", "the statistic name is empty"}};
    if (skip < 0) return {std::nullopt, ServiceError{400, "skip", "skip must be 0 or more"}};
    // The upper bound limits how many rows one call reads while it holds the lock.
    if (limit < 1 || limit > kMaxBoardRead) {
        return {std::nullopt, ServiceError{400, "limit", "limit must be 1 to " + std::to_string(kMaxBoardRead)}};
    }
    std::lock_guard lock(_mutex);
    if (!_db) return {std::nullopt, ServiceError{503, "", StoreMessage::StorageUnavailable}};
    ServiceError error;
    if (!AccountOf(token, &error)) return {std::nullopt, error};
    // object_id as the last key makes the order complete, so pages read one after another from an
    // unchanged board neither repeat nor skip a player.
    Stmt board(*this,
               "SELECT object_id, value FROM statistics WHERE name = ?1 ORDER BY value DESC, reached, object_id"
               " LIMIT ?2 OFFSET ?3");
    if (!board.Ok()) return {std::nullopt, Storage("board read")};
    board.Bind(1, statistic).Bind(2, limit).Bind(3, skip);
    std::vector<RankingEntry> entries;
    int rc;
    while ((rc = board.Step()) == SQLITE_ROW) {
        // Positions count from 0 across the whole board: with skip 20 the first entry is 20 + 0 =
        // 20 and the next is 21. A skip past the end gives an empty list and no error.
        entries.push_back({skip + static_cast<int>(entries.size()), board.Text(0), statistic, board.Real(1)});
    }
    if (rc != SQLITE_DONE) return {std::nullopt, Storage("board read")};
    return {std::move(entries), std::nullopt};
}

}  // namespace store
