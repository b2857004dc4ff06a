/*
 * Simulates an advert network inside the process: settings and a seeded random generator decide
 * how each load ends, and no real request is made. The loader queues a load, Tick counts down its
 * latency, and Answer then hands the listener either an error or an advert object. Adverts, loader
 * and network share one NetworkState, which the others hold weakly, so calls on an advert that
 * outlives the network leave the screen alone. One video and one banner can be up at a time; the
 * presenter draws them from view structs and sends presses back through controls tied to the
 * advert's id. Nothing moves without Tick, and loads succeed only once the answer to Start has
 * been delivered.
 */
#include "ads/AdNetwork.h"

#include <algorithm>
#include <random>
#include <utility>

namespace ads {

// ---- presenter helpers -----------------------------------------------------------------

int VideoView::SecondsLeft() const {
    // Rounds up, so the countdown reaches 0 only when the video is over: with length 30 and
    // elapsed 27.2, left is 2.8 and the result 3; with exactly 3 left it stays 3.
    const double left = length - elapsed;
    if (left <= 0) return 0;
    const int whole = static_cast<int>(left);
    return whole < left ? whole + 1 : whole;
}

// The position in this list is the index that selectReason accepts and passes to the dislike
// callback, so reordering the entries changes what listeners are told.
const std::vector<std::string>& DislikeReasons() {
    static const std::vector<std::string> reasons = {"不感兴趣", "看过太多次", "遮挡了内容"};
    return reasons;
}

// ---- the network's state ---------------------------------------------------------------

struct NetworkState : std::enable_shared_from_this<NetworkState> {
    // Only one of the three listeners is set, the one matching banner and kind. For a banner, kind
    // keeps its default and is not looked at, because Answer tests banner first.
    struct PendingLoad {
        double remaining = 0;
        AdSlot slot;
        VideoKind kind = VideoKind::Rewarded;
        bool banner = false;
        std::shared_ptr<IRewardVideoAdListener> reward;
        std::shared_ptr<IFullScreenVideoAdListener> fullScreen;
        std::shared_ptr<INativeExpressAdListener> express;
    };

    AdSettings settings;
    AdEnvironment env;
    // Shared by the fill draws and the picture seeds, so adding or removing a draw anywhere shifts
    // the results of every later one for the same seed.
    std::mt19937 rng;
    std::optional<PrivacyConfig> privacy;
    bool answeredStart = false;
    bool startedOk = false;
    bool paused = false;
    double clock = 0;  // seconds ticked, for the adverts' expiry stamps
    // Videos and banners take ids from this one counter; controls compare them to tell whether
    // their advert is still the one on screen.
    uint64_t nextId = 1;
    std::vector<AdSlot> requests;
    std::vector<PendingLoad> pending;

    // Null when no video is up. The view below keeps its last contents after the video leaves, so
    // this pointer is what tells whether the view is current.
    std::shared_ptr<VideoCore> video;
    VideoView view;
    std::shared_ptr<BannerCore> banner;
    BannerView bannerView;
    // Seconds since the banner last changed its content, less than one slide interval after each
    // tick that changes it.
    double bannerClock = 0;

    // Listener calls run later and only while the network lives.
    void Emit(std::function<void()> fn) {
        // Without a post function every listener call is dropped, the answer to Start included, so
        // startedOk then stays false and no load can succeed.
        if (!env.post) return;
        std::weak_ptr<NetworkState> weak = weak_from_this();
        env.post([weak, fn = std::move(fn)] {
            if (weak.lock()) fn();
        });
    }

    // With clock at 2.5, now is 1767225602500 and the stamp 1767229202500. Tick advances the clock
    // before it answers loads, so the stamp counts from the moment of the answer, not of the
    // request.
    MediaExtraInfo Extra() {
        // An hour after "now" on the network's own clock, in milliseconds.
        const long long now = 1767225600000LL + static_cast<long long>(clock * 1000);
        return {{"expireTimestamp", std::to_string(now + 3600000)}, {"materialMetaIsFromPreload", "false"}};
    }

    // The first matching reason wins: not started, wrong slot, the configured error, then no fill.
    // The state is read when the load is answered, so a load requested before the start was
    // confirmed can still succeed if the confirmation arrives during its latency.
    std::optional<std::pair<int, std::string>> LoadFailure(const AdSlot& slot, const std::string& expectedSlot) {
        if (!startedOk) return std::make_pair(ErrorCode::NotStarted, std::string("sdk not started"));
        if (slot.codeId != expectedSlot)
            return std::make_pair(ErrorCode::UnknownSlot, "unknown slot id \"" + slot.codeId + "\"");
        if (settings.loadErrorCode != 0) return std::make_pair(settings.loadErrorCode, settings.loadErrorMessage);
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        // The draw lies in [0, 1), so a fill rate of 1 never fails here and 0 never fills. At 0.8
        // a draw of 0.79 fills and one of 0.8 does not. It comes last, so loads refused earlier
        // use up no random number for it.
        if (draw(rng) >= settings.fillRate) return std::make_pair(ErrorCode::NoFill, std::string("no ad to show"));
        return std::nullopt;
    }

    // Runs once per load, after its latency. The listener hears either one error or the loaded
    // advert; for videos a cached call follows the loaded one, in that order.
    void Answer(PendingLoad load) {
        if (load.banner) {
            auto failure = LoadFailure(load.slot, settings.bannerSlot);
            auto listener = load.express;
            if (failure) {
                Emit([listener, failure] { listener->OnError(failure->first, failure->second); });
                return;
            }
            auto core = std::make_shared<BannerCore>();
            core->id = nextId++;
            core->pictureSeed = static_cast<uint32_t>(rng());
            std::vector<std::shared_ptr<ExpressAd>> list{std::make_shared<ExpressAd>(weak_from_this(), core)};
            Emit([listener, list] { listener->OnNativeExpressAdLoad(list); });
            return;
        }
        const bool rewarded = load.kind == VideoKind::Rewarded;
        auto failure = LoadFailure(load.slot, rewarded ? settings.rewardedSlot : settings.fullScreenSlot);
        // The core is built before the failure is looked at, so a failed video load also uses up
        // an id and a random number. The banner branch above takes them only on success.
        auto core = std::make_shared<VideoCore>();
        core->id = nextId++;
        core->kind = load.kind;
        core->extra = Extra();
        core->pictureSeed = static_cast<uint32_t>(rng());
        if (rewarded) {
            auto listener = load.reward;
            if (failure) {
                Emit([listener, failure] { listener->OnError(failure->first, failure->second); });
                return;
            }
            auto ad = std::make_shared<RewardVideoAd>(weak_from_this(), core);
            Emit([listener, ad] { listener->OnRewardVideoAdLoad(ad); });
            Emit([listener, ad] { listener->OnRewardVideoCached(ad); });
        } else {
            auto listener = load.fullScreen;
            if (failure) {
                Emit([listener, failure] { listener->OnError(failure->first, failure->second); });
                return;
            }
            auto ad = std::make_shared<FullScreenVideoAd>(weak_from_this(), core);
            Emit([listener, ad] { listener->OnFullScreenVideoAdLoad(ad); });
            Emit([listener, ad] { listener->OnFullScreenVideoCached(ad); });
        }
    }

    // ---- the video on screen ----

    template <class R, class F>
    void ToVideo(const std::shared_ptr<VideoCore>& core, R onReward, F onFullScreen) {
        // The listener is picked up now, not when the posted call runs, so replacing it later does
        // not redirect events already sent. An advert without a listener loses the event. Both
        // callables must be given though only the one for the core's kind is used, which is why
        // some callers pass an empty one.
        if (core->kind == VideoKind::Rewarded) {
            if (auto l = core->rewardListener) Emit([l, onReward] { onReward(*l); });
        } else {
            if (auto l = core->fullScreenListener) Emit([l, onFullScreen] { onFullScreen(*l); });
        }
    }

    // Puts a loaded video on screen. An advert can be shown once: a second call, or one after
    // Dispose, returns without telling the listener.
    void Show(const std::shared_ptr<VideoCore>& core) {
        if (core->disposed || core->shown) return;
        // Set before the check for a video already up, so an advert turned away there is spent too
        // and a new one must be loaded.
        core->shown = true;
        if (video) {
            ToVideo(
                core, [](IRewardAdInteractionListener& l) { l.OnVideoError(); },
                [](IFullScreenVideoAdInteractionListener& l) { l.OnVideoError(); });
            return;
        }
        video = core;
        view = VideoView{};
        view.kind = core->kind;
        view.length = settings.videoSeconds;
        view.pictureSeed = core->pictureSeed;
        // Rewarded videos have no skip. A full-screen one can be skipped from its first frame when
        // the delay is zero or less; otherwise TickVideo turns this on later.
        view.canSkip = core->kind == VideoKind::FullScreen && settings.skipAfterSeconds <= 0;
        if (env.presenter) env.presenter->ShowVideo(view, Controls(core->id));
        ToVideo(
            core, [](IRewardAdInteractionListener& l) { l.OnAdShow(); },
            [](IFullScreenVideoAdInteractionListener& l) { l.OnAdShow(); });
    }

    // The presenter may keep these controls after the video has gone. Each press checks that the
    // network lives and that the same id is still on screen, so a late press cannot act on the
    // next video. The actions rely on this check: Closed and BarClick need a video to be up.
    VideoControls Controls(uint64_t id) {
        std::weak_ptr<NetworkState> weak = weak_from_this();
        auto on = [weak, id](void (NetworkState::*action)()) {
            return [weak, id, action] {
                auto self = weak.lock();
                if (self && self->video && self->video->id == id) (self.get()->*action)();
            };
        };
        VideoControls c;
        c.close = on(&NetworkState::CloseControl);
        c.confirmClose = on(&NetworkState::ConfirmClose);
        c.keepWatching = on(&NetworkState::KeepWatching);
        c.skip = on(&NetworkState::Skip);
        c.barClick = on(&NetworkState::BarClick);
        return c;
    }

    void Update() {
        if (env.presenter && video) env.presenter->UpdateVideo(view);
    }

    // Takes the video off the screen; what the listener hears is up to the caller.
    std::shared_ptr<VideoCore> Leave() {
        // The video is cleared before the presenter hides it, so a control pressed during the hide
        // finds nothing to act on. The core is returned because callers still need its listener
        // for the closing events.
        auto core = std::move(video);
        video.reset();
        if (env.presenter) env.presenter->HideVideo();
        return core;
    }

    // Reports only the close. The reward calls are sent from TickVideo at the end of the video, so
    // a rewarded video closed early gives none.
    void Closed() {
        auto core = Leave();
        ToVideo(
            core, [](IRewardAdInteractionListener& l) { l.OnAdClose(); },
            [](IFullScreenVideoAdInteractionListener& l) { l.OnAdClose(); });
    }

    // What the close button does depends on the state: an ended video closes, a running rewarded
    // one asks for confirmation first, a skippable full-screen one is skipped. On a full-screen
    // video that cannot be skipped yet the press has no effect.
    void CloseControl() {
        if (view.ended) {
            Closed();
        } else if (view.kind == VideoKind::Rewarded) {
            // While this is set TickVideo returns early, so the video stands still behind the
            // question until KeepWatching clears it or ConfirmClose ends the video.
            view.confirming = true;
            Update();
        } else if (view.canSkip) {
            Skip();
        }
    }
    void ConfirmClose() {
        if (view.confirming) Closed();
    }
    void KeepWatching() {
        if (!view.confirming) return;
        view.confirming = false;
        Update();
    }
    void Skip() {
        if (view.kind != VideoKind::FullScreen || !view.canSkip || view.ended) return;
        // Leave has emptied video, so both events go through the returned core. The listener hears
        // the skip first and then the close, and no completion.
        auto core = Leave();
        ToVideo(
            core, [](IRewardAdInteractionListener&) {},
            [](IFullScreenVideoAdInteractionListener& l) { l.OnSkippedVideo(); });
        ToVideo(
            core, [](IRewardAdInteractionListener&) {},
            [](IFullScreenVideoAdInteractionListener& l) { l.OnAdClose(); });
    }
    void BarClick() {
        ToVideo(
            video, [](IRewardAdInteractionListener& l) { l.OnAdVideoBarClick(); },
            [](IFullScreenVideoAdInteractionListener& l) { l.OnAdVideoBarClick(); });
    }

    // Advances the running video. Ended and confirming videos are left as they are; an ended one
    // stays on screen until it is closed.
    void TickVideo(double seconds) {
        if (!video || view.ended || view.confirming) return;
        view.elapsed = std::min(view.length, view.elapsed + seconds);
        const double errorAt = settings.videoErrorAtSeconds;
        // A negative time means no error, and one at or past the length does not fire. With length
        // 15 and an error at 5, going from 4.9 to 5.1 triggers it. One long tick straight to 15
        // triggers it too, because this check stands before the one for the end.
        if (errorAt >= 0 && view.elapsed >= errorAt && errorAt < view.length) {
            auto core = Leave();
            ToVideo(
                core, [](IRewardAdInteractionListener& l) { l.OnVideoError(); },
                [](IFullScreenVideoAdInteractionListener& l) { l.OnVideoError(); });
            // With this setting on, the listener hears the error and no close, though the video
            // has already left the screen.
            if (!settings.noCloseAfterVideoError)
                ToVideo(
                    core, [](IRewardAdInteractionListener& l) { l.OnAdClose(); },
                    [](IFullScreenVideoAdInteractionListener& l) { l.OnAdClose(); });
            return;
        }
        if (view.kind == VideoKind::FullScreen) view.canSkip = view.elapsed >= settings.skipAfterSeconds;
        if (view.elapsed >= view.length) {
            view.ended = true;
            // Cleared so that an ended video goes out through the close path and not as a skip.
            view.canSkip = false;
            ToVideo(
                video, [](IRewardAdInteractionListener& l) { l.OnVideoComplete(); },
                [](IFullScreenVideoAdInteractionListener& l) { l.OnVideoComplete(); });
            if (view.kind == VideoKind::Rewarded) {
                // A refused verification still sends both reward calls, with false in them, so
                // listeners must read the flag and not take the call itself as the reward. The
                // order is complete, verify, arrived.
                const bool verified = !settings.verifyRefused;
                const int amount = settings.rewardAmount;
                const std::string name = settings.rewardName;
                ToVideo(
                    video,
                    [verified, amount, name](IRewardAdInteractionListener& l) {
                        l.OnRewardVerify(verified, amount, name, 0, 0.f);
                    },
                    [](IFullScreenVideoAdInteractionListener&) {});
                ToVideo(
                    video, [verified](IRewardAdInteractionListener& l) { l.OnRewardArrived(verified, 0, {}); },
                    [](IFullScreenVideoAdInteractionListener&) {});
            }
        }
        Update();
    }

    // ---- the banner ----

    BannerControls BannerControlsFor(uint64_t id) {
        std::weak_ptr<NetworkState> weak = weak_from_this();
        // Gives the network only while this banner is the one on screen, otherwise null. The
        // controls start from it, so presses left over from a replaced banner do nothing.
        auto current = [weak, id]() -> std::shared_ptr<NetworkState> {
            auto self = weak.lock();
            return self && self->banner && self->banner->id == id ? self : nullptr;
        };
        BannerControls c;
        c.click = [current] {
            if (auto self = current())
                if (auto l = self->banner->listener) self->Emit([l] { l->OnAdClicked(); });
        };
        c.openMenu = [current] {
            auto self = current();
            if (!self || self->bannerView.menuOpen) return;
            self->bannerView.menuOpen = true;
            if (self->env.presenter) self->env.presenter->UpdateBanner(self->bannerView);
            if (auto d = self->banner->dislike) self->Emit([d] { d->OnShow(); });
        };
        c.selectReason = [current](int index) {
            auto self = current();
            const auto& reasons = DislikeReasons();
            // Accepted only with the menu open and an index within the reasons, here 0 to 2. The
            // menu closes but the banner stays up; removing it is left to the listener, through
            // Destroy or Dispose.
            if (!self || !self->bannerView.menuOpen || index < 0 || index >= static_cast<int>(reasons.size())) return;
            self->bannerView.menuOpen = false;
            if (self->env.presenter) self->env.presenter->UpdateBanner(self->bannerView);
            const std::string reason = reasons[static_cast<size_t>(index)];
            if (auto d = self->banner->dislike) self->Emit([d, index, reason] { d->OnSelected(index, reason, false); });
        };
        c.cancelMenu = [current] {
            auto self = current();
            if (!self || !self->bannerView.menuOpen) return;
            self->bannerView.menuOpen = false;
            if (self->env.presenter) self->env.presenter->UpdateBanner(self->bannerView);
            if (auto d = self->banner->dislike) self->Emit([d] { d->OnCancel(); });
        };
        return c;
    }

    void ShowBanner(const std::shared_ptr<BannerCore>& core) {
        if (core->disposed) return;
        // The banner being replaced goes without an OnAdRemoved call; only Destroy sends that.
        if (banner && banner != core) HideBanner();
        // Unlike a video, a banner may be shown again: the view and slide clock start afresh and
        // the listener hears the render and show calls once more.
        banner = core;
        bannerView = BannerView{};
        bannerView.pictureSeed = core->pictureSeed;
        bannerClock = 0;
        if (env.presenter) env.presenter->ShowBanner(bannerView, BannerControlsFor(core->id));
        if (auto l = core->listener) {
            Emit([l] { l->OnAdViewRenderSucc(600.f, 150.f); });
            Emit([l] { l->OnAdShow(); });
        }
    }

    void HideBanner() {
        banner.reset();
        if (env.presenter) env.presenter->HideBanner();
    }

    void TickBanner(double seconds) {
        // An interval of zero or less keeps the banner on its first content.
        if (!banner || banner->slideIntervalMs <= 0) return;
        bannerClock += seconds;
        const double interval = banner->slideIntervalMs / 1000.0;
        if (bannerClock < interval) return;
        while (bannerClock >= interval) bannerClock -= interval;
        // The content moves one step however many intervals have passed, and the remainder is
        // kept. With a 5 second interval, a clock at 4 and a tick of 12 make 16, which leaves 1
        // and a single step.
        ++bannerView.content;
        if (env.presenter) env.presenter->UpdateBanner(bannerView);
    }
};

// ---- the loader ------------------------------------------------------------------------

namespace {

// When the network is gone the load is dropped and its listener hears nothing. Otherwise the slot
// is recorded at once, whatever the answer turns out to be.
void Queue(const std::weak_ptr<NetworkState>& network, NetworkState::PendingLoad load) {
    auto self = network.lock();
    if (!self) return;
    self->requests.push_back(load.slot);
    // Even with no latency the answer waits for the next Tick, since only Tick looks at pending
    // loads.
    load.remaining = self->settings.loadLatencySeconds;
    self->pending.push_back(std::move(load));
}

}  // namespace

void AdNative::LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener) {
    if (!listener) return;
    NetworkState::PendingLoad load;
    load.slot = slot;
    load.kind = VideoKind::Rewarded;
    load.reward = std::move(listener);
    Queue(_network, std::move(load));
}

void AdNative::LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<IFullScreenVideoAdListener> listener) {
    if (!listener) return;
    NetworkState::PendingLoad load;
    load.slot = slot;
    load.kind = VideoKind::FullScreen;
    load.fullScreen = std::move(listener);
    Queue(_network, std::move(load));
}

void AdNative::LoadNativeExpressAd(const AdSlot& slot, std::shared_ptr<INativeExpressAdListener> listener) {
    if (!listener) return;
    NetworkState::PendingLoad load;
    load.slot = slot;
    load.banner = true;
    load.express = std::move(listener);
    Queue(_network, std::move(load));
}

// ---- adverts ---------------------------------------------------------------------------

void RewardVideoAd::SetRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> listener) {
    _core->rewardListener = std::move(listener);
}

// The interaction listener should be set before this, as events that find none are lost.
void RewardVideoAd::ShowRewardVideoAd() {
    if (auto self = _network.lock()) self->Show(_core);
}

// Final and silent: the advert can no longer be shown, and if it is on screen it leaves without a
// close event. Another advert's video is left alone.
void RewardVideoAd::Dispose() {
    _core->disposed = true;
    auto self = _network.lock();
    if (self && self->video == _core) (void)self->Leave();
}

void FullScreenVideoAd::SetFullScreenVideoAdInteractionListener(
    std::shared_ptr<IFullScreenVideoAdInteractionListener> listener) {
    _core->fullScreenListener = std::move(listener);
}

void FullScreenVideoAd::ShowFullScreenVideoAd() {
    if (auto self = _network.lock()) self->Show(_core);
}

void FullScreenVideoAd::Dispose() {
    _core->disposed = true;
    auto self = _network.lock();
    if (self && self->video == _core) (void)self->Leave();
}

void ExpressAd::ShowExpressAd(std::shared_ptr<IExpressAdInteractionListener> listener,
                              std::shared_ptr<IDislikeInteractionCallback> dislike) {
    // Stored before ShowBanner, which reads the listener from the core to report the render and
    // show.
    _core->listener = std::move(listener);
    _core->dislike = std::move(dislike);
    if (auto self = _network.lock()) self->ShowBanner(_core);
}

// Acts only on the banner on screen and tells its listener that it was removed. The advert is not
// marked as disposed, so it can be shown again.
void ExpressAd::Destroy() {
    auto self = _network.lock();
    if (!self || self->banner != _core) return;
    self->HideBanner();
    if (auto l = _core->listener) self->Emit([l] { l->OnAdRemoved(); });
}

// Hides the banner like Destroy, but tells the listener nothing and bars the advert from being
// shown again.
void ExpressAd::Dispose() {
    _core->disposed = true;
    auto self = _network.lock();
    if (self && self->banner == _core) self->HideBanner();
}

// ---- the network -----------------------------------------------------------------------

AdNetwork::AdNetwork(AdSettings settings, AdEnvironment environment) : _state(std::make_shared<NetworkState>()) {
    _state->settings = std::move(settings);
    _state->env = std::move(environment);
    // The same seed, settings and sequence of calls give the same fills and picture seeds.
    _state->rng.seed(_state->env.seed);
}

// Takes what is showing off the screen without any listener call. Calls already posted find the
// state gone and are dropped.
AdNetwork::~AdNetwork() {
    if (_state->video) (void)_state->Leave();
    if (_state->banner) _state->HideBanner();
}

// The privacy settings are kept at once, but startedOk changes only when the posted call runs,
// just before onDone. A load answered in between fails as not started.
void AdNetwork::Start(const PrivacyConfig& config, std::function<void(bool, std::string)> onDone) {
    _state->privacy = config;
    const bool ok = !_state->settings.startupFails;
    std::weak_ptr<NetworkState> weak = _state;
    _state->Emit([weak, ok, onDone = std::move(onDone)] {
        if (auto self = weak.lock()) {
            self->answeredStart = true;
            self->startedOk = ok;
        }
        if (onDone) onDone(ok, ok ? "init success" : "init failed: the network refused the app");
    });
}

std::shared_ptr<AdNative> AdNetwork::CreateAdNative() { return std::make_shared<AdNative>(_state); }

void AdNetwork::Tick(double seconds) {
    // A pause stops everything together: the expiry clock, load latencies, the video and the
    // banner's slides.
    if (_state->paused || seconds <= 0) return;
    _state->clock += seconds;
    // Answers are taken out first: a listener may ask for a new load at once.
    std::vector<NetworkState::PendingLoad> due;
    auto& pending = _state->pending;
    for (auto it = pending.begin(); it != pending.end();) {
        it->remaining -= seconds;
        if (it->remaining <= 0) {
            due.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    // Loads due in the same tick are answered in the order they were requested. One queued
    // meanwhile goes into pending and starts counting down with the next tick.
    for (auto& load : due) _state->Answer(std::move(load));
    _state->TickVideo(seconds);
    _state->TickBanner(seconds);
}

void AdNetwork::SetPaused(bool paused) { _state->paused = paused; }

const AdSettings& AdNetwork::Settings() const { return _state->settings; }
std::optional<PrivacyConfig> AdNetwork::Privacy() const { return _state->privacy; }
// Lists every load queued so far, whether it failed, succeeded or is still waiting; entries are
// not removed.
const std::vector<AdSlot>& AdNetwork::Requests() const { return _state->requests; }
int AdNetwork::PendingLoads() const { return static_cast<int>(_state->pending.size()); }
bool AdNetwork::IsVideoShowing() const { return _state->video != nullptr; }
// Returns a copy of the view, so a caller sees later progress only by asking again.
std::optional<VideoView> AdNetwork::Video() const {
    if (!_state->video) return std::nullopt;
    return _state->view;
}
bool AdNetwork::IsBannerShowing() const { return _state->banner != nullptr; }
std::optional<BannerView> AdNetwork::Banner() const {
    if (!_state->banner) return std::nullopt;
    return _state->bannerView;
}

}  // namespace ads
