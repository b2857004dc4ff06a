// IStoreBackend: where the store SDK keeps accounts, sessions and anti-addiction data.
//
// Two backends: EmbeddedBackend (the store service over a SQLite file in the data folder,
// in process; the default) and HttpBackend (the same service run by the store emulator,
// reached over HTTP). Both act for the device's current session: the session that the
// last SignIn or ResumeSession opened.
//
// Contract of every operation:
//   * `done` is called exactly once, on any thread, possibly before the call returns
//     (the embedded backend answers inline). StoreClient never runs game code from it:
//     it only posts the result to the main thread.
//   * A result holds a value, or an error, or (where the operation says so) neither.
//   * Names reach the backend already validated (AccountName); the backend still treats
//     them as data only and never lets them change a query.
//   * Session tokens are secrets: a backend keeps at most a hash of them at rest and
//     never logs them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/StoreCodes.h"
#include "store/StoreUser.h"

namespace store {

enum class RealNameState { Unverified = 0, Adult = 1, Minor = 2 };

// An account as the backend knows it: the user handed to the game (with a fresh session
// token and the properties "nickname" and "avatar") and its real-name state.
struct BackendAccount {
    StoreUser user;
    RealNameState realName = RealNameState::Unverified;
};

// A cloud archive record. `createdAt` is the service's own clock (milliseconds);
// `modifiedAt` is the client's text, stored as sent. `fileUrl` fetches the game file with
// a plain GET (set by the backend; the service knows only `fileKey`).
struct ArchiveRecord {
    std::string id;
    std::string name;
    std::string summary;
    std::string modifiedAt;
    int64_t createdAt = 0;
    std::string fileKey;
    int64_t fileSize = 0;
    std::string fileUrl;
};

// What a new archive is made of; `file` is the game file's bytes.
struct ArchiveUpload {
    std::string name;
    std::string summary;
    std::string modifiedAt;
    std::string file;
};

// One place on a board: `position` is 0-based; `user` is the account's object id.
struct RankingEntry {
    int position = 0;
    std::string user;
    std::string statistic;
    double value = 0;
};

struct UserProfile {
    std::string objectId;
    std::string username;  // the login name
};

template <class T>
struct BackendResult {
    std::optional<T> value;
    std::optional<StoreError> error;
};

template <class T>
using BackendDone = std::function<void(BackendResult<T>)>;

class IStoreBackend {
public:
    virtual ~IStoreBackend() = default;

    // Signs the device into the account called `name`, creating it when no account has
    // that name, with a new session that becomes the device's current session (it
    // replaces any earlier one).
    virtual void SignIn(const std::string& name, BackendDone<BackendAccount> done) = 0;
    // The account of the device's current session, kept between runs, with a freshly
    // issued token for this run (the old token is retired). Neither value nor error:
    // nobody is signed in on this device.
    virtual void ResumeSession(BackendDone<BackendAccount> done) = 0;
    // Ends the device's current session; succeeds (true) also when there was none.
    virtual void SignOut(BackendDone<bool> done) = 0;

    virtual void SetRealName(const std::string& objectId, RealNameState state, BackendDone<bool> done) = 0;
    // Adds `seconds` (>= 0; 0 only reads) to the account's play time of local day `day`
    // ("YYYY-MM-DD") and answers the day's total in seconds.
    virtual void AddPlaySeconds(const std::string& objectId, const std::string& day, int seconds,
                                BackendDone<int> done) = 0;

    // ---- cloud archives of the signed-in account (NotSignedIn without a session) ----------
    // Oldest first (the service's order), so the last is the newest.
    virtual void ListArchives(BackendDone<std::vector<ArchiveRecord>> done) = 0;
    // Stores the record with its file; a refusal answers Refused with the field's message.
    virtual void CreateArchive(ArchiveUpload upload, BackendDone<ArchiveRecord> done) = 0;
    virtual void DeleteArchive(const std::string& archiveId, BackendDone<bool> done) = 0;

    // ---- statistics and boards ----------------------------------------------------------
    virtual void UpdateStatistics(std::map<std::string, double> values, bool overwrite, BackendDone<bool> done) = 0;
    virtual void ReadLeaderboard(const std::string& statistic, int skip, int limit,
                                 BackendDone<std::vector<RankingEntry>> done) = 0;
    virtual void FetchUser(const std::string& objectId, BackendDone<UserProfile> done) = 0;

    // A folder whose files this backend hands out as file:// URLs (the embedded one), or
    // empty: only http(s) URLs are fetched for it.
    [[nodiscard]] virtual std::string LocalFileRoot() const { return {}; }
};

}  // namespace store
