// The advertising network's overlay and banner drawn by the SDL driver offscreen at
// 540 x 960 over a dark app screen, checked at known pixels: the video covers the whole
// screen in its light system grey, the banner is a light strip at the very bottom whose
// "×" sits at its right, and the screen above the banner is still the app's.
// PB_AD_SHOT_DIR=<folder> also writes the frames as PNGs, to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdNetwork.h"
#include "ads/AdOverlayPresenter.h"
#include "engine/Resources.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRuntime.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

const Color kApp = Color::Hex(0x141a3a);

bool Light(std::optional<Color> c) { return c && c->r > 0.8f && c->g > 0.8f && c->b > 0.8f; }
bool Near(std::optional<Color> c, Color want) {
    return c && std::fabs(c->r - want.r) <= 0.03f && std::fabs(c->g - want.g) <= 0.03f &&
           std::fabs(c->b - want.b) <= 0.03f;
}

struct Nothing : ads::IRewardVideoAdListener, ads::INativeExpressAdListener {
    std::shared_ptr<ads::RewardVideoAd> video;
    std::vector<std::shared_ptr<ads::ExpressAd>> banners;
    void OnError(int, const std::string&) override {}
    void OnRewardVideoAdLoad(const std::shared_ptr<ads::RewardVideoAd>& ad) override { video = ad; }
    void OnExpressRewardVideoAdLoad(const std::shared_ptr<ads::RewardVideoAd>&) override {}
    void OnRewardVideoCached() override {}
    void OnRewardVideoCached(const std::shared_ptr<ads::RewardVideoAd>&) override {}
    void OnNativeExpressAdLoad(const std::vector<std::shared_ptr<ads::ExpressAd>>& list) override { banners = list; }
};

class AdOverlayShotTest : public ::testing::Test {
protected:
    SdlBackend backend;
    std::vector<std::function<void()>> queue;
    ads::AdOverlayPresenter presenter;
    std::unique_ptr<ads::AdNetwork> network;

    void SetUp() override {
        UiRuntime::ResetAll();
        Resources::SetRoot(pbtest::AssetsDir());
        BackendConfig config;
        config.size = {540, 960};
        config.renderOffscreen = true;
        ASSERT_TRUE(backend.Init(config));
        UiRuntime::SetMeasurer([this](const std::string& font, float size, const std::string& text, float wrap) {
            return backend.MeasureText(font, size, text, wrap);
        });
        // The app's own screen under the adverts.
        auto* canvas = Scene::Create("App", nullptr);
        canvas->AddComponent<Canvas>();
        canvas->rectTransform()->SetAnchors({0, 0}, {1, 1});
        canvas->AddComponent<Image>()->SetColor(kApp);
        ads::AdSettings s;
        s.rewardedSlot = "900000001";
        s.fullScreenSlot = "900000002";
        s.bannerSlot = "900000003";
        s.loadLatencySeconds = 0;
        ads::AdEnvironment env;
        env.post = [this](std::function<void()> fn) { queue.push_back(std::move(fn)); };
        env.presenter = &presenter;
        network = std::make_unique<ads::AdNetwork>(s, env);
        network->Start({}, nullptr);
        Drain();
    }
    void TearDown() override {
        network.reset();
        UiRuntime::ResetAll();
        backend.Shutdown();
    }
    void Drain() {
        while (!queue.empty()) {
            auto batch = std::move(queue);
            queue.clear();
            for (auto& fn : batch) fn();
        }
    }
    void Draw(const char* name) {
        UiRuntime::Layout(backend.ScreenSize());
        DrawList list;
        list.clearColor = Color::Black();
        UiRuntime::BuildDrawList(list);
        backend.Present(list);
        if (const char* dir = std::getenv("PB_AD_SHOT_DIR")) {
            EXPECT_TRUE(backend.SaveScreenshot(std::string(dir) + "/" + name + ".png"));
        }
    }
};

TEST_F(AdOverlayShotTest, TheVideoCoversTheScreenInTheNetworksGrey) {
    auto listener = std::make_shared<Nothing>();
    network->CreateAdNative()->LoadRewardVideoAd(ads::AdSlot::Builder().SetCodeId("900000001").Build(), listener);
    network->Tick(0.1);
    Drain();
    ASSERT_TRUE(listener->video);
    listener->video->ShowRewardVideoAd();
    network->Tick(4);
    Draw("ad_video");
    for (Vec2i at : {Vec2i{5, 5}, Vec2i{10, 480}, Vec2i{270, 945}}) {
        auto c = backend.ReadPixel(at);
        EXPECT_TRUE(Light(c)) << at.x << "," << at.y << ": " << (c ? c->r : -1) << " " << (c ? c->g : -1) << " "
                              << (c ? c->b : -1);
    }
    // The close control, top right, dark on the light grey.
    auto close = backend.ReadPixel({540 - 50 + 12, 960 - 50});  // pixels, y up; beside the cross
    ASSERT_TRUE(close);
    EXPECT_LT(close->r, 0.5f);
}

TEST_F(AdOverlayShotTest, TheBannerIsALightStripAtTheBottomAndLeavesTheRest) {
    auto listener = std::make_shared<Nothing>();
    network->CreateAdNative()->LoadNativeExpressAd(ads::AdSlot::Builder().SetCodeId("900000003").Build(), listener);
    network->Tick(0.1);
    Drain();
    ASSERT_EQ(listener->banners.size(), 1u);
    listener->banners.front()->ShowExpressAd(nullptr, nullptr);
    Draw("ad_banner");
    // 270 of 1920 reference units: the bottom 135 of 960 pixels (y up).
    EXPECT_TRUE(Light(backend.ReadPixel({270, 10})));
    EXPECT_TRUE(Light(backend.ReadPixel({270, 115})));
    EXPECT_TRUE(Near(backend.ReadPixel({270, 155}), kApp));
    EXPECT_TRUE(Near(backend.ReadPixel({270, 560}), kApp));
    auto cross = backend.ReadPixel({540 - 30 + 10, 135 - 30});
    ASSERT_TRUE(cross);
    EXPECT_LT(cross->r, 0.5f);  // the dark "×" disc at the strip's top right
}

}  // namespace
