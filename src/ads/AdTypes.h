// The advertising SDK's records and listener contracts: the privacy settings given at
// start-up, the slot request of one load, and what the network tells a load listener,
// a video's play listener and a banner's listeners.
//
// Every listener call arrives on the main thread through the network's poster, never
// inside the call that caused it. Listeners are held by shared_ptr for as long as the
// network may still call them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ads {

struct PrivacyConfig {
    bool canUseWifiState = true;
    bool canUseLocation = true;
    bool canReadAppList = true;
    bool canUsePhoneState = true;
    bool canWriteExternalStorage = true;
    bool canUseAndroidId = true;
    std::string macAddress;
};

enum class Orientation { Vertical, Horizontal };

// One load request, built field by field as a network's slot builder would be.
struct AdSlot {
    std::string codeId;
    bool supportDeepLink = false;
    int imageWidth = 0, imageHeight = 0;        // accepted image size
    float expressWidth = 0, expressHeight = 0;  // express view accepted size (banners)
    std::string userId;
    int adCount = 1;
    Orientation orientation = Orientation::Vertical;

    class Builder;
};

class AdSlot::Builder {
public:
    Builder& SetCodeId(std::string id) {
        _slot.codeId = std::move(id);
        return *this;
    }
    Builder& SetSupportDeepLink(bool on) {
        _slot.supportDeepLink = on;
        return *this;
    }
    Builder& SetImageAcceptedSize(int w, int h) {
        _slot.imageWidth = w;
        _slot.imageHeight = h;
        return *this;
    }
    Builder& SetExpressViewAcceptedSize(float w, float h) {
        _slot.expressWidth = w;
        _slot.expressHeight = h;
        return *this;
    }
    Builder& SetUserID(std::string id) {
        _slot.userId = std::move(id);
        return *this;
    }
    Builder& SetAdCount(int n) {
        _slot.adCount = n;
        return *this;
    }
    Builder& SetOrientation(Orientation o) {
        _slot.orientation = o;
        return *this;
    }
    [[nodiscard]] AdSlot Build() const { return _slot; }

private:
    AdSlot _slot;
};

// The network's error codes (beyond those a setting forces).
namespace ErrorCode {
constexpr int NoFill = 20001;
constexpr int NotStarted = 40000;
constexpr int UnknownSlot = 40006;
constexpr int AlreadyPlaying = 40010;
}  // namespace ErrorCode

using MediaExtraInfo = std::map<std::string, std::string>;

class RewardVideoAd;
class FullScreenVideoAd;
class ExpressAd;

class IRewardVideoAdListener {
public:
    virtual ~IRewardVideoAdListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnRewardVideoAdLoad(const std::shared_ptr<RewardVideoAd>& ad) = 0;
    virtual void OnExpressRewardVideoAdLoad(const std::shared_ptr<RewardVideoAd>& ad) = 0;
    virtual void OnRewardVideoCached() = 0;
    virtual void OnRewardVideoCached(const std::shared_ptr<RewardVideoAd>& ad) = 0;
};

class IRewardAdInteractionListener {
public:
    virtual ~IRewardAdInteractionListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoSkip() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnVideoError() = 0;
    virtual void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName, int rewardType,
                                float rewardPropose) = 0;
    virtual void OnRewardArrived(bool isRewardValid, int rewardType, const MediaExtraInfo& extraInfo) = 0;
};

class IFullScreenVideoAdListener {
public:
    virtual ~IFullScreenVideoAdListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnFullScreenVideoAdLoad(const std::shared_ptr<FullScreenVideoAd>& ad) = 0;
    virtual void OnExpressFullScreenVideoAdLoad(const std::shared_ptr<FullScreenVideoAd>& ad) = 0;
    virtual void OnFullScreenVideoCached() = 0;
    virtual void OnFullScreenVideoCached(const std::shared_ptr<FullScreenVideoAd>& ad) = 0;
};

class IFullScreenVideoAdInteractionListener {
public:
    virtual ~IFullScreenVideoAdInteractionListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnVideoError() = 0;
    virtual void OnSkippedVideo() = 0;
};

class INativeExpressAdListener {
public:
    virtual ~INativeExpressAdListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnNativeExpressAdLoad(const std::vector<std::shared_ptr<ExpressAd>>& ads) = 0;
};

class IExpressAdInteractionListener {
public:
    virtual ~IExpressAdInteractionListener() = default;
    virtual void OnAdViewRenderSucc(float width, float height) = 0;
    virtual void OnAdViewRenderError(int code, const std::string& message) = 0;
    virtual void OnAdShow() = 0;
    virtual void OnAdClicked() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnAdRemoved() = 0;
};

class IDislikeInteractionCallback {
public:
    virtual ~IDislikeInteractionCallback() = default;
    virtual void OnShow() = 0;
    virtual void OnCancel() = 0;
    virtual void OnSelected(int index, const std::string& reason, bool enforce) = 0;
};

}  // namespace ads
