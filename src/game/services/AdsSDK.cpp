/*
 * Runs the game's video and banner adverts by turning network events into state changes on the
 * channel object. A video request takes a fresh token, sets the shared busy flag and hands the
 * network a load listener carrying that token. A successful load stops the time-out and attaches
 * an interaction listener, the cached event starts playback, and later events restore the music
 * and free the flag. Tokens let events of a superseded or abandoned request be told apart from
 * those of the current one. Initialisation must have been answered before requests work, and
 * per-frame ticks drive both the network and the time-out.
 */
#include "game/services/AdsSDK.h"

#include <utility>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "game/audio/SoundManager.h"
#include "game/core/Observable.h"
#include "game/services/SdkManager.h"

namespace game {

namespace {

using Handle = std::weak_ptr<AdsSDK*>;

// Turns a listener's weak handle into the channel, or null once the channel is destroyed. The
// handle watches a small shared cell that holds the channel's address, because the channel itself
// is not owned by a shared_ptr. The returned raw pointer does not keep the channel alive, so look
// it up again after running any callback that might destroy it.
AdsSDK* Owner(const Handle& handle) {
    auto alive = handle.lock();
    return alive ? *alive : nullptr;
}

// A missing key yields an empty string, so the log helpers need no check of their own.
std::string Info(const ads::MediaExtraInfo& extra, const char* key) {
    auto it = extra.find(key);
    return it == extra.end() ? std::string() : it->second;
}

// With neither key present the line still has its fixed shape, for instance "OnFullScreenAdLoad
// info:  expireTimestamp=,materialMetaIsFromPreload=".
std::string LoadInfo(const char* what, const ads::MediaExtraInfo& extra) {
    return std::string(what) + " info:  expireTimestamp=" + Info(extra, "expireTimestamp") +
           ",materialMetaIsFromPreload=" + Info(extra, "materialMetaIsFromPreload");
}

// ---- rewarded video ----------------------------------------------------------------------

class MyRewardAdInteractionListener final : public ads::IRewardAdInteractionListener {
public:
    // The advert is held weakly because it is itself handed this listener; a strong pointer back
    // could keep the two alive through each other.
    MyRewardAdInteractionListener(Handle adsSDK, uint64_t token, std::weak_ptr<ads::RewardVideoAd> ad,
                                  std::function<void(int)> onCompleted)
        : adsSDK(std::move(adsSDK)), _token(token), _ad(std::move(ad)), onCompleted(std::move(onCompleted)) {}

    void OnAdShow() override {
        engine::Log::Info("OnAdShow");
        if (AdsSDK* owner = Owner(adsSDK)) owner->VideoShown(true);
    }
    void OnAdVideoBarClick() override { engine::Log::Info("OnAdVideoBarClick"); }
    // Ends the advert's life on screen: drops the stored advert, lets the music go on and frees
    // the busy flag. The stored pointer is tested for null before the comparison, since an expired
    // _ad would otherwise compare equal to an empty rewardAd. If completion or a skip has already
    // released the token, the Release here does nothing.
    void OnAdClose() override {
        engine::Log::Info("OnAdClose");
        AdsSDK* owner = Owner(adsSDK);
        if (!owner) return;
        // Only this listener's own advert: a later request may hold another by now.
        if (owner->rewardAd && owner->rewardAd == _ad.lock()) {
            owner->rewardAd->Dispose();
            owner->rewardAd = nullptr;
        }
        owner->VideoShown(false);
        owner->Release(_token);
    }
    void OnVideoSkip() override {
        engine::Log::Info("OnVideoSkip");
        if (AdsSDK* owner = Owner(adsSDK)) {
            owner->VideoShown(false);
            owner->Release(_token);
        }
    }
    // Completion frees the busy flag but leaves the music paused and the advert stored; both wait
    // for OnAdClose, as the advert may still be on screen.
    void OnVideoComplete() override {
        engine::Log::Info("OnVideoComplete");
        if (AdsSDK* owner = Owner(adsSDK)) owner->Release(_token);
    }
    void OnVideoError() override {
        engine::Log::Info("OnVideoError");
        AdsSDK* owner = Owner(adsSDK);
        if (!owner) return;
        owner->VideoShown(false);
        // When a close is still to come, the flag stays set until OnAdClose releases it. Without
        // this branch, a network that sends no close after an error would leave the flag set for
        // good.
        if (!owner->NetworkClosesAfterVideoError()) owner->Release(_token);
    }
    void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName, int, float) override {
        engine::Log::Info(std::string("rewardVideoAd verify:") + (rewardVerify ? "True" : "False") +
                          " amount:" + std::to_string(rewardAmount) + " name:" + rewardName);
        // One reward per shown advert, however often the network verifies it.
        if (!rewardVerify || _granted || !Owner(adsSDK)) return;
        // Latched before the callback runs, so a second verification arriving from inside the
        // callback grants nothing. A verification saying false returns earlier and does not use up
        // the reward. The token is not consulted, which is why a verification after the close
        // still pays out.
        _granted = true;
        if (onCompleted) onCompleted(rewardAmount);
    }
    void OnRewardArrived(bool, int, const ads::MediaExtraInfo&) override {}

    Handle adsSDK;

private:
    // Compared with the channel's current token on release, so a late event of this advert cannot
    // free the flag for a newer request.
    uint64_t _token;
    std::weak_ptr<ads::RewardVideoAd> _ad;
    std::function<void(int)> onCompleted;
    bool _granted = false;
};

// Follows one rewarded request from load answer to playback. It passes its token and reward
// callback on to the interaction listener, which takes over once the video is shown.
class MyRewardVideoAdListener final : public ads::IRewardVideoAdListener {
public:
    MyRewardVideoAdListener(Handle adsSDK, uint64_t token, std::function<void(int)> onCompleted)
        : adsSDK(std::move(adsSDK)), _token(token), onCompleted(std::move(onCompleted)) {}

    void OnError(int code, const std::string& message) override {
        engine::Log::Error("OnRewardError: " + std::to_string(code) + " " + message);
        AdsSDK* owner = Owner(adsSDK);
        // An error for a request that timed out or was replaced is ignored here, so it cannot end
        // the wait of a newer one.
        if (!owner || !owner->IsAwaiting(_token)) return;
        owner->Answered(_token);
        owner->Release(_token);
    }
    void OnRewardVideoAdLoad(const std::shared_ptr<ads::RewardVideoAd>& ad) override {
        AdsSDK* owner = Owner(adsSDK);
        if (!owner || !ad) return;
        if (!owner->IsAwaiting(_token)) {
            engine::Log::Warning("OnRewardVideoAdLoad after the request was given up: the advert is dropped");
            // The advert was never stored in the channel, so this is the place where it has to be
            // disposed.
            ad->Dispose();
            return;
        }
        // Stops the time-out but keeps the token active, so the busy flag stays held through
        // caching and playback.
        owner->Answered(_token);
        SdkManager::isPlayingAd = true;
        engine::Log::Info(LoadInfo("OnRewardVideoAdLoad", ad->GetMediaExtraInfo()));
        engine::Log::Info("OnRewardVideoAdLoad");
        ad->SetRewardAdInteractionListener(
            std::make_shared<MyRewardAdInteractionListener>(adsSDK, _token, ad, onCompleted));
        owner->rewardAd = ad;
    }
    void OnExpressRewardVideoAdLoad(const std::shared_ptr<ads::RewardVideoAd>&) override {}
    // Logs and does nothing more; playback is started by the overload that receives the advert.
    void OnRewardVideoCached() override { engine::Log::Info("OnRewardVideoCached"); }
    void OnRewardVideoCached(const std::shared_ptr<ads::RewardVideoAd>& ad) override {
        AdsSDK* owner = Owner(adsSDK);
        // Playback starts at the cached event and not at load. The advert must still be the stored
        // one and its token still active: a newer rewarded request clears rewardAd, and a newer
        // full-screen request takes over the token, so either one stops an older advert from
        // showing.
        if (owner && ad && owner->rewardAd == ad && owner->IsActive(_token)) ad->ShowRewardVideoAd();
    }

    Handle adsSDK;

private:
    uint64_t _token;
    std::function<void(int)> onCompleted;
};

// ---- full-screen video -------------------------------------------------------------------

class FullScreenAdInteractionListener final : public ads::IFullScreenVideoAdInteractionListener {
public:
    FullScreenAdInteractionListener(Handle owner, uint64_t token, std::function<void()> onCompleted)
        : _owner(std::move(owner)), _token(token), OnCompleted(std::move(onCompleted)) {}

    void OnAdShow() override {
        engine::Log::Info("fullScreenVideoAd show");
        if (AdsSDK* owner = Owner(_owner)) owner->VideoShown(true);
    }
    void OnAdVideoBarClick() override { engine::Log::Info("fullScreenVideoAd bar click"); }
    void OnAdClose() override {
        engine::Log::Info("fullScreenVideoAd close");
        if (AdsSDK* owner = Owner(_owner)) {
            owner->VideoShown(false);
            owner->Release(_token);
        }
    }
    // The callback is moved out and the member cleared before the call, so a repeated completion,
    // even one raised inside the callback, finds nothing to run.
    void OnVideoComplete() override {
        engine::Log::Info("fullScreenVideoAd complete");
        // At most once, even when the network reports the end twice.
        auto completed = std::move(OnCompleted);
        OnCompleted = nullptr;
        if (completed && Owner(_owner)) completed();
        // The channel is looked up afresh because the callback may have destroyed it. If the
        // callback requested another video, say token 2 after this advert's 1, Release(1) no
        // longer matches and the new request keeps the flag.
        if (AdsSDK* owner = Owner(_owner)) owner->Release(_token);
    }
    void OnVideoError() override {
        engine::Log::Info("fullScreenVideoAd OnVideoError");
        AdsSDK* owner = Owner(_owner);
        if (!owner) return;
        owner->VideoShown(false);
        if (!owner->NetworkClosesAfterVideoError()) owner->Release(_token);
    }
    void OnSkippedVideo() override {
        engine::Log::Info("fullScreenVideoAd OnSkippedVideo");
        if (AdsSDK* owner = Owner(_owner)) {
            owner->VideoShown(false);
            owner->Release(_token);
        }
    }

private:
    Handle _owner;
    uint64_t _token;
    std::function<void()> OnCompleted;
};

// The full-screen counterpart of the rewarded load listener, with the same token checks. It
// receives load events in spite of its name; the playback events go to
// FullScreenAdInteractionListener.
class MyFullScreenAdInteractionListener final : public ads::IFullScreenVideoAdListener {
public:
    MyFullScreenAdInteractionListener(Handle adsSDK, uint64_t token, std::function<void()> onCompleted)
        : adsSDK(std::move(adsSDK)), _token(token), OnCompleted(std::move(onCompleted)) {}

    void OnError(int code, const std::string& message) override {
        engine::Log::Error("OnFullScreenError: code=" + std::to_string(code) + "  msg=" + message);
        AdsSDK* owner = Owner(adsSDK);
        if (!owner || !owner->IsAwaiting(_token)) return;
        owner->Answered(_token);
        owner->Release(_token);
    }
    void OnFullScreenVideoAdLoad(const std::shared_ptr<ads::FullScreenVideoAd>& ad) override {
        AdsSDK* owner = Owner(adsSDK);
        if (!owner || !ad) return;
        if (!owner->IsAwaiting(_token)) {
            engine::Log::Warning("OnFullScreenAdLoad after the request was given up: the advert is dropped");
            ad->Dispose();
            return;
        }
        owner->Answered(_token);
        SdkManager::isPlayingAd = true;
        engine::Log::Info(LoadInfo("OnFullScreenAdLoad", ad->GetMediaExtraInfo()));
        engine::Log::Info("OnFullScreenAdLoad");
        ad->SetFullScreenVideoAdInteractionListener(
            std::make_shared<FullScreenAdInteractionListener>(adsSDK, _token, OnCompleted));
        owner->fullScreenVideoAd = ad;
    }
    void OnExpressFullScreenVideoAdLoad(const std::shared_ptr<ads::FullScreenVideoAd>&) override {}
    void OnFullScreenVideoCached() override { engine::Log::Info("OnFullScreenVideoCached"); }
    void OnFullScreenVideoCached(const std::shared_ptr<ads::FullScreenVideoAd>& ad) override {
        engine::Log::Info("OnFullScreenVideoCached FullScreenVideoAd ad");
        AdsSDK* owner = Owner(adsSDK);
        // A full-screen advert is shown under the same two conditions as a rewarded one: still
        // stored, and its request still owning the flag.
        if (owner && ad && owner->fullScreenVideoAd == ad && owner->IsActive(_token)) ad->ShowFullScreenVideoAd();
    }

    Handle adsSDK;

private:
    uint64_t _token;
    std::function<void()> OnCompleted;
};

// ---- banner ------------------------------------------------------------------------------

class MyExpressAdInteractionListener final : public ads::IExpressAdInteractionListener {
public:
    explicit MyExpressAdInteractionListener(Handle adsSDK) : adsSDK(std::move(adsSDK)) {}
    void OnAdViewRenderSucc(float, float) override { engine::Log::Info("express OnAdViewRenderSucc"); }
    void OnAdViewRenderError(int code, const std::string& message) override {
        engine::Log::Info("express OnAdViewRenderError: code-" + std::to_string(code) + "  msg:" + message);
    }
    void OnAdShow() override { engine::Log::Info("express OnAdShow"); }
    void OnAdClicked() override { engine::Log::Info("express OnAdClicked"); }
    void OnAdClose() override { engine::Log::Info("express OnAdClose"); }
    void OnAdRemoved() override { engine::Log::Info("express onAdRemoved"); }
    Handle adsSDK;
};

// Removes the banner when the player picks a dislike reason; showing or cancelling the dialog
// leaves it alone.
class MyExpressAdDislikeCallback final : public ads::IDislikeInteractionCallback {
public:
    explicit MyExpressAdDislikeCallback(Handle adsSDK) : adsSDK(std::move(adsSDK)) {}
    void OnShow() override { engine::Log::Info("express dislike OnShow"); }
    void OnCancel() override { engine::Log::Info("express dislike OnCancel"); }
    void OnSelected(int, const std::string& reason, bool) override {
        engine::Log::Info("express dislike OnSelected:" + reason);
        AdsSDK* owner = Owner(adsSDK);
        if (owner && owner->mExpressBannerAd) {
            owner->mExpressBannerAd->Destroy();
            owner->mExpressBannerAd = nullptr;
        }
    }
    Handle adsSDK;
};

// Stores the loaded banner and shows it at once. Banners carry no token, so they neither set the
// busy flag nor fall under the load time-out.
class MyExpressAdListener final : public ads::INativeExpressAdListener {
public:
    explicit MyExpressAdListener(Handle adsSDK) : adsSDK(std::move(adsSDK)) {}
    void OnError(int code, const std::string& message) override {
        engine::Log::Info("onExpressAdError: code-" + std::to_string(code) + "  msg-" + message);
    }
    void OnNativeExpressAdLoad(const std::vector<std::shared_ptr<ads::ExpressAd>>& list) override {
        engine::Log::Info("OnExpressAdLoad");
        AdsSDK* owner = Owner(adsSDK);
        if (!owner) return;
        // One advert is requested, so the first entry is enough. An empty list leaves the pointer
        // as it was, normally null since LoadExpressBannerAd cleared it, and ShowExpressBannerAd
        // then logs an error.
        if (!list.empty()) owner->mExpressBannerAd = list.front();
        owner->ShowExpressBannerAd();
    }
    Handle adsSDK;
};

}  // namespace

// ---- configuration ---------------------------------------------------------------------

std::optional<std::string> AdsSDK::ReadConfig(Config& out) {
    const ads::AdSettings::Lookup lookup = [](const std::string& key) { return engine::Settings::Get(key); };
    // Works on a copy, so a failed read leaves the caller's configuration untouched instead of
    // half updated.
    Config config = out;
    if (auto err = ads::AdSettings::Read(lookup, config.network)) return err;
    if (auto err = ads::ReadNumber(lookup, "ads.loadTimeoutSeconds", 0.1, 86400, config.loadTimeoutSeconds)) return err;
    out = std::move(config);
    return std::nullopt;
}

void AdsSDK::InstallAsAdsChannel(ads::IAdPresenter* presenter, uint32_t seed) {
    // Settings are read when the manager calls this factory, not when it is installed. The
    // presenter is captured as a raw pointer, so a non-null one must outlive the channel.
    SdkManager::SetAdsChannelFactory([presenter, seed]() -> std::unique_ptr<Sdk::IAdsChannel> {
        const ads::AdSettings::Lookup lookup = [](const std::string& key) { return engine::Settings::Get(key); };
        bool enabled = true;
        // The switch is read first, so with adverts disabled a mistake in the other advert
        // settings is not reported.
        if (auto err = ads::ReadBool(lookup, "ads.enabled", enabled)) {
            engine::Log::Error("settings: " + *err + "; adverts are off");
            return nullptr;
        }
        if (!enabled) return nullptr;
        Config config;
        if (auto err = ReadConfig(config)) {
            engine::Log::Error("settings: " + *err + "; adverts are off");
            return nullptr;
        }
        ads::AdEnvironment environment;
        environment.presenter = presenter;
        environment.seed = seed;
        return std::make_unique<AdsSDK>(std::move(config), std::move(environment));
    });
}

namespace {
// Fills in the default poster just when the caller gave none. It has to happen before the network
// is constructed, hence a helper used in the initialiser list.
ads::AdEnvironment WithPoster(ads::AdEnvironment environment) {
    if (!environment.post) environment.post = [](std::function<void()> fn) { SdkManager::Post(std::move(fn)); };
    return environment;
}
}  // namespace

// The network is built from the member _config, not from the moved-from parameter. This relies on
// _config being declared before _network in the class.
AdsSDK::AdsSDK(Config config, ads::AdEnvironment environment)
    : _config(std::move(config)), _network(_config.network, WithPoster(std::move(environment))) {}

// Undoes what the channel did to shared state: the observers, the paused music and the busy flag,
// the last two only if it holds them. Afterwards _self, declared last, is the first member
// destroyed, so events raised while the network is torn down already find no owner.
AdsSDK::~AdsSDK() {
    if (_ticking) {
        Observable::OnUpdate.Remove(Action<>(this, &AdsSDK::FrameTick));
        Observable::OnAppPause.Remove(Action<bool>(this, &AdsSDK::OnAppPause));
    }
    if (_videoOnScreen) VideoShown(false);
    if (_active) SdkManager::isPlayingAd = false;
}

// ---- start-up --------------------------------------------------------------------------

void AdsSDK::OnInitialize() {
    // A second call must not register the observers again, or each frame would advance the network
    // and the time-out twice.
    if (_initialised) return;
    _initialised = true;
    ads::PrivacyConfig privacy;
    privacy.canUseWifiState = false;
    privacy.canUseLocation = false;
    privacy.canReadAppList = false;
    privacy.canUsePhoneState = false;
    privacy.canWriteExternalStorage = true;
    privacy.canUseAndroidId = true;
    privacy.macAddress = "";
    // The start callback captures the weak handle instead of this, so an answer arriving after the
    // channel is gone is dropped.
    std::weak_ptr<AdsSDK*> handle = _self;
    _network.Start(privacy, [handle](bool success, const std::string& message) {
        if (AdsSDK* owner = Owner(handle)) owner->OnInitializeSDKCallback(success, message);
    });
    Observable::OnUpdate.Add(Action<>(this, &AdsSDK::FrameTick));
    Observable::OnAppPause.Add(Action<bool>(this, &AdsSDK::OnAppPause));
    _ticking = true;
}

void AdsSDK::OnInitializeSDKCallback(bool success, const std::string& message) {
    if (success) engine::Log::Info("SDK初始化成功" + std::string("True") + "SDK初始化成功信息" + message);
    else engine::Log::Info("SDK初始化失败" + std::string("False") + "SDK初始化失败信息" + message);
    // A non-null adNative is what the request methods take as the sign that the network has
    // answered.
    adNative = _network.CreateAdNative();
}

// ---- requests --------------------------------------------------------------------------

uint64_t AdsSDK::BeginRequest() {
    _active = _awaiting = ++_nextToken;
    _waited = 0;
    SdkManager::isPlayingAd = true;
    return _active;
}

void AdsSDK::Answered(uint64_t token) {
    if (IsAwaiting(token)) _awaiting = 0;
}

// Can be called repeatedly for one advert, for example at completion and again at close: the first
// call clears the token and later ones return early. Clearing _awaiting as well is correct because
// it holds either this same token or 0.
void AdsSDK::Release(uint64_t token) {
    if (!IsActive(token)) return;
    _active = 0;
    _awaiting = 0;
    SdkManager::isPlayingAd = false;
}

// Passes on changes only, so a skip followed by a close resumes the music once.
void AdsSDK::VideoShown(bool shown) {
    if (shown == _videoOnScreen) return;
    _videoOnScreen = shown;
    SoundManager::PauseTrack(soundTrack::BackgroundSound, shown);
}

void AdsSDK::PlayExpressRewardVideoAd(std::function<void(int)> onCompleted) {
    // Returns before BeginRequest; otherwise the busy flag would be set with no listener to
    // release it.
    if (!adNative) {
        engine::Log::Warning("AdsSDK: the advert network has not started yet; the rewarded video request is dropped");
        return;
    }
    if (rewardAd) {
        rewardAd->Dispose();
        rewardAd = nullptr;
    }
    const ads::AdSlot slot = ads::AdSlot::Builder()
                                 .SetCodeId(_config.network.rewardedSlot)
                                 .SetSupportDeepLink(true)
                                 .SetImageAcceptedSize(750, 1350)
                                 .SetUserID("user123")
                                 .SetOrientation(ads::Orientation::Vertical)
                                 .Build();
    // The token is drawn before the load call because the listener needs it, and so that even an
    // answer given inside that call finds its request registered.
    const uint64_t token = BeginRequest();
    adNative->LoadRewardVideoAd(slot, std::make_shared<MyRewardVideoAdListener>(_self, token, std::move(onCompleted)));
}

void AdsSDK::PlayExpressFullScreenVideoAd(std::function<void()> onCompleted) {
    if (!adNative) {
        engine::Log::Warning(
            "AdsSDK: the advert network has not started yet; the full-screen video request is dropped");
        return;
    }
    if (fullScreenVideoAd) fullScreenVideoAd = nullptr;
    const ads::AdSlot slot = ads::AdSlot::Builder()
                                 .SetCodeId(_config.network.fullScreenSlot)
                                 .SetSupportDeepLink(true)
                                 .SetImageAcceptedSize(1080, 1920)
                                 .SetOrientation(ads::Orientation::Vertical)
                                 .Build();
    const uint64_t token = BeginRequest();
    adNative->LoadFullScreenVideoAd(
        slot, std::make_shared<MyFullScreenAdInteractionListener>(_self, token, std::move(onCompleted)));
}

// Drops the current banner before asking for another. Showing needs no further call, since the
// load listener does it.
void AdsSDK::LoadExpressBannerAd() {
    if (!adNative) {
        engine::Log::Warning("AdsSDK: the advert network has not started yet; the banner request is dropped");
        return;
    }
    if (mExpressBannerAd) {
        mExpressBannerAd->Dispose();
        mExpressBannerAd = nullptr;
    }
    const ads::AdSlot slot = ads::AdSlot::Builder()
                                 .SetCodeId(_config.network.bannerSlot)
                                 .SetExpressViewAcceptedSize(600.f, 150.f)
                                 .SetSupportDeepLink(true)
                                 .SetImageAcceptedSize(750, 1350)
                                 .SetAdCount(1)
                                 .SetOrientation(ads::Orientation::Vertical)
                                 .Build();
    adNative->LoadNativeExpressAd(slot, std::make_shared<MyExpressAdListener>(_self));
}

void AdsSDK::ShowExpressBannerAd() {
    if (!mExpressBannerAd) {
        engine::Log::Error("请先加载广告");
        return;
    }
    mExpressBannerAd->SetSlideIntervalTime(30000);
    mExpressBannerAd->ShowExpressAd(std::make_shared<MyExpressAdInteractionListener>(_self),
                                    std::make_shared<MyExpressAdDislikeCallback>(_self));
}

// ---- time ------------------------------------------------------------------------------

void AdsSDK::FrameTick() { Tick(engine::Time::DeltaTime()); }

// Advances the time-out first, then the network. With a limit of 30 and ticks of 0.5 s, the 60th
// tick reaches the limit and gives the request up, so an answer the network delivers in that same
// tick is already too late. The wait counts unpaused time only.
void AdsSDK::Tick(double seconds) {
    if (_awaiting && !_paused) {
        _waited += seconds;
        if (_waited >= _config.loadTimeoutSeconds) {
            engine::Log::Warning("AdsSDK: no answer to the advert request within " +
                                 std::to_string(static_cast<int>(_config.loadTimeoutSeconds)) +
                                 " s; the request is given up");
            // The waiting token is also the active one, as BeginRequest sets both together, so
            // this frees the busy flag. The listener stays with the network, and its IsAwaiting
            // check rejects a late answer.
            Release(_awaiting);
        }
    }
    if (!_paused) _network.Tick(seconds);
}

// The pause is kept here to hold the load time-out and also passed to the network, so a request
// does not expire while the app is in the background.
void AdsSDK::OnAppPause(bool paused) {
    _paused = paused;
    _network.SetPaused(paused);
}

}  // namespace game
