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
    // Opens (or creates) `dataFolder`/store.db; the folder is created when missing.
    explicit EmbeddedBackend(std::string dataFolder);
    ~EmbeddedBackend() override;
    EmbeddedBackend(const EmbeddedBackend&) = delete;
    EmbeddedBackend& operator=(const EmbeddedBackend&) = delete;

    [[nodiscard]] bool IsAvailable() const { return _service != nullptr; }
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
    // The session's token when it acts for `objectId` (any account when empty).
    [[nodiscard]] bool HasSession(const std::string& objectId = {}) const;
    [[nodiscard]] bool ExportFile(ArchiveRecord& record, const std::string* bytes);

    std::string _path;
    std::string _fileRoot;
    std::unique_ptr<StoreService> _service;
    std::string _token;     // secret: the current session's token, in memory only
    std::string _objectId;  // the current session's account
};

}  // namespace store
