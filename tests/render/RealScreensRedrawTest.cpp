// The play screen's real frames (the shipped templates and art, the ring turning, texts
// rising, a level-up's lotus emblem, the settings view over it) drawn by the software
// renderer only where they changed must equal the same frames drawn whole, pixel for pixel.
// The frames come from the game on the headless driver; two renderers draw each of them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/SdlRenderer.h"
#include "game/config/ConfigManager.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/screens/GameScreenFixture.h"
#include "game/screens/RotationImage2D.h"
#include "game/skeleton/UISkeletonComp.h"
#include "support/SoftwareTarget.h"

using namespace engine;

namespace {

// A level table whose every level needs `need` in every bracelet.
std::string Levels(int need) {
    std::string text;
    for (int i = 1; i <= 30; ++i) {
        const std::string n = std::to_string(need), id = std::to_string(i), name = "\"Realm " + id + "\"";
        text += id + "={\"id\":" + id + ",\"content\":" + name + ",\"value1\":" + n + ",\"career\":" + name +
                ",\"value2\":" + n + ",\"love\":" + name + ",\"value3\":" + n + ",\"luck\":" + name +
                ",\"value4\":" + n + "}\n";
    }
    return text;
}

using Target = pbtest::SoftwareTarget;
using pbtest::DifferingPixels;

class RealScreensRedrawTest : public gamescreen::GameScreenTest {
protected:
    std::unique_ptr<Target> partial, whole;

    void SetUp() override {
        GameScreenTest::SetUp();
        ASSERT_EQ(TTF_Init(), 0);
        partial = std::make_unique<Target>(headless->ScreenSize());
        whole = std::make_unique<Target>(headless->ScreenSize());
        ASSERT_TRUE(partial->renderer && whole->renderer);
        whole->renderer->SetFrameReuse(false);
    }
    void TearDown() override {
        partial.reset();
        whole.reset();
        TTF_Quit();
        GameScreenTest::TearDown();
    }
    // One game frame, then its picture both ways; the pixels that differ.
    long Step() {
        Frame(1.0 / 60);
        const DrawList& list = headless->LastDrawList();
        partial->renderer->Draw(list);
        whole->renderer->Draw(list);
        return DifferingPixels(partial->surface, whole->surface);
    }
};

}  // namespace

TEST_F(RealScreensRedrawTest, ThePlayScreenRedrawnWhereItChangedEqualsItDrawnWhole) {
    game::ConfigManager::LoadTableText("CfgLevel", Levels(6));
    game::PrayerBeadsInterface::ChangeBraceletLevel(1);
    game::PrayerBeadsInterface::ChangeBraceletExp(0);
    game::UIGamePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->rotationImage(), nullptr);
    int frame = 0;
    for (; frame < 20; ++frame) ASSERT_EQ(Step(), 0) << "still, frame " << frame;
    // The settings view over the still ring.
    panel->OnClickSettingBtn();
    for (int i = 0; i < 30; ++i, ++frame) ASSERT_EQ(Step(), 0) << "settings, frame " << frame;
    Tap(Centre(Child(panel, "SettingPanel/CloseBtn")));
    // Counting: the ring turns, texts rise, and a level-up opens the lotus emblem.
    bool emblemShown = false;
    for (int i = 0; i < 110; ++i, ++frame) {
        if (i % 6 == 0) panel->rotationImage()->Change(-1);
        ASSERT_EQ(Step(), 0) << "counting, frame " << frame;
        emblemShown = emblemShown || (panel->LevelUpEmblem() && panel->LevelUpEmblem()->node()->ActiveSelf());
    }
    EXPECT_TRUE(emblemShown);
    // The settings view opens over the texts still rising and the emblem fading.
    panel->rotationImage()->Change(-1);
    panel->OnClickSettingBtn();
    for (int i = 0; i < 40; ++i, ++frame) ASSERT_EQ(Step(), 0) << "settings over the count, frame " << frame;
    const SdlRenderer::Stats s = partial->renderer->GetStats();
    EXPECT_GE(s.partialFrames, 100u) << "whole frames: " << s.fullFrames;
    EXPECT_GE(s.underlayFrames, 150u);
}
