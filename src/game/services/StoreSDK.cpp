// [SECTION] index: construction and the store seam · start-up · login · anti-addiction ·
// archives · leaderboards
#include "game/services/StoreSDK.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "game/core/Global.h"
#include "game/core/Observable.h"
#include "game/services/SdkManager.h"
#include "game/ui/UISystem.h"
#include "store/StoreService.h"

namespace game {

namespace {

// The store platform's name followed by "登录成功".
constexpr const char* kLoginMessage = "商店登录成功";
constexpr const char* kAnalyticsChannel = "tarquell";
// Tips (phrase keys) for the player when the cloud fails.
constexpr const char* kUnreachableTip = "云服务暂时无法连接";
constexpr const char* kArchiveUnreadableTip = "云存档读取失败";
constexpr float kTipSeconds = 2.0f;

// A missing setting or "0" gives 0 and "1" gives 1. Any other text, such as "2" or "01", logs a
// warning and falls back to 0.
int RegionFromSettings() {
    const std::optional<std::string> region = engine::Settings::Get("store.region");
    if (!region || *region == "0") return 0;
    if (*region == "1") return 1;
    engine::Log::Warning("StoreSDK: setting \"store.region\" must be 0 (mainland China) or 1 (international); using 0");
    return 0;
}

// The three codes on which OnAntiAddictionCallback calls Global::Quit. SwitchAccount is not among
// them and is handled there separately.
bool IsQuitCode(int code) {
    return code == store::AntiAddictionCode::PeriodRestricted || code == store::AntiAddictionCode::DurationLimited ||
           code == store::AntiAddictionCode::RealNameClosed;
}

// A missing nickname or avatar becomes the empty string, which these records use for "absent";
// Username() turns an empty name back into none.
Sdk::LoginResponse BuildResponse(const store::StoreUser& user) {
    Sdk::LoginResponse response;
    response.isSuccess = true;
    response.msg = kLoginMessage;
    response.uid = user.ObjectId();
    response.name = user.GetString("nickname").value_or("");
    response.accessToken = user.SessionToken();
    response.headUrl = user.GetString("avatar").value_or("");
    return response;
}

}  // namespace

StoreSDK::StoreSDK()
    : StoreSDK(engine::Settings::GetString("store.clientId"), engine::Settings::GetString("store.clientToken"),
               engine::Settings::GetString("store.serverUrl"), RegionFromSettings()) {}

StoreSDK::StoreSDK(std::string clientId, std::string clientToken, std::string serverUrl, int region)
    : _clientId(std::move(clientId)),
      _clientToken(std::move(clientToken)),
      _serverUrl(std::move(serverUrl)),
      _regionType(region) {}

// Callbacks wrapped by Guarded may capture this, so they are cancelled before the members go.
// Remove gets a newly built Action naming the same object and method as the one added in
// OnInitialize; _ticking tells whether that subscription was ever made.
StoreSDK::~StoreSDK() {
    _owner.CancelAll();
    if (_ticking) Observable::OnUpdate.Remove(Action<>(this, &StoreSDK::Tick));
}

void StoreSDK::InstallAsStoreChannel(store::ISheetPresenter* presenter) {
    // The factory runs inside SdkManager's constructor, so it must be installed before the first
    // Ins(), and again after SdkManager::Reset, which clears it. The lambda holds the raw
    // presenter pointer, which must still be valid whenever a channel is made.
    SdkManager::SetChannelFactory([presenter]() -> std::unique_ptr<Sdk::IChannel> {
        auto channel = std::make_unique<StoreSDK>();
        channel->SetSheetPresenter(presenter);
        return channel;
    });
}

void StoreSDK::SetEnvironment(store::StoreEnvironment environment) {
    // OnInitialize hands the environment to the client, so a later change could no longer reach
    // it.
    if (_initialised) {
        engine::Log::Error("StoreSDK::SetEnvironment after OnInitialize is ignored");
        return;
    }
    _environment = std::move(environment);
}

void StoreSDK::SetSheetPresenter(store::ISheetPresenter* presenter) { _client.SetSheetPresenter(presenter); }

template <class F>
auto StoreSDK::Guarded(F body) {
    // Ties the callback to _owner, whose CancelAll runs in the destructor. Client callbacks that
    // capture this must be wrapped here.
    return _owner.Guard(std::move(body));
}

// Queues the channel's own answers. Before OnInitialize the environment may have no poster, and
// SdkManager::Post takes over.
void StoreSDK::Later(std::function<void()> body) {
    auto run = Guarded(std::move(body));
    if (_environment.poster) _environment.poster(std::move(run));
    else SdkManager::Post(std::move(run));
}

void StoreSDK::LogStoreError(const store::StoreError& error) {
    engine::Log::Warning("encounter exception:" + std::to_string(error.code) + " message:" + error.message);
    if (error.code == kCancelledCode) engine::Log::Info("登录取消");
}

// ---- start-up -------------------------------------------------------------------------

void StoreSDK::OnInitialize() {
    if (_initialised) return;
    // Set before the start is tried, so a failed Start is not repeated by a second call. Whether
    // the services run is asked of _client.IsStarted(), not of this flag.
    _initialised = true;
    if (_clientId.empty()) engine::Log::Warning("StoreSDK: setting \"store.clientId\" is missing");
    if (_clientToken.empty()) engine::Log::Warning("StoreSDK: setting \"store.clientToken\" is missing");

    // Defaults fill only what was left out: the poster becomes SdkManager::Post, and the
    // platform's data folder is used only when neither a backend nor a folder was given. The move
    // takes the poster out of _environment, so it has to be copied back before Start takes the
    // local object.
    store::StoreEnvironment environment = std::move(_environment);
    if (!environment.poster) environment.poster = [](std::function<void()> fn) { SdkManager::Post(std::move(fn)); };
    if (!environment.backend && environment.dataFolder.empty()) environment.dataFolder = engine::Platform::DataFolder();
    _environment.poster = environment.poster;  // the channel's own hand-offs use the same queue

    // 1. Service configuration and start.
    store::StoreConfig config{_clientId, _clientToken, _serverUrl, _regionType};
    // On failure the login, analytics and anti-addiction modules are not set up and Tick is not
    // subscribed. The operations test IsStarted() and then answer on their own or do nothing.
    if (!_client.Start(config, std::move(environment))) {
        engine::Log::Warning("StoreSDK: store services are off; logins answer as not signed in");
        return;
    }
    // 2. Login module.
    if (_regionType == 0) _client.InitLogin(_clientId);
    else _client.InitLogin(_clientId, /*notMainland=*/true, /*roundCorners=*/true);
    // 3. Analytics.
    _client.InitAnalytics(_clientId, kAnalyticsChannel, std::nullopt, /*mainland=*/true);
    _client.SetAnalyticsAutoReportLevel(store::AnalyticsLogLevel::Error);
    // 4. Anti-addiction.
    store::AntiAddictionConfig antiAddiction{_clientId, /*useStoreLogin=*/true, /*showSwitchAccount=*/false};
    _client.InitAntiAddiction(antiAddiction, Guarded([this](int code, const std::string& message) {
                                  OnAntiAddictionCallback(code, message);
                              }));

    Observable::OnUpdate.Add(Action<>(this, &StoreSDK::Tick));
    _ticking = true;
}

void StoreSDK::Tick() { _client.Tick(); }

// ---- login ----------------------------------------------------------------------------

std::optional<std::string> StoreSDK::Username() const {
    // An account without a nickname also reads as none here, so none alone does not prove that
    // nobody is signed in.
    if (!_loginResponse || _loginResponse->name.empty()) return std::nullopt;
    return _loginResponse->name;
}

void StoreSDK::OnLogin(Sdk::LoginCallback onResponse) { LoginWithStore(Sdk::LoginRequest{std::move(onResponse)}); }

// Runs the client's login and then reads the account through OnLoginResponse before answering.
// Each path ends in finish, which passes on whatever _loginResponse holds at that moment.
void StoreSDK::LoginWithStore(Sdk::LoginRequest request) {
    // finish is copied into several nested callbacks; the shared pointer lets the copies use one
    // callback object instead of duplicating it.
    auto answer = std::make_shared<Sdk::LoginCallback>(std::move(request.onResponse));
    auto finish = [this, answer] {
        if (*answer) (*answer)(_loginResponse);
    };
    if (!_client.IsStarted()) {
        // The store client never answers before a successful start; the login screen must.
        engine::Log::Warning("StoreSDK: login while the store services are off");
        Later(finish);
        return;
    }
    _client.Login(Guarded([this, finish](const store::UserResult& result) {
        // Success is judged by the user alone. An answer with neither user nor error is logged as
        // error 0, so the log still shows why the login ended.
        if (!result.user) {
            LogStoreError(result.error.value_or(store::StoreError{0, "login answered without a user"}));
            finish();
            return;
        }
        engine::Log::Info("login sucess:" + result.user->ToString());
        // The answer waits for this second read, because _loginResponse is filled there and finish
        // would otherwise deliver the old value.
        OnLoginResponse([finish](const std::optional<store::StoreError>& error) {
            if (error) LogStoreError(*error);
            finish();
        });
    }));
}

// Asks for the account already held instead of starting a login. An error, no user and a user are
// three separate outcomes, and each of them ends in finish.
void StoreSDK::AutoLogin(Sdk::LoginCallback onResponse) {
    auto answer = std::make_shared<Sdk::LoginCallback>(std::move(onResponse));
    auto finish = [this, answer] {
        if (*answer) (*answer)(_loginResponse);
    };
    if (!_client.IsStarted()) {
        engine::Log::Warning("StoreSDK: silent login while the store services are off");
        Later(finish);
        return;
    }
    _client.CurrentUser(Guarded([this, finish](const store::UserResult& result) {
        if (result.error) {
            LogStoreError(*result.error);
            finish();
            return;
        }
        // No user and no error is an ordinary result here, so it gets an info line, whereas
        // LoginWithStore turns the same answer into an error.
        if (!result.user) {
            engine::Log::Info("当前未登录");
            finish();
            return;
        }
        engine::Log::Info("已登录");
        OnLoginResponse([finish](const std::optional<store::StoreError>& error) {
            if (error) LogStoreError(*error);
            finish();
        });
    }));
}

// Shared last step of both logins. It reads the current user, replaces _loginResponse, and then
// gives analytics and anti-addiction that account's id. On success done gets none; when no user
// can be read it gets an error and _loginResponse keeps its earlier value.
void StoreSDK::OnLoginResponse(std::function<void(const std::optional<store::StoreError>&)> done) {
    _client.CurrentUser(Guarded([this, done = std::move(done)](const store::UserResult& result) {
        if (!result.user) {
            // Signed out between the login and this read: keep what was there.
            if (done) done(result.error.value_or(store::StoreError{0, "no signed-in user to read"}));
            return;
        }
        _loginResponse = BuildResponse(*result.user);
        _client.AnalyticsSetUser(_loginResponse->uid);
        if (!_loginResponse->name.empty()) _client.AnalyticsSetName(_loginResponse->name);
        _client.StartAntiAddiction(result.user->ObjectId());
        engine::Log::Info("LoginResponse  " + _loginResponse->ToString());
        // Signed in from this device's memory while the service is unreachable: the game
        // plays with what it has here, and says so.
        if (const auto* offline = result.user->Get("offline");
            offline && std::get_if<bool>(offline) && *std::get_if<bool>(offline)) {
            Tell(kUnreachableTip);
        }
        // Called last, so the caller finds _loginResponse filled and the anti-addiction start
        // already requested.
        if (done) done(std::nullopt);
    }));
}

void StoreSDK::OnLogout() { Logout(); }

void StoreSDK::Logout() {
    // Cleared before the store is asked, so Username() reads none at once, even if the sign-out
    // fails or is still on its way. This also happens when the services are off.
    _loginResponse.reset();
    if (!_client.IsStarted()) return;
    _client.AnalyticsClearUser();
    _client.ExitAntiAddiction();
    // The callback captures nothing of the channel, so unlike the others it needs no guard and may
    // run after the channel is gone.
    _client.SignOut([](const std::optional<store::StoreError>& error) {
        if (error)
            engine::Log::Warning("StoreSDK: sign-out failed: " + std::to_string(error->code) + " " + error->message);
    });
}

// ---- anti-addiction -------------------------------------------------------------------

void StoreSDK::OnAntiAddictionCallback(int code, const std::string& errorMsg) {
    if (IsQuitCode(code)) Global::Quit();
    engine::Log::Info("code: " + std::to_string(code) + " error Message: " + errorMsg);
    if (code == store::AntiAddictionCode::SwitchAccount) Global::SwitchAccount();
}

void StoreSDK::StartTimer() { _client.EnterGame(); }

void StoreSDK::StopTimer() { _client.LeaveGame(); }

// ---- archives -------------------------------------------------------------------------

namespace {

// The shape of a save document: a non-empty JSON array of {"TypeName": text,
// "Elements": [...]} entries. Anything else (an error page, half a body) is no archive.
bool IsSaveDocument(const std::string& text) {
    // The false argument turns parse exceptions off: broken text gives a discarded value, which is
    // not an array and so fails the next test.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_array() || doc.empty()) return false;
    for (const auto& entry : doc) {
        if (!entry.is_object()) return false;
        auto name = entry.find("TypeName");
        auto elements = entry.find("Elements");
        // The array may be empty but must be there: [{"TypeName":"A","Elements":[]}] passes, while
        // [{"TypeName":"A"}] is refused. One bad entry refuses the whole document.
        if (name == entry.end() || !name->is_string() || elements == entry.end() || !elements->is_array()) return false;
    }
    return true;
}

// The URL without its last path segment: the file key is the file's only credential.
std::string RedactedUrl(const std::string& url) {
    const size_t slash = url.rfind('/');
    const size_t scheme = url.find("://");
    if (slash == std::string::npos || scheme == std::string::npos || slash < scheme + 3) return url;
    return url.substr(0, slash + 1) + "…";
}

std::string LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so tm_year 100 with tm_mon 0 prints as 2000-01.
    // The text is local time and carries no zone.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The text goes to the log, so fileUrl is left out: its last segment is what gives access to the
// file.
std::string RecordText(const store::ArchiveRecord& r) {
    return "Archive{id=" + r.id + ", name=" + r.name + ", summary=" + r.summary + ", modifiedAt=" + r.modifiedAt +
           ", size=" + std::to_string(r.fileSize) + "}";
}

// Casting a double beyond int's range is undefined, so both limits are tested before the cast.
// 12.9 gives 12, -12.9 gives -12 and 3e9 gives 2147483647. NaN would pass both range tests
// unnoticed and is therefore caught first.
int TruncatedScore(double value) {
    if (!(value == value)) return 0;  // NaN
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);  // toward zero
}

}  // namespace

// The phrase is logged in every case, but the tip needs a UISystem, so a call without one still
// leaves a trace.
void StoreSDK::Tell(const std::string& phraseKey) {
    engine::Log::Warning("StoreSDK: " + phraseKey);
    if (auto* ui = UISystem::Ins()) ui->ShowTips(phraseKey, kTipSeconds);
}

// Lists the account's archives, remembers the newest and downloads it through RequestArchive.
// onCompleted gets the document text, or none when there is no login, no archive, or a failed
// listing or download. It needs _loginResponse, so a login must have completed first.
void StoreSDK::InitArchive(const std::string& filePath, Sdk::ArchiveCallback onCompleted) {
    _gameFilePath = filePath;
    auto answer = std::make_shared<Sdk::ArchiveCallback>(std::move(onCompleted));
    auto finish = [answer](std::optional<std::string> text) {
        if (*answer) (*answer)(std::move(text));
    };
    if (!_client.IsStarted() || !_loginResponse) {
        engine::Log::Warning("StoreSDK: no cloud archive without a signed-in store account");
        // Queued, so that the caller is not answered from inside its own InitArchive call.
        Later([finish] { finish(std::nullopt); });
        return;
    }
    _client.ListArchives(Guarded([this, finish](store::BackendResult<std::vector<store::ArchiveRecord>> result) {
        if (!result.value) {
            const store::StoreError error = result.error.value_or(store::StoreError{0, "no answer"});
            engine::Log::Error("StoreSDK: the cloud archives could not be listed: " + std::to_string(error.code) + " " +
                               error.message);
            // Only the Unreachable code blames the connection; every other listing error is shown
            // as an unreadable archive.
            Tell(error.code == store::StoreErrorCode::Unreachable ? kUnreachableTip : kArchiveUnreadableTip);
            finish(std::nullopt);
            return;
        }
        // The service lists oldest first, so the last is the newest.
        if (!result.value->empty()) _currentUserGameSave = result.value->back();
        engine::Log::Info("云存档数量:" + std::to_string(result.value->size()));
        if (!_currentUserGameSave) {
            finish(std::nullopt);
            return;
        }
        engine::Log::Info(RecordText(*_currentUserGameSave));
        // The record is already remembered at this point, so SaveArchive and DeleteArchive know of
        // it even if the download fails.
        RequestArchive(_currentUserGameSave->fileUrl, [finish](std::optional<std::string> text) {
            if (!text) {
                engine::Log::Info("RequestArchive Exception");
                engine::Log::Error("StoreSDK: the cloud archive was not loaded; the local data stays as it is");
                Tell(kArchiveUnreadableTip);
            }
            finish(std::move(text));
        });
    }));
}

// Downloads one archive file and checks it. onDone gets the text only if the response is Ok, the
// body is not empty and IsSaveDocument accepts it. Each refusal logs its own reason, but the
// caller sees the same none for all of them.
void StoreSDK::RequestArchive(const std::string& url, std::function<void(std::optional<std::string>)> onDone) {
    engine::Log::Info("archive url: " + RedactedUrl(url));
    if (!_client.IsStarted()) {
        engine::Log::Error("云存档下载异常: the store services are off");
        Later([onDone] {
            if (onDone) onDone(std::nullopt);
        });
        return;
    }
    _client.Fetch(
        url, Guarded([onDone](store::HttpResponse response) {
            std::optional<std::string> text;
            if (!response.Ok()) {
                engine::Log::Error("云存档下载异常: " + response.Describe() + (response.timedOut ? " (time-out)" : ""));
            } else if (response.body.empty()) {
                engine::Log::Error("云存档下载异常: the archive's game file is empty");
            } else if (!IsSaveDocument(response.body)) {
                engine::Log::Error("云存档下载异常: the archive's game file is not a save document (" +
                                   std::to_string(response.body.size()) + " bytes)");
            } else {
                // The body is handed on exactly as received; the JSON parsed by IsSaveDocument
                // served only for the check.
                text = std::move(response.body);
            }
            if (onDone) onDone(std::move(text));
        }));
}

// Uploads json as an additional record and leaves existing ones alone; SaveArchive builds on this
// and removes the older ones itself. onDone gets the stored record, or none if the upload was not
// attempted or failed.
void StoreSDK::CreateArchive(const std::string& json, std::function<void(std::optional<store::ArchiveRecord>)> onDone) {
    auto finish = [onDone](std::optional<store::ArchiveRecord> record) {
        if (onDone) onDone(std::move(record));
    };
    if (!_client.IsStarted() || !_loginResponse) {
        engine::Log::Warning("StoreSDK: CreateArchive without a signed-in store account; nothing uploaded");
        Later([finish] { finish(std::nullopt); });
        return;
    }
    if (json.empty()) {
        engine::Log::Warning("StoreSDK: CreateArchive with an empty document; nothing uploaded");
        Later([finish] { finish(std::nullopt); });
        return;
    }
    store::ArchiveUpload upload;
    // The store refuses a record without a name: an account without a display name is
    // named after its uid.
    upload.name = _loginResponse->name.empty() ? _loginResponse->uid : _loginResponse->name;
    upload.summary = _loginResponse->uid;
    upload.modifiedAt = LocalNow();
    upload.file = json;
    _client.CreateArchive(
        std::move(upload), Guarded([this, finish](store::BackendResult<store::ArchiveRecord> result) {
            if (!result.value) {
                const store::StoreError error = result.error.value_or(store::StoreError{0, "no answer"});
                engine::Log::Error("StoreSDK: the cloud archive was not uploaded: " + std::to_string(error.code) + " " +
                                   error.message);
                finish(std::nullopt);
                return;
            }
            // Copied, not moved, because the record is still logged and handed to finish below.
            // From here on DeleteArchive targets the new record.
            _currentUserGameSave = result.value;
            engine::Log::Info("CreateArchive " + RecordText(*result.value));
            finish(std::move(result.value));
        }));
}

// Uploads first and tidies up afterwards. NotAvailable means nothing was sent, Failed means the
// upload gave no record, and Success means the new archive is stored, even if older ones could not
// be listed or deleted.
void StoreSDK::SaveArchive(const std::string& json, Sdk::SaveCallback onDone) {
    // Every outcome passes through Later, so onDone runs from the queue and not inside the call or
    // a client callback.
    auto answer = [this, onDone](Sdk::SaveOutcome outcome) {
        if (onDone) Later([onDone, outcome] { onDone(outcome); });
    };
    if (!_client.IsStarted() || !_loginResponse || json.empty()) {
        engine::Log::Warning("StoreSDK: SaveArchive without a signed-in store account or a document; nothing uploaded");
        answer(Sdk::SaveOutcome::NotAvailable);
        return;
    }
    // Must be read before the upload: CreateArchive sets _currentUserGameSave on success, so a
    // later look would find a record even after the very first upload.
    const bool replace = _currentUserGameSave.has_value();
    // The new archive first: the older ones go only once it is stored.
    CreateArchive(json, [this, answer, replace](std::optional<store::ArchiveRecord> created) {
        if (!created) return answer(Sdk::SaveOutcome::Failed);
        if (!replace) return answer(Sdk::SaveOutcome::Success);
        const std::string keep = created->id;
        // Listing afresh, rather than deleting only the remembered record, also catches archives
        // left over from earlier deletions that failed.
        _client.ListArchives(
            Guarded([this, answer, keep](store::BackendResult<std::vector<store::ArchiveRecord>> list) {
                if (!list.value) {
                    engine::Log::Warning("StoreSDK: the older cloud archives could not be listed; they stay");
                    return answer(Sdk::SaveOutcome::Success);
                }
                DeleteOthers(std::move(*list.value), keep, [answer] { answer(Sdk::SaveOutcome::Success); });
            }));
    });
}

// Deletes one record per call and goes on from the delete's answer, so the requests run one after
// another. With keepId c and records a, b, c it deletes a, then b, then skips c, finds the list
// empty and calls done.
void StoreSDK::DeleteOthers(std::vector<store::ArchiveRecord> records, std::string keepId, std::function<void()> done) {
    while (!records.empty() && records.front().id == keepId) records.erase(records.begin());
    if (records.empty()) return done();
    // A copy, because the erase below would invalidate a reference, and the id is still needed
    // when the answer arrives.
    const store::ArchiveRecord next = records.front();
    records.erase(records.begin());
    _client.DeleteArchive(
        next.id,
        Guarded([this, records = std::move(records), keepId, done, next](store::BackendResult<bool> result) mutable {
            if (!result.value) {
                // The new archive is stored and listed last; what is left only waits for the next upload.
                engine::Log::Warning("StoreSDK: an older cloud archive could not be deleted: " +
                                     (result.error ? result.error->message : std::string("no answer")));
                // One failure ends the chain, but done still runs, so SaveArchive gets its answer.
                return done();
            }
            engine::Log::Info("DeleteArchive " + next.id);
            DeleteOthers(std::move(records), keepId, done);
        }));
}

void StoreSDK::DeleteArchive() {
    if (!_currentUserGameSave || !_client.IsStarted()) {
        engine::Log::Warning("StoreSDK: DeleteArchive without an archive of the player's own");
        return;
    }
    // Copied, because _currentUserGameSave may hold another record by the time the answer comes.
    const std::string id = _currentUserGameSave->id;
    _client.DeleteArchive(id, Guarded([this, id](store::BackendResult<bool> result) {
                              if (!result.value) {
                                  engine::Log::Error("StoreSDK: DeleteArchive failed: " +
                                                     (result.error ? result.error->message : std::string("no answer")));
                                  return;
                              }
                              // An upload may have replaced the remembered record while the
                              // deletion was under way, so it is forgotten only if it is still the
                              // deleted one. After a failed deletion it stays, and the call can be
                              // repeated.
                              if (_currentUserGameSave && _currentUserGameSave->id == id) _currentUserGameSave.reset();
                              engine::Log::Info("DeleteArchive " + id);
                          }));
}

// ---- leaderboards -------------------------------------------------------------------------

void StoreSDK::ShowLeaderboardUI(const std::string& rankType) {
    engine::Log::Info("商店没有内置排行榜界面: " + rankType);
}

void StoreSDK::UpdateScore(const std::string& rankType, int score) {
    engine::Log::Info("UpdateScore  type:" + rankType + "  score:" + std::to_string(score));
    if (!_client.IsStarted() || !_loginResponse) {
        engine::Log::Warning("StoreSDK: UpdateScore without a signed-in store account; not sent");
        return;
    }
    // A double holds every int exactly, so the score loses nothing in the conversion.
    _client.UpdateStatistics(
        {{rankType, static_cast<double>(score)}}, /*overwrite=*/false,
        Guarded([rankType](store::BackendResult<bool> result) {
            if (!result.value) {
                engine::Log::Error("StoreSDK: UpdateScore " + rankType +
                                   " failed: " + (result.error ? result.error->message : std::string("no answer")));
            }
        }));
}

// Turns one board entry into a display row. The user name needs a request of its own, so the row
// arrives later, or as none when that user cannot be read.
void StoreSDK::CreateRankInfo(const store::RankingEntry& ranking, std::function<void(std::optional<RankInfo>)> onDone) {
    _client.FetchUser(ranking.user, Guarded([ranking, onDone](store::BackendResult<store::UserProfile> user) {
                          if (!user.value) {
                              engine::Log::Error("StoreSDK: the ranked user " + ranking.user + " could not be read: " +
                                                 (user.error ? user.error->message : std::string("no answer")));
                              if (onDone) onDone(std::nullopt);
                              return;
                          }
                          RankInfo row;
                          row.type = ranking.statistic;
                          // The entry's position starts at 0 and the rank at 1, so position 0
                          // becomes rank 1.
                          row.rank = ranking.position + 1;
                          row.score = TruncatedScore(ranking.value);
                          row.username = user.value->username;
                          if (onDone) onDone(row);
                      }));
}

// onUpdate runs only when everything could be read. Without a login, or after a failed read, there
// is just a log line, so a caller must not depend on being called.
void StoreSDK::UpdateLeaderBoard(const std::string& rankType, Sdk::LeaderBoardCallback onUpdate, int limit) {
    if (!_client.IsStarted() || !_loginResponse) {
        engine::Log::Warning("StoreSDK: UpdateLeaderBoard without a signed-in store account; board \"" + rankType +
                             "\" not read");
        return;
    }
    // Asks for up to kMaxBoardRead entries instead of limit, so that BuildRows can also find the
    // player's own entry below the top rows.
    _client.ReadLeaderboard(
        rankType, 0, store::kMaxBoardRead,
        Guarded([this, rankType, onUpdate, limit](store::BackendResult<std::vector<store::RankingEntry>> board) {
            if (!board.value) {
                engine::Log::Error("StoreSDK: board \"" + rankType + "\" could not be read: " +
                                   (board.error ? board.error->message : std::string("no answer")));
                return;
            }
            // A negative limit becomes 0 before the cast, since -1 as size_t would be enormous.
            // With 25 entries and limit 10 the count is 10; with 3 entries it is 3.
            const size_t count = std::min(board.value->size(), static_cast<size_t>(std::max(limit, 0)));
            BuildRows(std::move(*board.value), count, {}, onUpdate);
        }));
}

// Fetches the top rows one at a time, calling itself from each answer, which keeps them in board
// order. rows.size() doubles as the index of the next entry: with count 3 and one finished row,
// entries[1] comes next. When all are there, the player's own row is looked up.
void StoreSDK::BuildRows(std::vector<store::RankingEntry> entries, size_t count, std::vector<RankInfo> rows,
                         Sdk::LeaderBoardCallback onUpdate) {
    if (rows.size() < count) {
        // Copied, because entries itself is moved into the callback in the next statement.
        const store::RankingEntry entry = entries[rows.size()];
        CreateRankInfo(entry, [this, entries = std::move(entries), count, rows = std::move(rows),
                               onUpdate](std::optional<RankInfo> row) mutable {
            if (!row) return;  // logged; onUpdate is not called
            rows.push_back(std::move(*row));
            BuildRows(std::move(entries), count, std::move(rows), std::move(onUpdate));
        });
        return;
    }
    // Read only now, after the user requests: a logout in the meantime leaves uid empty, which
    // matches no entry, so own is none. It is also none if the player is not among the entries
    // read.
    const std::string uid = _loginResponse ? _loginResponse->uid : std::string();
    auto own = std::find_if(entries.begin(), entries.end(),
                            [&uid](const store::RankingEntry& e) { return !uid.empty() && e.user == uid; });
    if (own == entries.end()) {
        if (onUpdate) onUpdate(rows, std::nullopt);
        return;
    }
    // The own entry is fetched even if it is already among the top rows. If that read fails,
    // onUpdate is not called, although the top rows are complete.
    CreateRankInfo(*own, [rows = std::move(rows), onUpdate](std::optional<RankInfo> row) {
        if (!row) return;
        if (onUpdate) onUpdate(rows, row);
    });
}

}  // namespace game
