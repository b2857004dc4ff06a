// ShareCard: the main menu's share picture — the current bracelet on its own background
// with its ring of beads, its realm and level, today's and lifetime beads, the date and
// the game's title, in the current language — drawn at kSize by the driver's picture
// renderer (Platform::RenderPicture: the same art and fonts as the screen, in the headless
// driver too) and written as a new PNG file in the player's pictures folder.
//
// The card is built from its template ("Prefab/UI/Main/ShareCard") on a canvas of its own
// at one UI unit per pixel, laid out, turned into a draw list of its own graphics only and
// destroyed again within the one call: nothing of it is ever on screen.
//
// Files: "prayer-beads-YYYY-MM-DD.png" (the player's local day), else "…-2.png", "…-3.png"
// and so on; a file is only ever created, never replaced (O_EXCL), and a failed write
// removes what it created. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "engine/backend/Backend.h"

namespace game {

class ShareCard {
public:
    static constexpr engine::Vec2i kSize{1080, 1350};
    static constexpr const char* kTemplatePath = "Prefab/UI/Main/ShareCard";
    static constexpr int kMaxNames = 1000;  // "…-1000.png" is the last name tried in a day

    // The pictures folder: $XDG_PICTURES_DIR when absolute, else the XDG_PICTURES_DIR line
    // of the user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs, $XDG_CONFIG_HOME absolute,
    // else ~/.config/user-dirs.dirs; "$HOME/…" or an absolute path, quoted), else
    // ~/Pictures. None without an absolute $HOME when one is needed. `env` reads a variable
    // (none when unset), `read` a file (none when it cannot be read).
    using Getenv = std::function<std::optional<std::string>(const std::string& name)>;
    using ReadText = std::function<std::optional<std::string>(const std::string& path)>;
    [[nodiscard]] static std::optional<std::string> PicturesFolder(const Getenv& env, const ReadText& read);
    // From this process's environment and the disk.
    [[nodiscard]] static std::optional<std::string> PicturesFolder();

    struct Result {
        std::string path;    // the file written
        std::string folder;  // where it was to go (empty when no folder was found)
        std::string error;   // why nothing was written; empty on success
        [[nodiscard]] bool ok() const { return error.empty(); }
    };
    // Draws the card and writes it into the pictures folder (made when missing).
    static Result Save();
    static Result SaveTo(const std::string& folder);
    // Writes `bytes` to a new file `folder`/`stem`.png (or `stem`-2.png …), making the
    // folder when missing; never replaces a file.
    static Result WriteNew(const std::string& folder, const std::string& stem, const std::string& bytes);

    // What the tip says: where the card went (the phrase and the folder, then the file name
    // on a line of its own) or why it could not go there, in the current language. A folder
    // under `home` is shown from "~", and one too wide for the first line beside its phrase
    // with its middle folders as "…", so that the tip's two lines hold it (the log has the
    // whole path).
    [[nodiscard]] static std::string TipText(const Result& result, const std::optional<std::string>& home);
    // `folder` as the tip shows it in at most `columns` columns (a CJK character takes two),
    // unless even "/first/…/last" is wider.
    [[nodiscard]] static std::string ShownFolder(const std::string& folder, const std::optional<std::string>& home,
                                                 size_t columns);
    static constexpr size_t kTipLineColumns = 38;  // one line of the tip's pill at its font

    // The card's draw list (window pixels of a kSize picture, y up); false when the
    // template cannot be built.
    [[nodiscard]] static bool Draw(engine::DrawList& list);
    // "2026年12月25日" / "December 25, 2026" of a local day number, in the current language.
    [[nodiscard]] static std::string DateText(int day);
    // "prayer-beads-2026-12-25".
    [[nodiscard]] static std::string FileStem(int day);
};

}  // namespace game
