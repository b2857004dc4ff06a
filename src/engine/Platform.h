// Platform: the app services the game asks of the machine, over the running Engine's
// backend: the persistent data folder, integer preferences, web addresses, quitting,
// screen size and safe area, vibration, full screen and the window's remembered bounds.
//
// Without a running Engine (some unit tests) the OS services record nothing and return
// safe values: screen 1080 x 1920, no URL opened.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "engine/backend/Backend.h"

namespace engine {

class Platform {
public:
    // The persistent data folder: `--data-dir`, else $XDG_DATA_HOME/prayer-beads, else
    // ~/.local/share/prayer-beads. Created on first use.
    [[nodiscard]] static const std::string& DataFolder();
    static void SetDataFolder(std::string folder);

    // Integer preferences kept in "prefs.json" in the data folder, written atomically on
    // every Set/Delete.
    [[nodiscard]] static int GetPrefInt(const std::string& key, int fallback = 0);
    static void SetPrefInt(const std::string& key, int value);
    [[nodiscard]] static bool HasPref(const std::string& key);
    static void DeletePref(const std::string& key);

    // Opens an http:// or https:// address in the user's browser. False (and a warning)
    // for anything else; the address is never passed through a shell. `onFailed` runs
    // (main thread, once) when the address was not opened: refused here, no engine, or no
    // browser took it (later, as the backend finds out).
    static bool OpenUrl(const std::string& url, std::function<void()> onFailed = {});
    // Puts `text` on the clipboard; false when there is none.
    static bool SetClipboardText(const std::string& text);
    // The backend's RenderPicture: `list` drawn into a picture of `size`, as PNG bytes in
    // `png`. The error when it cannot (no engine, or the driver's own reason).
    [[nodiscard]] static std::optional<std::string> RenderPicture(const DrawList& list, Vec2i size, std::string& png);
    static void Quit();
    [[nodiscard]] static Vec2i ScreenSize();
    [[nodiscard]] static Rect SafeArea();  // pixels, y up
    static void Vibrate(int milliseconds = 50);
    // The locale messages are shown in: the first set of LC_ALL, LC_MESSAGES, LANG
    // (empty when none is), or what SetSystemLocale gave.
    [[nodiscard]] static std::string SystemLocale();
    // Replaces the environment's answer (tests); none goes back to the environment.
    static void SetSystemLocale(std::optional<std::string> locale);
    // Switches the window between full screen and its windowed bounds (no window: nothing).
    static void ToggleFullscreen();

    // The window's bounds kept in the preferences by the last windowed run ("WindowX",
    // "WindowY", "WindowW", "WindowH"); none unless all four are there with a size > 0.
    [[nodiscard]] static std::optional<WindowBounds> SavedWindowBounds();
    // Keeps `bounds` for the next start (writes only what changed).
    static void SaveWindowBounds(const WindowBounds& bounds);

    // Forgets the data folder and cached preferences (tests).
    static void Reset();
};

}  // namespace engine
