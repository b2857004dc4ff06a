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
    // The whole file; none when it does not exist (or cannot be read: warning, and the
    // reason in `why`, "" for a missing file). Only a regular file is read, opened without
    // blocking (a named pipe under the name never stalls the game); with `inFolderOnly` a
    // symbolic link is followed only when it ends inside the file's own folder.
    [[nodiscard]] static std::optional<std::string> ReadAllText(const std::string& path, std::string* why = nullptr,
                                                                bool inFolderOnly = false);
    // Replaces the file atomically: a temporary file in the same folder, under a name of
    // its own for each write (so that no stray file or folder can block it), is written,
    // flushed and fsync'ed, then renamed over `path`. A failure leaves `path` as it was
    // and says why in `why`.
    [[nodiscard]] static bool WriteAllText(const std::string& path, const std::string& text,
                                           std::string* why = nullptr);
    // Renames `from` to `to` (replacing `to`); false and a warning on failure.
    [[nodiscard]] static bool Move(const std::string& from, const std::string& to);
    [[nodiscard]] static bool Exists(const std::string& path);
    // Makes `copy` a copy of `path` without `path` ever being absent (hard link, or a
    // byte copy where links are not possible), replacing `copy`.
    [[nodiscard]] static bool KeepCopy(const std::string& path, const std::string& copy);
};

}  // namespace game
