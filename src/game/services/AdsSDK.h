// AdsSDK: the game's channel to the advertising network (the IAdsChannel role): rewarded
// videos for the skins, full-screen videos and banners that the manager offers.
//
// Configuration (engine::Settings, read by ReadConfig, every value checked, an error
// names the key): the network's own keys (ads::AdSettings: slots, fill, latency, faults,
// video length, skip delay) and "ads.loadTimeoutSeconds" (0.1..86400, default 30).
// InstallAsAdsChannel makes SdkManager create this channel at start-up when
// "ads.enabled" is true (the default); with it false, or with a bad setting (logged),
// there is no advertising channel and the manager logs "暂无广告接入" for videos.
//
// Start-up: the network is started with the privacy settings below; its answer logs
// "SDK初始化成功True SDK初始化成功信息<message>" (or the failure's line, without the
// spaces) and creates the ad loader either way. A video request before that answer is
// dropped (logged); its callback is never called.
//
// The busy flag SdkManager::isPlayingAd is set from the moment a video is requested
// (not only once it has loaded, so taps while the network is answering start nothing
// more), and cleared by that advert's load error, close, skip or completion, by its
// video error when the network sends no close after one ("ads.noCloseAfterVideoError"),
// and when no load answer came within "ads.loadTimeoutSeconds" (a late answer is then
// disposed unseen). Events of an advert whose request was given up never touch the flag.
//
// Rewards: a rewarded video's callback gets the amount of the first verification that
// says true, once per shown advert, whether it comes before or after the close; a
// verification saying false grants nothing. A full-screen video's callback runs at most
// once, at its completion; a skip or an early close never calls it.
//
// While a video is on screen the background music is paused (the network's overlay
// takes every input); minimising the app pauses the network's clock (countdown, loads,
// banner rotation). The channel ticks the network on Observable::OnUpdate with the frame's
// game time. Nothing of an advert is saved.
//
// Main thread only. Listener objects hold the channel weakly: events reaching them after
// the channel is gone do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdNetwork.h"
#include "game/services/IChannel.h"

namespace game {

class AdsSDK final : public Sdk::IAdsChannel {
public:
    struct Config {
        ads::AdSettings network;
        double loadTimeoutSeconds = 30;
    };
    // Reads the configuration from engine::Settings into `out`; the error names the key.
    [[nodiscard]] static std::optional<std::string> ReadConfig(Config& out);
    // Makes SdkManager create this channel in OnInitialize when "ads.enabled" allows,
    // showing adverts with `presenter` (not owned, may be null) and drawing with `seed`.
    static void InstallAsAdsChannel(ads::IAdPresenter* presenter, uint32_t seed);

    // `environment.post` empty: SdkManager::Post.
    AdsSDK(Config config, ads::AdEnvironment environment);
    ~AdsSDK() override;
    AdsSDK(const AdsSDK&) = delete;
    AdsSDK& operator=(const AdsSDK&) = delete;

    // ---- IChannel ------------------------------------------------------------------------
    void OnInitialize() override;
    void OnAppQuit() override {}
    void OnInitializeSDKCallback(bool success, const std::string& message);

    // ---- IAdsChannel ---------------------------------------------------------------------
    void PlayExpressRewardVideoAd(std::function<void(int)> onCompleted) override;
    void PlayExpressFullScreenVideoAd(std::function<void()> onCompleted) override;
    void ShowBannerAd() override { LoadExpressBannerAd(); }
    void LoadExpressBannerAd();
    void ShowExpressBannerAd();

    // ---- time ----------------------------------------------------------------------------
    // Advances the network and the load time-out by `seconds` of game time (the channel
    // calls it from Observable::OnUpdate once initialised; tests call it directly).
    void Tick(double seconds);
    void OnAppPause(bool paused);

    // ---- state ---------------------------------------------------------------------------
    std::shared_ptr<ads::AdNative> adNative;
    std::shared_ptr<ads::FullScreenVideoAd> fullScreenVideoAd;
    std::shared_ptr<ads::RewardVideoAd> rewardAd;
    std::shared_ptr<ads::ExpressAd> mExpressBannerAd;
    [[nodiscard]] ads::AdNetwork& Network() { return _network; }
    [[nodiscard]] const Config& Configuration() const { return _config; }
    // Whether a video of this channel is on screen (the music is held meanwhile).
    [[nodiscard]] bool IsVideoOnScreen() const { return _videoOnScreen; }

    // ---- for the listeners ---------------------------------------------------------------
    // Whether `token` is the request still waiting for its load answer / still owning the
    // busy flag.
    [[nodiscard]] bool IsAwaiting(uint64_t token) const { return token != 0 && token == _awaiting; }
    [[nodiscard]] bool IsActive(uint64_t token) const { return token != 0 && token == _active; }
    void Answered(uint64_t token);  // the load answered: the time-out no longer runs
    void Release(uint64_t token);   // clears the busy flag when `token` still owns it
    void VideoShown(bool shown);    // holds / lets go of the music
    [[nodiscard]] bool NetworkClosesAfterVideoError() const { return !_config.network.noCloseAfterVideoError; }
    [[nodiscard]] std::weak_ptr<AdsSDK*> Handle() const { return _self; }

private:
    uint64_t BeginRequest();
    void FrameTick();

    Config _config;
    ads::AdNetwork _network;
    bool _initialised = false;
    bool _ticking = false;
    uint64_t _nextToken = 0;
    uint64_t _active = 0;    // the request owning SdkManager::isPlayingAd
    uint64_t _awaiting = 0;  // the request waiting for its load answer
    double _waited = 0;
    bool _videoOnScreen = false;
    bool _paused = false;
    std::shared_ptr<AdsSDK*> _self = std::make_shared<AdsSDK*>(this);
};

}  // namespace game
