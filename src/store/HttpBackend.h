// HttpBackend: the store backend that reaches the store service over HTTP (the store
// emulator, apps/store-emulator), selected by the setting store.backend = "http" with
// store.serverUrl (http:// or https://).
//
// Every operation runs on this backend's worker thread, one after another, and answers
// there (IStoreBackend's contract: the store client posts the answer to the main thread).
// Time-outs: HttpTimeouts::FromSettings. The session token travels only as a bearer
// credential and is never logged.
//
// The device session: a successful sign-in or renewal is remembered in the data folder's
// "store-session.json" (owner read/write only, written atomically) with the server's URL,
// the token and the account's id, name and real-name state, so that the next run can
// resume it — ResumeSession renews the token (the old one is retired by the service).
// When the service cannot be reached at that moment (refused, reset, time-out, 5xx) the
// remembered account is answered anyway, with the user property "offline" = true and no
// token: the game plays from its local save and every cloud call first tries to renew
// again, answering Unreachable while it cannot. A renewal the service refuses (401) forgets
// the file: nobody is signed in. SignOut forgets the file at once and then tells the service.
//
// Destruction (the game quitting) lets the calls already queued finish for up to three
// seconds, then cancels what is left.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "store/HttpClient.h"
#include "store/IStoreBackend.h"

namespace store {

class HttpBackend final : public IStoreBackend {
public:
    // `serverUrl` without a trailing slash is fine either way.
    HttpBackend(std::string serverUrl, std::string dataFolder, HttpTimeouts timeouts = HttpTimeouts::FromSettings());
    ~HttpBackend() override;
    HttpBackend(const HttpBackend&) = delete;
    HttpBackend& operator=(const HttpBackend&) = delete;

    // False for a URL that is not http:// or https:// (nothing is then sent).
    [[nodiscard]] bool IsUsable() const { return _usable; }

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

private:
    struct State;
    std::shared_ptr<State> _state;
    bool _usable = false;
    std::unique_ptr<HttpWorker> _worker;  // last: joined first, while the state lives
};

}  // namespace store
