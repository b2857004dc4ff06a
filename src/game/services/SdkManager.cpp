/*
 * Keeps one lazily created manager that routes login, archive, score and advert calls to channel
 * objects. The constructor makes the store channel, but OnInitialize finds the roles on it, so
 * until then login and save calls take their no-role path. Login answers come back through
 * OnLoginResponse, which raises OnLoginResponseEvent, while archive answers go straight to the
 * caller's callback. The instance, factories and poster share the static _s, which Reset clears.
 */
#include "game/services/SdkManager.h"

#include "engine/Log.h"
#include "game/services/DevelopmentChannel.h"
#include "game/services/RuntimePermissions.h"

namespace game {

const std::vector<std::string>& SdkManager::Permissions() {
    static const std::vector<std::string> permissions = {
        "android.permission.INTERNET",
        "android.permission.ACCESS_NETWORK_STATE",
        "android.permission.WRITE_EXTERNAL_STORAGE",
        "android.permission.READ_EXTERNAL_STORAGE",
        "android.permission.READ_PHONE_STATE",
        "android.permission.REQUEST_INSTALL_PACKAGES",
        "android.permission.WAKE_LOCK",
        "android.permission.QUERY_ALL_PACKAGES",
    };
    return permissions;
}

SdkManager& SdkManager::Ins() {
    if (!_s.ins) _s.ins = std::make_unique<SdkManager>();
    return *_s.ins;
}

void SdkManager::Reset() {
    // The instance goes first, while the seams it may still call are set.
    _s.ins.reset();
    // Assigning in place clears the factories, the poster and the advert flag, while the public
    // isPlayingAd reference stays bound to the same object.
    _s = State{};
    RuntimePermissions::Reset();
}

SdkManager::SdkManager() {
    _channel = _s.channelFactory ? _s.channelFactory() : nullptr;
    // A factory that returns null counts like no factory at all.
    if (!_channel) _channel = std::make_unique<Sdk::DevelopmentChannel>();
}

SdkManager::~SdkManager() = default;

void SdkManager::Post(std::function<void()> fn) {
    if (_s.poster) _s.poster(std::move(fn));
    else DefaultPost(std::move(fn));
}

void SdkManager::SetChannel(std::unique_ptr<Sdk::IChannel> store) {
    // After OnInitialize the role pointers point into _channel, so replacing it would leave them
    // dangling.
    if (isInit) {
        engine::Log::Error("SdkManager::SetChannel after OnInitialize is ignored");
        return;
    }
    _channel = std::move(store);
}

std::optional<std::string> SdkManager::Username() const {
    if (!_loginChannel) return std::nullopt;
    return _loginChannel->Username();
}

void SdkManager::OnInitialize() {
    if (isInit) return;
    RuntimePermissions::Request(Permissions());
    if (_s.adsFactory) _adsChannel = _s.adsFactory();
    if (_adsChannel) _adsChannel->OnInitialize();
    if (_channel) {
        _channel->OnInitialize();
        // ILeaderBoardChannel and IAntiAddiction do not derive from IChannel, so these are
        // cross-casts that need dynamic_cast. A role the channel lacks gives null. The pointers
        // own nothing; _channel does.
        _saveChannel = dynamic_cast<Sdk::ISaveChannel*>(_channel.get());
        _leaderBoard = dynamic_cast<Sdk::ILeaderBoardChannel*>(_channel.get());
        _loginChannel = dynamic_cast<Sdk::ILoginChannel*>(_channel.get());
        _antiAddiction = dynamic_cast<Sdk::IAntiAddiction*>(_channel.get());
    }
    isInit = true;
}

void SdkManager::PlayExpressRewardVideoAd(std::function<void(int)> onCompleted) {
    // While the flag is set the request is dropped and onCompleted is not called; the same holds
    // when there is no advert channel.
    if (isPlayingAd) return;
    if (_adsChannel) {
        _adsChannel->PlayExpressRewardVideoAd(std::move(onCompleted));
        return;
    }
    engine::Log::Info("暂无广告接入");
}

void SdkManager::PlayExpressFullScreenVideoAd(std::function<void()> onCompleted) {
    if (isPlayingAd) return;
    if (_adsChannel) {
        _adsChannel->PlayExpressFullScreenVideoAd(std::move(onCompleted));
        return;
    }
    engine::Log::Info("暂无广告接入");
}

void SdkManager::ShowBannerAd() {
    if (_adsChannel) _adsChannel->ShowBannerAd();
}

// Without a login role a login still answers (absent), so the login screen offers its
// button again instead of waiting forever.
void SdkManager::AutoLogin() {
    if (!_loginChannel) {
        engine::Log::Warning("SdkManager: no login channel, login answered as not signed in");
        OnLoginResponse(std::nullopt);
        return;
    }
    // The channel decides when this runs. EditorLoginChannel answers inside the call, so
    // OnLoginResponseEvent can be raised before AutoLogin returns.
    _loginChannel->AutoLogin([this](const Sdk::LoginResult& r) { OnLoginResponse(r); });
}

void SdkManager::OnLogin() {
    if (!_loginChannel) {
        engine::Log::Warning("SdkManager: no login channel, login answered as not signed in");
        OnLoginResponse(std::nullopt);
        return;
    }
    _loginChannel->OnLogin([this](const Sdk::LoginResult& r) { OnLoginResponse(r); });
}

void SdkManager::OnLoginResponse(const Sdk::LoginResult& response) { OnLoginResponseEvent.Invoke(response); }

void SdkManager::OnLogout() {
    if (_loginChannel) _loginChannel->OnLogout();
    // Raised even without a login role, and as soon as the channel's OnLogout returns, without
    // waiting for a sign-out that finishes later.
    OnLogoutEvent.Invoke();
}

void SdkManager::InitArchive(const std::string& filePath, Sdk::ArchiveCallback onCompleted) {
    if (_saveChannel) {
        _saveChannel->InitArchive(filePath, std::move(onCompleted));
        return;
    }
    // The save file's load waits for this answer: "no archive" rather than silence.
    if (onCompleted) Post([cb = std::move(onCompleted)] { cb(std::nullopt); });
}

void SdkManager::CreateArchive(const std::string& json) {
    if (_saveChannel) _saveChannel->CreateArchive(json);
}

void SdkManager::SaveArchive(const std::string& json, Sdk::SaveCallback onDone) {
    if (_saveChannel) {
        _saveChannel->SaveArchive(json, std::move(onDone));
        return;
    }
    if (onDone) Post([cb = std::move(onDone)] { cb(Sdk::SaveOutcome::NotAvailable); });
}

void SdkManager::DeleteArchive() {
    if (_saveChannel) _saveChannel->DeleteArchive();
}

void SdkManager::UpdateScore(const std::string& rankType, int score) {
    if (_leaderBoard) _leaderBoard->UpdateScore(rankType, score);
}

void SdkManager::UpdateLeaderBoard(const std::string& rankType, Sdk::LeaderBoardCallback onUpdate) {
    // Asks for at most 10 top rows. Without a leaderboard role onUpdate is dropped uncalled.
    if (_leaderBoard) _leaderBoard->UpdateLeaderBoard(rankType, std::move(onUpdate), 10);
}

void SdkManager::OnAppQuit() {
    if (_channel) _channel->OnAppQuit();
    if (_adsChannel) _adsChannel->OnAppQuit();
}

}  // namespace game
