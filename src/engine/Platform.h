// Platform: the app services the game asks of the machine, over the running Engine's
// backend: the persistent data folder, integer preferences, web addresses, quitting,
// screen size and safe area, vibration.
//
// Without a running Engine (some unit tests) the OS services record nothing and return
// safe values: screen 1080 x 1920, no URL opened.
#pragma once

#include <string>

#include "engine/Math.h"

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
    // for anything else; the address is never passed through a shell.
    static bool OpenUrl(const std::string& url);
    static void Quit();
    [[nodiscard]] static Vec2i ScreenSize();
    [[nodiscard]] static Rect SafeArea();  // pixels, y up
    static void Vibrate(int milliseconds = 50);

    // Forgets the data folder and cached preferences (tests).
    static void Reset();
};

}  // namespace engine
