// StoreService: the store's own logic over one SQLite database — accounts, sessions,
// real-name state, play time, cloud archives with their game files, statistics and
// leaderboards. The embedded backend calls it in process; the store emulator serves the
// same object over HTTP. There is no second copy of any rule.
//
// Storage: WAL journal, synchronous=FULL by default (an answered write survives a power
// cut; Options::syncEveryCommit), one
// transaction per write, every query a prepared statement with bound values (statements
// are prepared once per connection and reused). Game files are kept as blobs in the same
// database, so an archive row and its file are written and removed together.
//
// Sessions: a session token is 64 random hex characters; only its SHA-256 is stored and
// neither is ever logged. Every call that acts for an account takes the token and answers
// Unauthorized (401) for an unknown or retired one. Renew retires the presented token and
// issues a new one. The "device session" calls serve the embedded backend only: the
// device's current session is a row of this database instead of a token kept elsewhere.
//
// Names: SignIn takes a name the caller has already checked (CheckAccountName); the
// service stores it verbatim as data. Archive refusals: an empty name, a summary empty
// or over 1000 characters (code points), no game file (400, naming the field); a game file
// over `maxArchiveBytes` (413).
//
// Order: a user's archives are listed oldest first by the service's own creation time and
// then by insertion order, so the last one is the newest. Boards are ordered by value,
// highest first, then by who reached the value first.
//
// Statistics: each statistic has an update rule kept here (Options::rules, else
// defaultRule): Better keeps the higher value, Latest keeps the last one sent, Sum adds.
// An update with `overwrite` stores the value as sent whatever the rule.
//
// Opening (Open): a database that is not SQLite or fails the quick integrity check is
// moved aside to "<path>.corrupt-<YYYYMMDD-HHMMSS>" with its journal files and a fresh one
// is made (a warning). A newer format than this code knows is left untouched and the
// service is not opened. The whole schema is created in one transaction. The recovery of
// a damaged file happens in one place (RecoverDamaged) so that a restore from a verified
// backup can take its turn there.
//
// Threads: every public call is safe from any thread; calls are serialised on one
// connection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/IStoreBackend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// Why a service call failed. `status` follows HTTP (400, 401, 404, 413, 500, 503) so that
// the emulator answers with it as it stands; `field` names the offending request field
// for a 400.
struct ServiceError {
    int status = 500;
    std::string field;
    std::string message;
};

template <class T>
struct ServiceResult {
    std::optional<T> value;
    std::optional<ServiceError> error;
    [[nodiscard]] bool Ok() const { return value.has_value(); }
};

enum class StatisticRule { Better, Latest, Sum };
[[nodiscard]] const char* StatisticRuleName(StatisticRule rule);
[[nodiscard]] std::optional<StatisticRule> ParseStatisticRule(const std::string& name);

inline constexpr size_t kDefaultMaxArchiveBytes = 1024 * 1024;
inline constexpr int kMaxArchiveSummaryChars = 1000;
inline constexpr int kMaxBoardRead = 1000;

// A signed-in account with the token of its new session.
struct SessionGrant {
    std::string objectId;
    std::string name;
    RealNameState realName = RealNameState::Unverified;
    std::string token;  // secret
};

class StoreService {
public:
    struct Options {
        std::string path;  // the database file; its folder must exist
        size_t maxArchiveBytes = kDefaultMaxArchiveBytes;
        std::map<std::string, StatisticRule> rules;
        StatisticRule defaultRule = StatisticRule::Better;
        // true: synchronous=FULL, every answered write is on disk before the answer;
        // false: synchronous=NORMAL, a power cut may lose the last writes (never half of
        // one, and a crash of the process loses nothing).
        bool syncEveryCommit = true;
        // Milliseconds of the service's own clock (archive creation order). Null: the
        // system clock.
        std::function<int64_t()> now;
        // The name -> uid index kept beside the saves (StoreRecovery.h); "" for none.
        std::string nameIndexPath;
    };

    // Null (with warnings logged) when the database cannot be opened or made usable.
    [[nodiscard]] static std::unique_ptr<StoreService> Open(Options options);
    ~StoreService();
    StoreService(const StoreService&) = delete;
    StoreService& operator=(const StoreService&) = delete;

    [[nodiscard]] const std::string& Path() const { return _options.path; }
    // The connection's PRAGMA synchronous (1 NORMAL, 2 FULL; -1 unreadable), for tests.
    [[nodiscard]] int SynchronousMode() const;
    [[nodiscard]] size_t MaxArchiveBytes() const { return _options.maxArchiveBytes; }
    [[nodiscard]] StatisticRule RuleOf(const std::string& statistic) const;

    // ---- accounts and sessions --------------------------------------------------------
    // Signs into the account called `name`, creating it when none has that name.
    // `rememberOnDevice`: the new session becomes the device session (replacing the
    // previous one, which is retired).
    [[nodiscard]] ServiceResult<SessionGrant> SignIn(const std::string& name, bool rememberOnDevice = false);
    // Retires `token` and issues a new session for its account.
    [[nodiscard]] ServiceResult<SessionGrant> Renew(const std::string& token);
    // Ends the session of `token` (also the device session when it is that one). An
    // unknown token succeeds too: it is signed out either way.
    [[nodiscard]] ServiceResult<bool> SignOut(const std::string& token);
    // The device session renewed (neither value nor error: none).
    [[nodiscard]] ServiceResult<SessionGrant> ResumeDeviceSession();
    // Ends the device session; succeeds also when there is none.
    [[nodiscard]] ServiceResult<bool> SignOutDevice();

    [[nodiscard]] ServiceResult<bool> SetRealName(const std::string& token, RealNameState state);
    // Adds `seconds` (negative counts as 0) to the account's play time of `day`
    // ("YYYY-MM-DD") and answers the day's total.
    [[nodiscard]] ServiceResult<int> AddPlaySeconds(const std::string& token, const std::string& day, int seconds);
    // The account's login name (what a board row shows) by object id.
    [[nodiscard]] ServiceResult<UserProfile> User(const std::string& token, const std::string& objectId);

    // ---- archives ---------------------------------------------------------------------
    [[nodiscard]] ServiceResult<std::vector<ArchiveRecord>> ListArchives(const std::string& token);
    [[nodiscard]] ServiceResult<ArchiveRecord> CreateArchive(const std::string& token, const ArchiveUpload& upload);
    // 404 when the account has no archive `archiveId`.
    [[nodiscard]] ServiceResult<bool> DeleteArchive(const std::string& token, const std::string& archiveId);
    // The game file named by `fileKey` (its unguessable capability key); 404 when none.
    [[nodiscard]] ServiceResult<std::string> ArchiveFile(const std::string& fileKey);

    // ---- statistics and boards ----------------------------------------------------------
    // Applies each entry by its statistic's rule (or as sent with `overwrite`); answers
    // the stored values.
    [[nodiscard]] ServiceResult<std::map<std::string, double>> UpdateStatistics(
        const std::string& token, const std::map<std::string, double>& values, bool overwrite);
    // Entries of `statistic` from place `skip` (0-based), at most `limit` (1 … 1000).
    [[nodiscard]] ServiceResult<std::vector<RankingEntry>> Leaderboard(const std::string& token,
                                                                       const std::string& statistic, int skip,
                                                                       int limit);

private:
    class Stmt;
    explicit StoreService(Options options);
    [[nodiscard]] bool OpenDatabase();
    [[nodiscard]] bool TryOpen(bool* damaged);
    [[nodiscard]] bool RecoverDamaged();
    // `fresh`: the file was empty or missing before it was opened.
    [[nodiscard]] bool CreateSchema(bool* corrupt, bool fresh);
    void Close();
    [[nodiscard]] sqlite3_stmt* Prepare(const char* sql);
    [[nodiscard]] int64_t Now() const;

    // Inside the lock.
    [[nodiscard]] std::optional<std::string> AccountOf(const std::string& token, ServiceError* error);
    [[nodiscard]] ServiceResult<SessionGrant> IssueSession(const std::string& objectId, bool rememberOnDevice);
    [[nodiscard]] ServiceError Storage(const char* what);
    // The uid the name index holds for `name`, when well formed and free in this database.
    [[nodiscard]] std::optional<std::string> KnownUid(const std::string& name);

    Options _options;
    sqlite3* _db = nullptr;
    std::map<const char*, sqlite3_stmt*> _statements;
    mutable std::mutex _mutex;
};

}  // namespace store
