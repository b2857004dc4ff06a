// The role contracts of the outside services. A channel object implements one or more
// roles; SdkManager finds each role on its channels by type (dynamic_cast), so a channel
// that plays several roles derives from several of these (IChannel is a virtual base).
//
// All operations are fire-and-forget: they return at once and report through their
// callback later, on the main thread. A callback may be empty; channels then skip it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/services/LoginResponse.h"

namespace game {
namespace Sdk {

class IChannel {
public:
    virtual ~IChannel() = default;
    virtual void OnInitialize() = 0;
    virtual void OnAppQuit() = 0;
};

class ILoginChannel : public virtual IChannel {
public:
    // The signed-in account's display name; none while nobody is signed in.
    [[nodiscard]] virtual std::optional<std::string> Username() const = 0;
    // Silent login with the account the device already holds; always answers once.
    virtual void AutoLogin(LoginCallback onResponse) = 0;
    // Interactive login; always answers once (absent when failed or cancelled).
    virtual void OnLogin(LoginCallback onResponse) = 0;
    virtual void OnLogout() = 0;
};

// The result of an archive upload, reported once.
enum class SaveOutcome { Success, Failed, NotAvailable };
using SaveCallback = std::function<void(SaveOutcome)>;
// The downloaded plain JSON document; none when the account has no (readable) archive.
using ArchiveCallback = std::function<void(std::optional<std::string>)>;

class ISaveChannel : public virtual IChannel {
public:
    // Remembers `filePath` (the local save) and fetches the account's archive; answers
    // `onCompleted` once, later, with its text or none.
    virtual void InitArchive(const std::string& filePath, ArchiveCallback onCompleted) = 0;
    virtual void CreateArchive(const std::string& json) = 0;
    // Uploads `json` as the account's archive and reports the outcome once, later.
    virtual void SaveArchive(const std::string& json, SaveCallback onDone) = 0;
    virtual void DeleteArchive() = 0;
};

using LeaderBoardCallback = std::function<void(const std::vector<RankInfo>& top, const std::optional<RankInfo>& own)>;

class ILeaderBoardChannel {
public:
    virtual ~ILeaderBoardChannel() = default;
    [[nodiscard]] virtual bool IsBuiltinGui() const = 0;
    virtual void ShowLeaderboardUI(const std::string& rankType) = 0;
    virtual void UpdateScore(const std::string& rankType, int score) = 0;
    virtual void UpdateLeaderBoard(const std::string& rankType, LeaderBoardCallback onUpdate, int limit) = 0;
};

class IAdsChannel : public virtual IChannel {
public:
    // `onCompleted` gets the reward amount once the reward is verified.
    virtual void PlayExpressRewardVideoAd(std::function<void(int)> onCompleted) = 0;
    virtual void PlayExpressFullScreenVideoAd(std::function<void()> onCompleted) = 0;
    virtual void ShowBannerAd() = 0;
};

class IAntiAddiction {
public:
    virtual ~IAntiAddiction() = default;
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
};

}  // namespace Sdk
}  // namespace game
