// IAdPresenter: the seam through which the advertising network shows its videos and
// banners. The network keeps the state (time played, whether the close is being
// confirmed); the presenter draws it and reports the player's actions through the
// controls it was given. Tests implement it directly; the engine-drawn one is
// AdOverlayPresenter.
//
// Contract: a control called after its video or banner was hidden does nothing. The
// presenter may call controls inside Show/Update calls. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ads {

enum class VideoKind { Rewarded, FullScreen };

struct VideoView {
    VideoKind kind = VideoKind::Rewarded;
    double elapsed = 0;        // seconds played
    double length = 15;        // seconds in all
    bool ended = false;        // played to its end: the close control closes
    bool canSkip = false;      // full-screen only, after the skip delay
    bool confirming = false;   // rewarded: asking whether to close without the reward
    uint32_t pictureSeed = 0;  // which generated picture
    [[nodiscard]] int SecondsLeft() const;
};

struct VideoControls {
    std::function<void()> close;         // the close control (or Escape)
    std::function<void()> confirmClose;  // "close anyway" in the confirmation (or Enter)
    std::function<void()> keepWatching;  // "keep watching" in the confirmation
    std::function<void()> skip;          // full-screen skip control
    std::function<void()> barClick;      // the clickable bar
};

struct BannerView {
    int content = 0;  // which of the rotating contents
    uint32_t pictureSeed = 0;
    bool menuOpen = false;  // the menu of reasons is shown
};

struct BannerControls {
    std::function<void()> click;     // the banner itself
    std::function<void()> openMenu;  // its "×"
    std::function<void(int reason)> selectReason;
    std::function<void()> cancelMenu;
};

// The reasons offered in a banner's menu, in order (index = what OnSelected reports).
[[nodiscard]] const std::vector<std::string>& DislikeReasons();

class IAdPresenter {
public:
    virtual ~IAdPresenter() = default;
    virtual void ShowVideo(const VideoView& view, VideoControls controls) = 0;
    virtual void UpdateVideo(const VideoView& view) = 0;
    virtual void HideVideo() = 0;
    virtual void ShowBanner(const BannerView& view, BannerControls controls) = 0;
    virtual void UpdateBanner(const BannerView& view) = 0;
    virtual void HideBanner() = 0;
};

}  // namespace ads
