// EmbeddedBackend: the default store backend, the store service (StoreService) over a
// SQLite database "store.db" in the data folder, called in process and answering every
// operation inline (see IStoreBackend for the contract).
//
// The device's current session is a row of that database; its token lives in this object
// only while the game runs (the database keeps its SHA-256). Archive game files are also
// written to "store-files/<file key>" beside it, which is what their file:// URLs name,
// so the game downloads them with the same client as from a server; the database stays
// the truth (a missing copy is written again when the archives are listed).
//
// The database is made at the first sign-in, not at start: until then nobody can be
// signed in, so a first start that only shows the login keeps nothing and writes nothing
// (no file, no syncs on quit). An existing database (or a journal of one) is opened at
// once, so damage is dealt with at start as before, and so is a data folder that cannot
// be made.
//
// Failure: a database that cannot be opened leaves the backend unavailable — every
// operation answers StorageUnavailable and a warning is logged once. A damaged database is
// moved aside and a fresh one serves (StoreService::Open). Tokens and their hashes are
// never logged. One thread at a time.
#pragma once

#include <memory>
#include <string>

#include "store/IStoreBackend.h"

namespace store {

class StoreService;

class EmbeddedBackend final : public IStoreBackend {
public:
    // Opens `dataFolder`/store.db when it exists (else it is made at the first sign-in);
    // the folder is created when missing.
    explicit EmbeddedBackend(std::string dataFolder);
    ~EmbeddedBackend() override;
    EmbeddedBackend(const EmbeddedBackend&) = delete;
    EmbeddedBackend& operator=(const EmbeddedBackend&) = delete;

    // False once the database could not be opened or made.
    [[nodiscard]] bool IsAvailable() const { return _service != nullptr || !_opened; }
    [[nodiscard]] const std::string& DatabasePath() const { return _path; }

    void SignIn(const std::string& name, BackendDone<BackendAccount> done) override;
    void ResumeSession(BackendDone<BackendAccount> done) override;
    void SignOut(BackendDone<bool> done) override;
    void SetRealName(const std::string& objectId, RealNameState state, BackendDone<bool> done) override;
    void AddPlaySeconds(const std::string& objectId, const std::string& day, int seconds,
                        BackendDone<int> done) override;

    void ListArchives(BackendDone<std::vector<ArchiveRecord>> done) override;
    void CreateArchive(ArchiveUpload upload, BackendDone<ArchiveRecord> done) override;
    void DeleteArchive(const std::string& archiveId, BackendDone<bool> done) override;
    void UpdateStatistics(std::map<std::string, double> values, bool overwrite, BackendDone<bool> done) override;
    void ReadLeaderboard(const std::string& statistic, int skip, int limit,
                         BackendDone<std::vector<RankingEntry>> done) override;
    void FetchUser(const std::string& objectId, BackendDone<UserProfile> done) override;
    [[nodiscard]] std::string LocalFileRoot() const override { return _fileRoot; }

private:
    // The service, opened at the first call that needs it; with `create` the database is
    // made when there is none. Null when there is none yet, or it failed (IsAvailable).
    StoreService* Service(bool create);
    // The session's token when it acts for `objectId` (any account when empty).
    [[nodiscard]] bool HasSession(const std::string& objectId = {}) const;
    [[nodiscard]] bool ExportFile(ArchiveRecord& record, const std::string* bytes);

    std::string _path;
    std::string _fileRoot;
    std::string _nameIndexPath;
    std::unique_ptr<StoreService> _service;
    bool _opened = false;   // the one opening was tried
    std::string _token;     // secret: the current session's token, in memory only
    std::string _objectId;  // the current session's account
};

}  // namespace store
