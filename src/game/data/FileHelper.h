// FileHelper: small file-system helpers. Failures are logged as warnings (with the
// error's text) and reported by the result; nothing throws.
#pragma once

#include <optional>
#include <string>

namespace game {

class FileHelper {
public:
    // Creates the folder that contains `filePath` when missing.
    [[nodiscard]] static bool CreateFileDir(const std::string& filePath);
    static void DeleteFile(const std::string& filePath);
    static void DeleteDir(const std::string& dirName);
    // Recursive copy; files already present at the target are kept.
    static void CopyDirectory(const std::string& sourceDirPath, const std::string& saveDirPath);
    // The whole file; none when it does not exist (or cannot be read: warning).
    [[nodiscard]] static std::optional<std::string> ReadAllText(const std::string& path);
    // Replaces the file atomically: a temporary file in the same folder is written,
    // flushed and fsync'ed, then renamed over `path`. A failure leaves `path` as it was.
    [[nodiscard]] static bool WriteAllText(const std::string& path, const std::string& text);
    // Renames `from` to `to` (replacing `to`); false and a warning on failure.
    [[nodiscard]] static bool Move(const std::string& from, const std::string& to);
    [[nodiscard]] static bool Exists(const std::string& path);
    // Makes `copy` a copy of `path` without `path` ever being absent (hard link, or a
    // byte copy where links are not possible), replacing `copy`.
    [[nodiscard]] static bool KeepCopy(const std::string& path, const std::string& copy);
};

}  // namespace game
