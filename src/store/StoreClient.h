// StoreClient: the store services SDK as the game calls it.
//
// Order of use (what the game's store channel does):
//   Start(config, environment)            configure and start the services
//   InitLogin(clientId)                   the login module
//   InitAnalytics(...), SetAnalyticsAutoReportLevel(...)
//   InitAntiAddiction(config, callback)   every anti-addiction result goes to `callback`
//   Login / CurrentUser / SignOut         accounts
//   StartAntiAddiction(objectId) … ExitAntiAddiction()   after each login / at logout
//   EnterGame / LeaveGame                 pause and resume the counting of play time
//   Tick()                                every frame (the per-minute anti-addiction check)
//
// Anti-addiction refusals of the play limits (1030, 1050) are explained by the
// presenter's notice first and reach the callback when the player presses its OK.
//
// Threading: main thread only. Every callback is delivered through the environment's
// poster, never inside the call that asked for it; a callback still queued when the
// client is destroyed does nothing. Before a successful Start there is no poster: calls
// log a warning and never call back. A Login before InitLogin answers NotStarted.
//
// Accounts: `CurrentUser` finds the account this device signed in with, also in an
// earlier run (the first call of a run renews its session token); `Login` shows the
// sign-in sheet through the ISheetPresenter: a new name creates the account, Cancel
// answers Cancelled (80002), a name refused by CheckAccountName answers InvalidName with
// the reason (Login may be called again to show the sheet again). Only one sign-in
// sheet at a time: a Login while one is open answers LoginInProgress.
// The session token lives in memory only (StoreUser::SessionToken) and is never logged.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/AntiAddiction.h"
#include "store/HttpClient.h"
#include "store/ISheetPresenter.h"
#include "store/IStoreBackend.h"
#include "store/Poster.h"
#include "store/StoreClock.h"
#include "store/StoreCodes.h"
#include "store/StoreUser.h"
#include "tasks/Owner.h"

namespace store {

struct StoreConfig {
    std::string clientId;     // required
    std::string clientToken;  // required; a secret, kept in memory and never logged
    std::string serverUrl;
    int region = 0;  // 0 mainland China, 1 international
};

struct StoreEnvironment {
    std::string dataFolder;                  // where the embedded backend keeps store.db
    Poster poster;                           // required
    std::unique_ptr<IStoreBackend> backend;  // null: MakeBackendFromSettings(dataFolder)
    std::unique_ptr<IStoreClock> clock;      // null: the local wall clock and steady clock
};

// A user, or an error, or neither (CurrentUser: nobody signed in on this device).
struct UserResult {
    std::optional<StoreUser> user;
    std::optional<StoreError> error;
};
using UserCallback = std::function<void(const UserResult&)>;
using DoneCallback = std::function<void(const std::optional<StoreError>&)>;

enum class AnalyticsLogLevel { Verbose, Debug, Info, Warning, Error, None };

// What analytics was told; the stand-in sends nothing anywhere.
struct AnalyticsState {
    bool initialised = false;
    std::string clientId;
    std::string channel;
    std::optional<std::string> gameVersion;
    bool mainland = true;
    AnalyticsLogLevel autoReportLevel = AnalyticsLogLevel::None;
    std::optional<std::string> userId;
    std::optional<std::string> userName;
};

// The backend the settings choose: "store.backend" = "embedded" (the default) or "http"
// with "store.serverUrl" an http:// or https:// URL. A bad value logs a warning naming the
// key and the embedded backend serves.
[[nodiscard]] std::unique_ptr<IStoreBackend> MakeBackendFromSettings(const std::string& dataFolder);

template <class T>
using ResultCallback = std::function<void(BackendResult<T>)>;

class StoreClient {
public:
    StoreClient();
    ~StoreClient();
    StoreClient(const StoreClient&) = delete;
    StoreClient& operator=(const StoreClient&) = delete;

    // False (with a warning naming what is missing) without client id, client token or
    // poster, or when already started. A backend that cannot open its storage still
    // starts: accounts then answer "not signed in" and logins fail.
    [[nodiscard]] bool Start(const StoreConfig& config, StoreEnvironment environment);
    [[nodiscard]] bool IsStarted() const { return _started; }
    [[nodiscard]] const std::string& ClientId() const { return _config.clientId; }
    [[nodiscard]] int Region() const { return _config.region; }

    // The login module; `clientId` must be the one given to Start.
    void InitLogin(const std::string& clientId, bool notMainland = false, bool roundCorners = false);
    [[nodiscard]] bool IsLoginReady() const { return _loginReady; }

    void InitAnalytics(const std::string& clientId, const std::string& channel, std::optional<std::string> gameVersion,
                       bool mainland);
    void SetAnalyticsAutoReportLevel(AnalyticsLogLevel level) { _analytics.autoReportLevel = level; }
    void AnalyticsSetUser(const std::string& userId) { _analytics.userId = userId; }
    void AnalyticsSetName(const std::string& name) { _analytics.userName = name; }
    void AnalyticsClearUser();
    [[nodiscard]] const AnalyticsState& Analytics() const { return _analytics; }

    void InitAntiAddiction(AntiAddictionConfig config, AntiAddictionCallback callback);
    // Watches the signed-in user `objectId`; another id answers InternalError.
    void StartAntiAddiction(const std::string& objectId);
    void ExitAntiAddiction();
    void EnterGame();
    void LeaveGame();
    void Tick();

    // Non-owning; may be null; must outlive its use by the client or be replaced.
    void SetSheetPresenter(ISheetPresenter* presenter);

    void Login(UserCallback done);
    void CurrentUser(UserCallback done);
    // The account is forgotten at once; `done` follows when the device no longer holds it.
    void SignOut(DoneCallback done);
    // The signed-in user, or null.
    [[nodiscard]] const StoreUser* SignedInUser() const { return _account ? &_account->user : nullptr; }

    // ---- cloud archives, statistics, boards (the signed-in account) ------------------
    // Each answers once, later, on the main thread; NotSignedIn while nobody is signed in.
    void ListArchives(ResultCallback<std::vector<ArchiveRecord>> done);
    void CreateArchive(ArchiveUpload upload, ResultCallback<ArchiveRecord> done);
    void DeleteArchive(const std::string& archiveId, ResultCallback<bool> done);
    void UpdateStatistics(std::map<std::string, double> values, bool overwrite, ResultCallback<bool> done);
    void ReadLeaderboard(const std::string& statistic, int skip, int limit,
                         ResultCallback<std::vector<RankingEntry>> done);
    void FetchUser(const std::string& objectId, ResultCallback<UserProfile> done);
    // A plain GET of `url` off the main thread (time-outs: HttpTimeouts::FromSettings);
    // the response is answered on the main thread. file:// only for the backend's own
    // folder (IStoreBackend::LocalFileRoot).
    void Fetch(const std::string& url, std::function<void(HttpResponse)> done);

private:
    void Answer(UserCallback done, UserResult result);
    void FinishLogin(UserCallback done, BackendResult<BackendAccount> result);
    template <class F>
    std::function<void()> Guard(F body);
    // A backend completion that answers `done` on the main thread while this client lives.
    template <class T>
    BackendDone<T> OnMain(ResultCallback<T> done);
    // False (and `done` answered NotSignedIn, or nothing before Start) without an account.
    template <class T>
    bool RequireAccount(const ResultCallback<T>& done);

    bool _started = false;
    bool _loginReady = false;
    bool _loginPending = false;
    bool _sessionResumed = false;  // the device's stored session was looked up this run
    StoreConfig _config;
    Poster _poster;
    std::unique_ptr<IStoreBackend> _backend;
    std::unique_ptr<HttpWorker> _downloads;         // made at the first Fetch
    std::shared_ptr<HttpSession> _downloadSession;  // used on the downloads' worker only
    std::unique_ptr<IStoreClock> _clock;
    std::unique_ptr<AntiAddiction> _antiAddiction;
    ISheetPresenter* _presenter = nullptr;
    std::optional<BackendAccount> _account;
    AnalyticsState _analytics;
    tasks::Owner _owner;  // guards answers posted after the client is gone
};

}  // namespace store
