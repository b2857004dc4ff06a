// SdkManager: the game's one way to reach the outside services (store login, anti-
// addiction, cloud save archives, leaderboards, adverts). It owns the channels and forwards
// each request to the channel that holds the matching role; without that role it skips
// the request as stated per operation.
//
// Channels: `channel` (the store channel) is made with the manager: by the channel
// factory when one is set (SetChannelFactory, before first use), else a
// Sdk::DevelopmentChannel (editor login + save role without backend). SetChannel replaces
// it before OnInitialize. The advertising channel is made in OnInitialize by the ads
// factory; without one `_adsChannel` stays absent and the video adverts log "暂无广告接入".
//
// Results come back on the main thread: channels and the manager hand deferred answers to
// Post (tasks::Scheduler::Post unless SetPoster injected another). The archive operations
// always answer: InitArchive with the archive or none, SaveArchive with its SaveOutcome;
// without a save role they answer none / NotAvailable.
//
// Main thread only. Ins() lives for the process; Reset() destroys it (and clears
// isPlayingAd and the seams) so tests start fresh.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/Delegate.h"
#include "game/services/IChannel.h"

namespace game {

// A list of handlers raised in subscription order. A handler removed during a broadcast
// is not called afterwards; one added during a broadcast first hears the next one.
template <typename... Args>
class SdkEvent {
public:
    void Add(Action<Args...> handler) { _handlers.push_back(std::move(handler)); }
    void Remove(const Action<Args...>& handler) {
        auto it = std::find(_handlers.begin(), _handlers.end(), handler);
        if (it != _handlers.end()) _handlers.erase(it);
    }
    void Invoke(Args... args) {
        const std::vector<Action<Args...>> snapshot = _handlers;
        for (const auto& handler : snapshot)
            if (std::find(_handlers.begin(), _handlers.end(), handler) != _handlers.end()) handler(args...);
    }
    [[nodiscard]] size_t Count() const { return _handlers.size(); }

private:
    std::vector<Action<Args...>> _handlers;
};

class SdkManager {
public:
    using ChannelFactory = std::function<std::unique_ptr<Sdk::IChannel>()>;
    using AdsFactory = std::function<std::unique_ptr<Sdk::IAdsChannel>()>;
    using Poster = std::function<void(std::function<void()>)>;

private:
    struct State {
        std::unique_ptr<SdkManager> ins;
        ChannelFactory channelFactory;
        AdsFactory adsFactory;
        Poster poster;
        bool isPlayingAd = false;
    };
    static State _s;

public:
    // The eight runtime permissions asked at initialisation, in order.
    static const std::vector<std::string>& Permissions();

    [[nodiscard]] static SdkManager& Ins();
    static void Reset();

    // ---- seams --------------------------------------------------------------------------
    static void SetChannelFactory(ChannelFactory factory) { _s.channelFactory = std::move(factory); }
    static void SetAdsChannelFactory(AdsFactory factory) { _s.adsFactory = std::move(factory); }
    static void SetPoster(Poster poster) { _s.poster = std::move(poster); }
    // Runs `fn` later on the main thread.
    static void Post(std::function<void()> fn);
    // Replaces the store channel; ignored with an error after OnInitialize.
    void SetChannel(std::unique_ptr<Sdk::IChannel> store);

    // ---- state --------------------------------------------------------------------------
    static inline bool& isPlayingAd = _s.isPlayingAd;
    SdkEvent<const Sdk::LoginResult&> OnLoginResponseEvent;
    SdkEvent<> OnLogoutEvent;
    bool isInit = false;
    [[nodiscard]] Sdk::IChannel* channel() const { return _channel.get(); }
    [[nodiscard]] Sdk::ILeaderBoardChannel* LeaderBoard() const { return _leaderBoard; }
    void LeaderBoard(Sdk::ILeaderBoardChannel* role) { _leaderBoard = role; }
    [[nodiscard]] Sdk::IAntiAddiction* AntiAddiction() const { return _antiAddiction; }
    void AntiAddiction(Sdk::IAntiAddiction* role) { _antiAddiction = role; }

    [[nodiscard]] std::optional<std::string> Username() const;
    [[nodiscard]] bool IsHasAdsChannel() const { return _adsChannel != nullptr; }
    [[nodiscard]] bool IsHasLeaderBoard() const { return _leaderBoard != nullptr; }

    // ---- operations ---------------------------------------------------------------------
    void OnInitialize();
    void PlayExpressRewardVideoAd(std::function<void(int)> onCompleted);
    void PlayExpressFullScreenVideoAd(std::function<void()> onCompleted);
    void ShowBannerAd();
    void AutoLogin();
    void OnLogin();
    void OnLoginResponse(const Sdk::LoginResult& response);
    void OnLogout();
    void InitArchive(const std::string& filePath, Sdk::ArchiveCallback onCompleted);
    void CreateArchive(const std::string& json);
    void SaveArchive(const std::string& json, Sdk::SaveCallback onDone);
    void DeleteArchive();
    void UpdateScore(const std::string& rankType, int score);
    void UpdateLeaderBoard(const std::string& rankType, Sdk::LeaderBoardCallback onUpdate);
    void OnAppQuit();

    SdkManager();
    ~SdkManager();
    SdkManager(const SdkManager&) = delete;
    SdkManager& operator=(const SdkManager&) = delete;

private:
    static void DefaultPost(std::function<void()> fn);  // tasks::Scheduler::Post

    std::unique_ptr<Sdk::IChannel> _channel;
    Sdk::ILoginChannel* _loginChannel = nullptr;
    Sdk::ISaveChannel* _saveChannel = nullptr;
    std::unique_ptr<Sdk::IAdsChannel> _adsChannel;
    Sdk::ILeaderBoardChannel* _leaderBoard = nullptr;
    Sdk::IAntiAddiction* _antiAddiction = nullptr;
};

inline SdkManager::State SdkManager::_s;

}  // namespace game
