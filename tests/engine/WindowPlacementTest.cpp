// Where the player's window goes: the first start fits the display at 9:16, a later one
// comes back where the window was left, and both keep to the smallest useful size.
#include <gtest/gtest.h>

#include "engine/Platform.h"
#include "engine/backend/BackendUtil.h"
#include "support/TestSupport.h"

using namespace engine;

// On the laptop 30 of the 740 usable rows go to the title bar. The other 710 give 710 * 9 / 16 =
// 399.4, so 399 columns, centred at (1366 - 399) / 2 = 483, with the top at 28 + 30 = 58. On the
// narrow display the width decides instead: 500 * 16 / 9 gives 889 rows. The tiny one is held at
// 360 x 640, although 30 + 640 runs past its 600 rows.
TEST(WindowPlacement, TheFirstWindowTakesTheUsableHeightAtNineBySixteen) {
    struct Case {
        const char* name;
        WindowBounds usable;
        int titleBar;
        WindowBounds want;
    } cases[] = {
        // 1366 x 768 less a 28-row panel: the 960-row default would hide the gear.
        {"laptop", {0, 28, 1366, 740}, 30, {483, 58, 399, 710}},
        {"full HD", {0, 0, 1920, 1040}, 0, {667, 0, 585, 1040}},
        {"second monitor to the right", {1920, 0, 1080, 1920}, 40, {1931, 40, 1058, 1880}},
        {"narrow portrait display", {0, 0, 500, 1200}, 0, {0, 0, 500, 889}},
        {"tiny display keeps the minimum", {0, 0, 800, 600}, 30, {220, 30, 360, 640}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowBounds got = FitPortraitWindow(c.usable, c.titleBar);
        EXPECT_EQ(got, c.want) << got.x << "," << got.y << " " << got.w << "x" << got.h;
    }
}

// A window comes back when enough of it still overlaps a display, and is then fitted into that
// display. With 36 columns showing (1366 - 1330) it is dropped; with 166 (1366 - 1200) it is kept
// and moved left to 1366 - 400 = 966. One that is too tall is cut to 740 rows and raised to y =
// 28.
TEST(WindowPlacement, ARememberedWindowComesBackOnlyWhereItCanStillBeGrabbed) {
    const std::vector<WindowBounds> laptop = {{0, 28, 1366, 740}};
    const std::vector<WindowBounds> twoScreens = {{0, 0, 1920, 1040}, {1920, 0, 1920, 1040}};
    struct Case {
        const char* name;
        WindowBounds saved;
        std::vector<WindowBounds> areas;
        std::optional<WindowBounds> want;
    } cases[] = {
        {"as it was", {100, 60, 420, 700}, laptop, WindowBounds{100, 60, 420, 700}},
        {"on the second monitor", {2400, 100, 600, 900}, twoScreens, WindowBounds{2400, 100, 600, 900}},
        {"its monitor is gone", {2400, 100, 600, 900}, laptop, std::nullopt},
        {"only a sliver shows", {1330, 100, 600, 700}, laptop, std::nullopt},
        {"taller than the display", {10, 40, 500, 1400}, laptop, WindowBounds{10, 28, 500, 740}},
        {"below the minimum", {10, 40, 100, 100}, laptop, WindowBounds{10, 40, 360, 640}},
        {"partly off the right edge", {1200, 40, 400, 700}, laptop, WindowBounds{966, 40, 400, 700}},
        {"no size", {10, 40, 0, 700}, laptop, std::nullopt},
        {"no display known", {10, 40, 400, 700}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceRestoredWindow(c.saved, c.areas), c.want);
    }
}

TEST(WindowPlacement, TheBoundsLiveInThePreferencesAcrossRuns) {
    pbtest::TempDir dir;
    Platform::Reset();
    Platform::SetDataFolder(dir.Path());
    EXPECT_EQ(Platform::SavedWindowBounds(), std::nullopt) << "a first start has none";
    // A negative position is a real one and must not be taken for a missing value.
    Platform::SaveWindowBounds({120, -8, 420, 746});
    Platform::SetDataFolder(dir.Path());  // a new run reads prefs.json afresh
    EXPECT_EQ(Platform::SavedWindowBounds(), (WindowBounds{120, -8, 420, 746}));
    EXPECT_EQ(Platform::GetPrefInt("WindowW"), 420);

    Platform::SetPrefInt("WindowH", 0);  // a hand-edited file
    EXPECT_EQ(Platform::SavedWindowBounds(), std::nullopt);
    Platform::SetPrefInt("WindowH", 700);
    // WindowH is valid again, so the missing WindowX alone causes the refusal.
    Platform::DeletePref("WindowX");
    EXPECT_EQ(Platform::SavedWindowBounds(), std::nullopt) << "all four or none";
    Platform::Reset();
}
