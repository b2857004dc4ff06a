/*
 * Fronts a store backend for the game: it keeps the signed-in account in memory, passes account,
 * archive and board calls to the backend, and hands play-time rules to an AntiAddiction object.
 * Start builds these parts and has to succeed first, since the poster, backend and clock come from
 * it. An answer travels from the backend's completion into a task given to the poster, and that
 * task checks the owner's token before it touches the client or calls back. Login and CurrentUser
 * fill the account which the cloud calls and StartAntiAddiction then require, and SignOut clears
 * it.
 */
#include "store/StoreClient.h"

#include <utility>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "store/AccountName.h"
#include "store/EmbeddedBackend.h"
#include "store/HttpBackend.h"

namespace store {

// An empty setting picks the embedded store silently; any other unknown word picks it with a
// warning. The "http" choice is built first and then asked whether its URL is usable, so a bad URL
// drops that backend and falls through to the last line. The result is therefore never null.
std::unique_ptr<IStoreBackend> MakeBackendFromSettings(const std::string& dataFolder) {
    const std::string kind = engine::Settings::GetString("store.backend");
    if (kind == "http") {
        const std::string url = engine::Settings::GetString("store.serverUrl");
        auto backend = std::make_unique<HttpBackend>(url, dataFolder);
        if (backend->IsUsable()) return backend;
        engine::Log::Warning("settings: \"store.serverUrl\" = \"" + url +
                             "\" is not an http:// or https:// URL; the embedded store serves instead");
    } else if (!kind.empty() && kind != "embedded") {
        engine::Log::Warning("settings: \"store.backend\" = \"" + kind +
                             "\" is not \"embedded\" or \"http\"; the embedded store serves");
    }
    return std::make_unique<EmbeddedBackend>(dataFolder);
}

StoreClient::StoreClient() = default;

// The token is cancelled before the join, so a download that completes while the worker is being
// joined may still post its answer, and the posted task then does nothing.
StoreClient::~StoreClient() {
    _owner.CancelAll();
    // Joined here, before the backend and the poster go.
    _downloads.reset();
}

template <class F>
std::function<void()> StoreClient::Guard(F body) {
    return _owner.Guard(std::move(body));
}

// All checks come before the first assignment, so a refused Start leaves the client unchanged and
// may be tried again with better input.
bool StoreClient::Start(const StoreConfig& config, StoreEnvironment environment) {
    if (_started) {
        engine::Log::Warning("store: Start called twice; the first configuration stays");
        return false;
    }
    // The first gap in this order is the one named: with both the client token and the poster
    // absent, the warning says "client token". A data folder is needed only when no backend is
    // supplied, because only MakeBackendFromSettings uses it.
    const char* missing = config.clientId.empty()                                    ? "client id"
                          : config.clientToken.empty()                               ? "client token"
                          : !environment.poster                                      ? "main-thread poster"
                          : (!environment.backend && environment.dataFolder.empty()) ? "data folder"
                                                                                     : nullptr;
    if (missing != nullptr) {
        engine::Log::Warning(std::string("store: cannot start without a ") + missing + "; store services stay off");
        return false;
    }
    _config = config;
    _poster = std::move(environment.poster);
    _backend = environment.backend ? std::move(environment.backend) : MakeBackendFromSettings(environment.dataFolder);
    _clock = environment.clock ? std::move(environment.clock) : MakeSystemStoreClock();
    // Built after the backend and the clock because it is given references to both. Being declared
    // after them in the class, it is also destroyed before them.
    _antiAddiction = std::make_unique<AntiAddiction>(*_backend, *_clock, _poster, AntiAddictionRules::FromSettings());
    // Hands over a presenter that was set before Start, when there was no AntiAddiction to receive
    // it.
    _antiAddiction->SetSheetPresenter(_presenter);
    // Keeps the cached account in step with a newly stored real-name state, so a later
    // StartAntiAddiction passes the current one. The id is compared because another account may
    // have signed in since.
    _antiAddiction->SetRealNameStoredHook([this](const std::string& objectId, RealNameState state) {
        if (_account && _account->user.ObjectId() == objectId) _account->realName = state;
    });
    _started = true;
    return true;
}

void StoreClient::SetSheetPresenter(ISheetPresenter* presenter) {
    _presenter = presenter;
    if (_antiAddiction) _antiAddiction->SetSheetPresenter(presenter);
}

// Needs Start first because the id is compared with the one in its configuration. A mismatch
// leaves the login module as it was, so Login goes on answering NotStarted if it was not ready.
void StoreClient::InitLogin(const std::string& clientId, bool notMainland, bool roundCorners) {
    if (!_started) {
        engine::Log::Warning("store: login module initialised before Start; ignored");
        return;
    }
    if (clientId != _config.clientId) {
        engine::Log::Warning("store: login module initialised with another client id than Start's; ignored");
        return;
    }
    _loginReady = true;
}

// Works before Start, as it only records values. A repeated call replaces these fields but keeps
// the report level, user id and user name.
void StoreClient::InitAnalytics(const std::string& clientId, const std::string& channel,
                                std::optional<std::string> gameVersion, bool mainland) {
    _analytics.initialised = true;
    _analytics.clientId = clientId;
    _analytics.channel = channel;
    _analytics.gameVersion = std::move(gameVersion);
    _analytics.mainland = mainland;
}

void StoreClient::AnalyticsClearUser() {
    _analytics.userId.reset();
    _analytics.userName.reset();
}

void StoreClient::InitAntiAddiction(AntiAddictionConfig config, AntiAddictionCallback callback) {
    if (!_started) {
        engine::Log::Warning("store: anti-addiction initialised before Start; ignored");
        return;
    }
    _antiAddiction->Init(std::move(config), std::move(callback));
}

// The initialisation check precedes the account check because a refusal is reported through the
// callback that InitAntiAddiction supplies; without it there is nobody to tell, so only a warning
// is logged.
void StoreClient::StartAntiAddiction(const std::string& objectId) {
    if (!_started) {
        engine::Log::Warning("store: anti-addiction started before Start; ignored");
        return;
    }
    if (!_antiAddiction->IsInitialised()) {
        engine::Log::Warning("store: anti-addiction started before its initialisation; ignored");
        return;
    }
    if (!_account || _account->user.ObjectId() != objectId) {
        // Only the signed-in account can be checked; the answer says so instead of passing.
        _antiAddiction->Refuse(AntiAddictionCode::InternalError, StoreMessage::NotWatched);
        return;
    }
    _antiAddiction->Startup(*_account, _presenter);
}

void StoreClient::ExitAntiAddiction() {
    if (_started) _antiAddiction->Exit();
}

void StoreClient::EnterGame() {
    if (_started) _antiAddiction->Enter();
}

void StoreClient::LeaveGame() {
    if (_started) _antiAddiction->Leave();
}

// Silent before Start, unlike the calls above: it runs every frame, and a warning here would fill
// the log.
void StoreClient::Tick() {
    if (_started) _antiAddiction->Tick();
}

// Queues the result so that the caller's callback runs after the current call has returned. Before
// Start there is no poster, which is why Login and CurrentUser can pass an empty result here: it
// is dropped with a warning.
void StoreClient::Answer(UserCallback done, UserResult result) {
    if (!_started) {
        engine::Log::Warning("store: account call before Start; no answer");
        return;
    }
    _poster(Guard([done = std::move(done), result = std::move(result)] {
        if (done) done(result);
    }));
}

void StoreClient::FinishLogin(UserCallback done, BackendResult<BackendAccount> result) {
    // Cleared before the callback runs, so that the callback may itself call Login again.
    _loginPending = false;
    if (result.value) {
        _account = std::move(result.value);
        if (done) done(UserResult{_account->user, std::nullopt});
        return;
    }
    // A result with neither value nor error becomes StorageUnavailable; passed on as it is, it
    // would look like the empty answer that means nobody is signed in.
    if (done)
        done(UserResult{std::nullopt, result.error.value_or(StoreError{StoreErrorCode::StorageUnavailable,
                                                                       StoreMessage::StorageUnavailable})});
}

void StoreClient::Login(UserCallback done) {
    if (!_started) return Answer(std::move(done), {});
    // Moves `done` away, so each use must return at once, as the three below do. None of them sets
    // the pending flag, so a refused Login does not block the next one.
    auto fail = [&](int code, std::string message) {
        Answer(std::move(done), UserResult{std::nullopt, StoreError{code, std::move(message)}});
    };
    if (!_loginReady) return fail(StoreErrorCode::NotStarted, StoreMessage::NotStarted);
    if (_presenter == nullptr) return fail(StoreErrorCode::NoPresenter, StoreMessage::NoPresenter);
    if (_loginPending) return fail(StoreErrorCode::LoginInProgress, StoreMessage::LoginInProgress);
    // Set before the sheet is shown: if the presenter called back from inside ShowSignIn, a later
    // assignment would undo the reset made there.
    _loginPending = true;

    // The sheet answers once; `shared` lets both of its callbacks see that.
    auto shared = std::make_shared<UserCallback>(std::move(done));
    auto alive = _owner.Token();
    auto onSignIn = [this, alive, shared](std::string typed) {
        if (!tasks::Owner::Alive(alive) || !*shared) return;
        // Taking the function out leaves `shared` empty, which marks the sheet as answered: a
        // second press or a late Cancel then returns at the check above.
        UserCallback callback = std::exchange(*shared, nullptr);
        AccountNameCheck check = CheckAccountName(typed);
        if (!check.name) {
            _loginPending = false;
            return Answer(std::move(callback),
                          UserResult{std::nullopt, StoreError{StoreErrorCode::InvalidName, check.error}});
        }
        // The pending flag stays set while the backend works, so another Login meanwhile answers
        // LoginInProgress. FinishLogin clears it from the posted task, after the token check.
        _backend->SignIn(*check.name, [this, alive, callback](BackendResult<BackendAccount> result) mutable {
            _poster([this, alive, callback = std::move(callback), result = std::move(result)]() mutable {
                if (tasks::Owner::Alive(alive)) FinishLogin(std::move(callback), std::move(result));
            });
        });
    };
    auto onCancel = [this, alive, shared] {
        if (!tasks::Owner::Alive(alive) || !*shared) return;
        _loginPending = false;
        Answer(std::exchange(*shared, nullptr),
               UserResult{std::nullopt, StoreError{StoreErrorCode::Cancelled, StoreMessage::Cancelled}});
    };
    _presenter->ShowSignIn(std::move(onSignIn), std::move(onCancel));
}

// Asks the backend only while no account is known and no lookup has succeeded; otherwise the
// answer comes from memory.
void StoreClient::CurrentUser(UserCallback done) {
    if (!_started) return Answer(std::move(done), {});
    if (_account || _sessionResumed) {
        return Answer(std::move(done), _account ? UserResult{_account->user, std::nullopt} : UserResult{});
    }
    auto alive = _owner.Token();
    _backend->ResumeSession([this, alive, done = std::move(done)](BackendResult<BackendAccount> result) mutable {
        _poster([this, alive, done = std::move(done), result = std::move(result)]() mutable {
            if (!tasks::Owner::Alive(alive)) return;
            // Finding nobody counts as a successful lookup, so later calls answer empty without
            // asking again. An error leaves the flag unset and the next call retries.
            if (!result.error) _sessionResumed = true;
            // A login that finished meanwhile is newer than the stored session.
            if (result.value && !_account) _account = std::move(result.value);
            UserResult answer;
            if (result.error) {
                answer.error = result.error;
            } else if (_account) {
                answer.user = _account->user;
            }
            if (done) done(answer);
        });
    });
}

// SignedInUser is null as soon as this returns, and cloud calls made from then on answer
// NotSignedIn, even though the backend has yet to report back.
void StoreClient::SignOut(DoneCallback done) {
    if (!_started) {
        engine::Log::Warning("store: sign-out before Start; no answer");
        return;
    }
    _account.reset();
    _sessionResumed = true;  // the stored session is gone too; never resume it this run
    auto alive = _owner.Token();
    _backend->SignOut([this, alive, done = std::move(done)](BackendResult<bool> result) mutable {
        _poster([alive, done = std::move(done), result = std::move(result)] {
            if (tasks::Owner::Alive(alive) && done) done(result.value ? std::nullopt : result.error);
        });
    });
}

// ---- archives, statistics, boards ------------------------------------------------------

template <class T>
BackendDone<T> StoreClient::OnMain(ResultCallback<T> done) {
    // Copies the token and the poster instead of capturing `this`, so the completion can run on a
    // backend thread without reading the client's members. The token is tested inside the posted
    // task, on the main thread, where the client is used.
    auto alive = _owner.Token();
    Poster poster = _poster;
    return [alive, poster, done = std::move(done)](BackendResult<T> result) mutable {
        poster([alive, done = std::move(done), result = std::move(result)]() mutable {
            if (tasks::Owner::Alive(alive) && done) done(std::move(result));
        });
    };
}

// Takes `done` by const reference and copies it only for the refusal, so callers can still move it
// afterwards. The refusal goes through OnMain too and thus arrives later, like a real answer.
template <class T>
bool StoreClient::RequireAccount(const ResultCallback<T>& done) {
    if (!_started) {
        engine::Log::Warning("store: cloud call before Start; no answer");
        return false;
    }
    if (_account) return true;
    OnMain<T>(done)(BackendResult<T>{std::nullopt, StoreError{StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn}});
    return false;
}

// This and the next five calls share one pattern: the account check must come first, and only then
// are `done` and the other arguments moved into the backend call.
void StoreClient::ListArchives(ResultCallback<std::vector<ArchiveRecord>> done) {
    if (RequireAccount(done)) _backend->ListArchives(OnMain(std::move(done)));
}

void StoreClient::CreateArchive(ArchiveUpload upload, ResultCallback<ArchiveRecord> done) {
    if (RequireAccount(done)) _backend->CreateArchive(std::move(upload), OnMain(std::move(done)));
}

void StoreClient::DeleteArchive(const std::string& archiveId, ResultCallback<bool> done) {
    if (RequireAccount(done)) _backend->DeleteArchive(archiveId, OnMain(std::move(done)));
}

void StoreClient::UpdateStatistics(std::map<std::string, double> values, bool overwrite, ResultCallback<bool> done) {
    if (RequireAccount(done)) _backend->UpdateStatistics(std::move(values), overwrite, OnMain(std::move(done)));
}

void StoreClient::ReadLeaderboard(const std::string& statistic, int skip, int limit,
                                  ResultCallback<std::vector<RankingEntry>> done) {
    if (RequireAccount(done)) _backend->ReadLeaderboard(statistic, skip, limit, OnMain(std::move(done)));
}

void StoreClient::FetchUser(const std::string& objectId, ResultCallback<UserProfile> done) {
    if (RequireAccount(done)) _backend->FetchUser(objectId, OnMain(std::move(done)));
}

// Needs Start but no signed-in account, unlike the cloud calls above.
void StoreClient::Fetch(const std::string& url, std::function<void(HttpResponse)> done) {
    if (!_started) {
        engine::Log::Warning("store: download before Start; no answer");
        return;
    }
    if (!_downloads) {
        _downloads = std::make_unique<HttpWorker>();
        _downloadSession = std::make_shared<HttpSession>();
    }
    // The request is filled in here on the main thread, so the worker reads neither the settings
    // nor the backend.
    HttpRequest request;
    request.url = url;
    request.timeouts = HttpTimeouts::FromSettings();
    request.fileRoot = _backend->LocalFileRoot();
    auto alive = _owner.Token();
    Poster poster = _poster;
    // Points into the worker object, so it is valid only as long as `_downloads` lives; the
    // destructor joins the worker before that object goes.
    const std::atomic<bool>* cancelled = &_downloads->Cancelled();
    _downloads->Post([request = std::move(request), session = _downloadSession, alive, poster, cancelled,
                      done = std::move(done)]() mutable {
        HttpResponse response = session->Perform(request, cancelled);
        poster([alive, done = std::move(done), response = std::move(response)]() mutable {
            if (tasks::Owner::Alive(alive) && done) done(std::move(response));
        });
    });
}

}  // namespace store
