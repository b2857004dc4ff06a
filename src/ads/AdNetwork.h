// AdNetwork: a stand-in for a mobile advertising network's SDK, with the operations a
// game's advert channel calls: start-up with privacy settings, an ad loader for rewarded,
// full-screen and banner adverts, each loaded advert's media extra info, play listeners,
// show, dispose, the banner's rotation interval, its menu of reasons and destroy. It
// knows nothing of any game.
//
// Time: nothing happens by itself. Tick(seconds) advances, in order, the loads waiting
// for their answer (ads.loadLatencySeconds), the video on screen and the banner's
// rotation; SetPaused(true) stops all three (the app is in the background).
//
// A load answers exactly once, at the first Tick at or after its latency: an error
// (start-up failed or not answered yet: NotStarted; a slot id other than the settings':
// UnknownSlot; ads.loadErrorCode when set; a fill draw at or above ads.fillRate: NoFill),
// or the advert, then for videos the cached call with the advert. Listener calls go
// through the environment's poster, so none runs inside the call that caused it.
//
// Video on screen (one at a time; showing a second answers its listener OnVideoError):
// shown, then per Tick the time played grows to ads.videoSeconds; at the end completed,
// and for rewarded videos the reward verification (true with ads.rewardAmount and
// ads.rewardName, false with ads.verifyRefused) and the reward arrival. The close control
// before the end of a rewarded video asks for confirmation (the countdown waits);
// confirmed, it closes without completion or reward. A full-screen video offers skip
// after ads.skipAfterSeconds: skipped, then closed. At the end the close control closes.
// ads.videoErrorAtSeconds fails the video that far in: video error, the video leaves the
// screen, then closed unless ads.noCloseAfterVideoError.
//
// Banner: shown with render success and shown; its content changes every rotation
// interval (SetSlideIntervalTime); its "×" opens the menu of reasons (dislike shown); a
// reason reports OnSelected (the app then destroys the banner), cancel OnCancel.
//
// Lifetime: adverts and the ad loader may outlive the network; they then do nothing.
// Destroying the network hides what it shows and drops every pending answer.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdSettings.h"
#include "ads/AdTypes.h"
#include "ads/IAdPresenter.h"

namespace ads {

using Poster = std::function<void(std::function<void()>)>;

struct AdEnvironment {
    Poster post;                        // required: runs listener calls later
    IAdPresenter* presenter = nullptr;  // not owned, may be null (videos then play unseen)
    uint32_t seed = 1;                  // fill draws and pictures
};

struct NetworkState;

class AdNative {
public:
    explicit AdNative(std::weak_ptr<NetworkState> network) : _network(std::move(network)) {}
    void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener);
    void LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<IFullScreenVideoAdListener> listener);
    void LoadNativeExpressAd(const AdSlot& slot, std::shared_ptr<INativeExpressAdListener> listener);

private:
    std::weak_ptr<NetworkState> _network;
};

// What a loaded video shares with the network while it is on screen.
struct VideoCore {
    uint64_t id = 0;
    VideoKind kind = VideoKind::Rewarded;
    MediaExtraInfo extra;
    uint32_t pictureSeed = 0;
    bool disposed = false;
    bool shown = false;
    std::shared_ptr<IRewardAdInteractionListener> rewardListener;
    std::shared_ptr<IFullScreenVideoAdInteractionListener> fullScreenListener;
};

class RewardVideoAd {
public:
    RewardVideoAd(std::weak_ptr<NetworkState> network, std::shared_ptr<VideoCore> core)
        : _network(std::move(network)), _core(std::move(core)) {}
    [[nodiscard]] MediaExtraInfo GetMediaExtraInfo() const { return _core->extra; }
    void SetRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> listener);
    // Plays the video full screen; a disposed or already shown advert does nothing.
    void ShowRewardVideoAd();
    // Releases it; a video on screen leaves it without further calls.
    void Dispose();
    [[nodiscard]] bool IsDisposed() const { return _core->disposed; }
    [[nodiscard]] const std::shared_ptr<IRewardAdInteractionListener>& InteractionListener() const {
        return _core->rewardListener;
    }

private:
    std::weak_ptr<NetworkState> _network;
    std::shared_ptr<VideoCore> _core;
};

class FullScreenVideoAd {
public:
    FullScreenVideoAd(std::weak_ptr<NetworkState> network, std::shared_ptr<VideoCore> core)
        : _network(std::move(network)), _core(std::move(core)) {}
    [[nodiscard]] MediaExtraInfo GetMediaExtraInfo() const { return _core->extra; }
    void SetFullScreenVideoAdInteractionListener(std::shared_ptr<IFullScreenVideoAdInteractionListener> listener);
    void ShowFullScreenVideoAd();
    void Dispose();
    [[nodiscard]] bool IsDisposed() const { return _core->disposed; }
    [[nodiscard]] const std::shared_ptr<IFullScreenVideoAdInteractionListener>& InteractionListener() const {
        return _core->fullScreenListener;
    }

private:
    std::weak_ptr<NetworkState> _network;
    std::shared_ptr<VideoCore> _core;
};

struct BannerCore {
    uint64_t id = 0;
    uint32_t pictureSeed = 0;
    int slideIntervalMs = 0;
    bool disposed = false;
    std::shared_ptr<IExpressAdInteractionListener> listener;
    std::shared_ptr<IDislikeInteractionCallback> dislike;
};

class ExpressAd {
public:
    ExpressAd(std::weak_ptr<NetworkState> network, std::shared_ptr<BannerCore> core)
        : _network(std::move(network)), _core(std::move(core)) {}
    // Milliseconds between content changes; 0 keeps one content.
    void SetSlideIntervalTime(int milliseconds) { _core->slideIntervalMs = milliseconds < 0 ? 0 : milliseconds; }
    [[nodiscard]] int SlideIntervalTime() const { return _core->slideIntervalMs; }
    // Shows the banner at the network's place (the bottom of the screen), replacing any
    // other banner on screen.
    void ShowExpressAd(std::shared_ptr<IExpressAdInteractionListener> listener,
                       std::shared_ptr<IDislikeInteractionCallback> dislike);
    // Takes it off the screen for good (OnAdRemoved).
    void Destroy();
    void Dispose();
    [[nodiscard]] bool IsDisposed() const { return _core->disposed; }

private:
    std::weak_ptr<NetworkState> _network;
    std::shared_ptr<BannerCore> _core;
};

class AdNetwork {
public:
    AdNetwork(AdSettings settings, AdEnvironment environment);
    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // Answers `onDone(success, message)` once, later (ads.startupFails: false).
    void Start(const PrivacyConfig& config, std::function<void(bool success, std::string message)> onDone);
    [[nodiscard]] std::shared_ptr<AdNative> CreateAdNative();
    void Tick(double seconds);
    void SetPaused(bool paused);

    // ---- what tests and tools read ----
    [[nodiscard]] const AdSettings& Settings() const;
    [[nodiscard]] std::optional<PrivacyConfig> Privacy() const;  // none before Start
    [[nodiscard]] const std::vector<AdSlot>& Requests() const;   // every slot asked for
    [[nodiscard]] int PendingLoads() const;
    [[nodiscard]] bool IsVideoShowing() const;
    [[nodiscard]] std::optional<VideoView> Video() const;
    [[nodiscard]] bool IsBannerShowing() const;
    [[nodiscard]] std::optional<BannerView> Banner() const;

private:
    std::shared_ptr<NetworkState> _state;
};

}  // namespace ads
