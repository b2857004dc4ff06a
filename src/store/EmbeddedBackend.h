// EmbeddedBackend: the default store backend, a SQLite database "store.db" in the data
// folder, answering every operation inline (see IStoreBackend for the contract).
//
// Tables: accounts (object id, name, real-name state), sessions (SHA-256 of the token
// only), the device's current session (one row), play time per account and local day.
// Every query is a prepared statement with bound values.
//
// Failure: a database that cannot be opened leaves the backend unavailable — every
// operation answers StorageUnavailable and a warning is logged once. A file that is not
// a database, or fails SQLite's integrity check, is moved aside to
// "store.db.corrupt-<YYYYMMDD-HHMMSS>" (with its journal files) and a fresh database is
// created, with a warning. A database of a newer format is left untouched (warning,
// unavailable). Tokens and their hashes are never logged. One thread at a time.
#pragma once

#include <memory>
#include <string>

#include "store/IStoreBackend.h"

struct sqlite3;

namespace store {

class EmbeddedBackend final : public IStoreBackend {
public:
    // Opens (or creates) `dataFolder`/store.db; the folder is created when missing.
    explicit EmbeddedBackend(std::string dataFolder);
    ~EmbeddedBackend() override;
    EmbeddedBackend(const EmbeddedBackend&) = delete;
    EmbeddedBackend& operator=(const EmbeddedBackend&) = delete;

    [[nodiscard]] bool IsAvailable() const { return _db != nullptr; }
    [[nodiscard]] const std::string& DatabasePath() const { return _path; }

    void SignIn(const std::string& name, BackendDone<BackendAccount> done) override;
    void ResumeSession(BackendDone<BackendAccount> done) override;
    void SignOut(BackendDone<bool> done) override;
    void SetRealName(const std::string& objectId, RealNameState state, BackendDone<bool> done) override;
    void AddPlaySeconds(const std::string& objectId, const std::string& day, int seconds,
                        BackendDone<int> done) override;

private:
    [[nodiscard]] bool OpenDatabase();
    [[nodiscard]] bool CreateSchema();
    void MoveCorruptAside();
    void Close();

    std::string _path;
    sqlite3* _db = nullptr;
};

}  // namespace store
