// AdOverlayPresenter: the advertising network's own look on the engine — a full-screen
// video overlay and a banner strip, in a neutral light-grey system style that is plainly
// not the app's, and plainly a test advert.
//
// Video ("Prefab/Ads/VideoOverlay", its own root canvas at sorting order 31000, above
// every app screen and sheet): a backdrop that takes every pointer event, "Label" (test
// advert), "Countdown" (seconds left), "CloseBtn", "SkipBtn" (full-screen, once allowed),
// a moving generated picture ("Picture/Shape0…3", placed from the time played and
// coloured from the advert's seed), "Progress/Fill" and the clickable "Bar". A rewarded
// close before the end shows "Confirm" with "KeepBtn" and "CloseBtn". While a video shows
// every key is taken: Escape is the close (or skip) control — in the confirmation it
// keeps watching — and Return confirms the close.
//
// Banner ("Prefab/Ads/Banner", sorting order 30500): "Strip" at the bottom of the screen
// above the safe-area inset, "Title" (changing with the rotating content), "CloseBtn"
// (the "×" opening "Menu", which holds "Reason0…2" and "CancelBtn" over a shade).
//
// Language: the network follows the device's language; `english` is asked at every show
// and update (null: Chinese). A template that cannot be built logs an error and shows
// nothing (the network's state goes on as if shown). Main thread only.
#pragma once

#include <functional>
#include <string>

#include "ads/IAdPresenter.h"
#include "engine/scene/GameObject.h"

namespace ads {

class AdOverlayPresenter final : public IAdPresenter {
public:
    static constexpr const char* kVideoTemplate = "Prefab/Ads/VideoOverlay";
    static constexpr const char* kBannerTemplate = "Prefab/Ads/Banner";

    AdOverlayPresenter() = default;
    ~AdOverlayPresenter() override;
    AdOverlayPresenter(const AdOverlayPresenter&) = delete;
    AdOverlayPresenter& operator=(const AdOverlayPresenter&) = delete;

    void SetLanguageQuery(std::function<bool()> english) { _english = std::move(english); }

    void ShowVideo(const VideoView& view, VideoControls controls) override;
    void UpdateVideo(const VideoView& view) override;
    void HideVideo() override;
    void ShowBanner(const BannerView& view, BannerControls controls) override;
    void UpdateBanner(const BannerView& view) override;
    void HideBanner() override;

    [[nodiscard]] engine::GameObject* VideoRoot() const { return _video.Get(); }
    [[nodiscard]] engine::GameObject* BannerRoot() const { return _banner.Get(); }
    // The text an object of the overlay or banner shows (tests).
    [[nodiscard]] static std::string TextOf(engine::GameObject* root, const std::string& path);

private:
    [[nodiscard]] bool English() const { return _english && _english(); }
    [[nodiscard]] const char* Say(const char* zh, const char* en) const { return English() ? en : zh; }
    void DrawVideo(const VideoView& view);
    void DrawBanner(const BannerView& view);
    bool OnKey(int key, bool down);

    engine::ObjectRef _video;
    engine::ObjectRef _banner;
    VideoControls _videoControls;
    BannerControls _bannerControls;
    VideoView _view;
    int _keyListener = 0;
    std::function<bool()> _english;
};

}  // namespace ads
