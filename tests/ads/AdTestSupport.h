// Shared pieces of the advertising network tests: a poster queue drained by hand, a
// presenter that records what it is asked to show and keeps the controls, and listeners
// that write every call they hear into one journal.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdNetwork.h"

namespace adstest {

struct Queue {
    std::vector<std::function<void()>> items;
    ads::Poster Poster() {
        return [this](std::function<void()> fn) { items.push_back(std::move(fn)); };
    }
    // Runs everything queued, including what the calls queue meanwhile.
    int Drain() {
        int n = 0;
        while (!items.empty()) {
            auto batch = std::move(items);
            items.clear();
            for (auto& fn : batch) {
                fn();
                ++n;
            }
        }
        return n;
    }
};

class RecordingPresenter : public ads::IAdPresenter {
public:
    std::optional<ads::VideoView> video;
    ads::VideoControls videoControls;
    std::optional<ads::BannerView> banner;
    ads::BannerControls bannerControls;
    int videoShows = 0, bannerShows = 0;

    void ShowVideo(const ads::VideoView& view, ads::VideoControls controls) override {
        video = view;
        videoControls = std::move(controls);
        ++videoShows;
    }
    void UpdateVideo(const ads::VideoView& view) override { video = view; }
    void HideVideo() override { video.reset(); }
    void ShowBanner(const ads::BannerView& view, ads::BannerControls controls) override {
        banner = view;
        bannerControls = std::move(controls);
        ++bannerShows;
    }
    void UpdateBanner(const ads::BannerView& view) override { banner = view; }
    void HideBanner() override { banner.reset(); }
};

inline ads::AdSettings TestSettings() {
    ads::AdSettings s;
    s.rewardedSlot = "900000001";
    s.fullScreenSlot = "900000002";
    s.bannerSlot = "900000003";
    s.loadLatencySeconds = 0.5;
    s.videoSeconds = 10;
    s.skipAfterSeconds = 3;
    s.rewardAmount = 7;
    s.rewardName = "coin";
    return s;
}

}  // namespace adstest
