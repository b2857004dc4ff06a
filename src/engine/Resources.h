// Resources: the game's assets addressed by path without extension ("TextAsset/Config/CfgLevel",
// "UI/FoZhu/201", "Prefab/UI/Main/UIGamePanel").
//
// The root is the `assets/` folder found beside the binary, or the one given by `--assets`.
// A miss returns none and logs nothing: the caller knows what the miss means.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

class Resources {
public:
    static void SetRoot(std::string folder);
    [[nodiscard]] static const std::string& Root();
    // Further folders searched after the root, in order (assets generated at build time,
    // such as the sounds). Cleared by SetRoot.
    static void AddRoot(std::string folder);

    // The first existing file for `path` + one of `extensions` (each with its dot, in
    // order; "" allowed for an exact name). Paths that climb out of the root ("..") or
    // are absolute never resolve.
    [[nodiscard]] static std::optional<std::string> FindFile(const std::string& path,
                                                             const std::vector<std::string>& extensions);
    // Text assets: "path" as it stands, then ".txt", ".json", ".bytes".
    [[nodiscard]] static std::optional<std::string> LoadText(const std::string& path);

private:
    static inline std::string _root = "assets";
    static inline std::vector<std::string> _extraRoots;
};

// Whole-file helpers used across the engine. None when the file cannot be read; `why`
// (when given) is then "" for a file that does not exist, else the reason.
// Only a regular file is read, and it is opened without blocking: a named pipe, a device
// or a folder under the name is refused at once instead of stalling the caller.
[[nodiscard]] std::optional<std::string> ReadFileText(const std::string& file, std::string* why = nullptr);
// ReadFileText for a file the game keeps in its data folder `folder`: a symbolic link is
// followed only when it ends inside that folder.
[[nodiscard]] std::optional<std::string> ReadDataFileText(const std::string& file, const std::string& folder,
                                                          std::string* why = nullptr);

}  // namespace engine
