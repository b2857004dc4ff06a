#include "game/services/StoreSDK.h"

#include <utility>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "game/core/Global.h"
#include "game/core/Observable.h"
#include "game/services/SdkManager.h"

namespace game {

namespace {

// The store platform's name followed by "登录成功".
constexpr const char* kLoginMessage = "商店登录成功";
constexpr const char* kAnalyticsChannel = "tarquell";

int RegionFromSettings() {
    const std::optional<std::string> region = engine::Settings::Get("store.region");
    if (!region || *region == "0") return 0;
    if (*region == "1") return 1;
    engine::Log::Warning("StoreSDK: setting \"store.region\" must be 0 (mainland China) or 1 (international); using 0");
    return 0;
}

bool IsQuitCode(int code) {
    return code == store::AntiAddictionCode::PeriodRestricted || code == store::AntiAddictionCode::DurationLimited ||
           code == store::AntiAddictionCode::RealNameClosed;
}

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

StoreSDK::~StoreSDK() {
    *_alive = false;
    if (_ticking) Observable::OnUpdate.Remove(Action<>(this, &StoreSDK::Tick));
}

void StoreSDK::InstallAsStoreChannel(store::ISheetPresenter* presenter) {
    SdkManager::SetChannelFactory([presenter]() -> std::unique_ptr<Sdk::IChannel> {
        auto channel = std::make_unique<StoreSDK>();
        channel->SetSheetPresenter(presenter);
        return channel;
    });
}

void StoreSDK::SetEnvironment(store::StoreEnvironment environment) {
    if (_initialised) {
        engine::Log::Error("StoreSDK::SetEnvironment after OnInitialize is ignored");
        return;
    }
    _environment = std::move(environment);
}

void StoreSDK::SetSheetPresenter(store::ISheetPresenter* presenter) { _client.SetSheetPresenter(presenter); }

template <class F>
auto StoreSDK::Guarded(F body) {
    std::weak_ptr<bool> alive = _alive;
    return [alive, body = std::move(body)](auto&&... args) mutable {
        if (auto lock = alive.lock(); lock && *lock) body(std::forward<decltype(args)>(args)...);
    };
}

void StoreSDK::Later(std::function<void()> body) {
    auto run = Guarded(std::move(body));
    if (_environment.poster)
        _environment.poster(std::move(run));
    else
        SdkManager::Post(std::move(run));
}

void StoreSDK::LogStoreError(const store::StoreError& error) {
    engine::Log::Warning("encounter exception:" + std::to_string(error.code) + " message:" + error.message);
    if (error.code == kCancelledCode) engine::Log::Info("登录取消");
}

// ---- start-up -------------------------------------------------------------------------

void StoreSDK::OnInitialize() {
    if (_initialised) return;
    _initialised = true;
    if (_clientId.empty()) engine::Log::Warning("StoreSDK: setting \"store.clientId\" is missing");
    if (_clientToken.empty()) engine::Log::Warning("StoreSDK: setting \"store.clientToken\" is missing");

    store::StoreEnvironment environment = std::move(_environment);
    if (!environment.poster) environment.poster = [](std::function<void()> fn) { SdkManager::Post(std::move(fn)); };
    if (!environment.backend && environment.dataFolder.empty()) environment.dataFolder = engine::Platform::DataFolder();
    _environment.poster = environment.poster;  // the channel's own hand-offs use the same queue

    // 1. Service configuration and start.
    store::StoreConfig config{_clientId, _clientToken, _serverUrl, _regionType};
    if (!_client.Start(config, std::move(environment))) {
        engine::Log::Warning("StoreSDK: store services are off; logins answer as not signed in");
        return;
    }
    // 2. Login module.
    if (_regionType == 0)
        _client.InitLogin(_clientId);
    else
        _client.InitLogin(_clientId, /*notMainland=*/true, /*roundCorners=*/true);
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
    if (!_loginResponse || _loginResponse->name.empty()) return std::nullopt;
    return _loginResponse->name;
}

void StoreSDK::OnLogin(Sdk::LoginCallback onResponse) { LoginWithStore(Sdk::LoginRequest{std::move(onResponse)}); }

void StoreSDK::LoginWithStore(Sdk::LoginRequest request) {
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
        if (!result.user) {
            LogStoreError(result.error.value_or(store::StoreError{0, "login answered without a user"}));
            finish();
            return;
        }
        engine::Log::Info("login sucess:" + result.user->ToString());
        OnLoginResponse([finish](const std::optional<store::StoreError>& error) {
            if (error) LogStoreError(*error);
            finish();
        });
    }));
}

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
        if (done) done(std::nullopt);
    }));
}

void StoreSDK::OnLogout() { Logout(); }

void StoreSDK::Logout() {
    _loginResponse.reset();
    if (!_client.IsStarted()) return;
    _client.AnalyticsClearUser();
    _client.ExitAntiAddiction();
    _client.SignOut([](const std::optional<store::StoreError>& error) {
        if (error) engine::Log::Warning("StoreSDK: sign-out failed: " + std::to_string(error->code) + " " + error->message);
    });
}

// ---- anti-addiction -------------------------------------------------------------------

void StoreSDK::OnAntiAddictionCallback(int code, const std::string& errorMsg) {
    if (IsQuitCode(code)) Global::Quit();
    engine::Log::Info("code: " + std::to_string(code) + " error Message: " + errorMsg);
}

void StoreSDK::StartTimer() { _client.EnterGame(); }

void StoreSDK::StopTimer() { _client.LeaveGame(); }

// ---- archives and boards (not offered yet) ---------------------------------------------

void StoreSDK::InitArchive(const std::string& filePath, Sdk::ArchiveCallback onCompleted) {
    _gameFilePath = filePath;
    if (onCompleted) Later([cb = std::move(onCompleted)] { cb(std::nullopt); });
}

void StoreSDK::SaveArchive(const std::string& json, Sdk::SaveCallback onDone) {
    if (onDone) Later([cb = std::move(onDone)] { cb(Sdk::SaveOutcome::NotAvailable); });
}

void StoreSDK::UpdateScore(const std::string& rankType, int score) {
    engine::Log::Warning("StoreSDK: leaderboards are not available; score for \"" + rankType + "\" not sent");
}

void StoreSDK::UpdateLeaderBoard(const std::string& rankType, Sdk::LeaderBoardCallback onUpdate, int limit) {
    engine::Log::Warning("StoreSDK: leaderboards are not available; board \"" + rankType + "\" not read");
}

}  // namespace game
