// JsonSaver: the save file's name, cipher and file work.
//
// File: "<folder>/<hex name of the uid>", one ASCII line: standard Base64 (padded, no line
// breaks) of AES-128-ECB with PKCS#7 of the document's UTF-8 bytes, the key being the 16
// bytes of the key text. The hex name writes each byte of the uid's UTF-8 as two lowercase
// digits; bytes of 0x10 and above give the same name as the format's original one-digit-
// free rule, bytes below 0x10 keep their leading zero so that no two uids share a file.
// Never logs a key or a document.
// The folder is the one set with SetFolder, else engine::Platform::DataFolder().
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace game {

class JsonSaver {
public:
    static void SetFolder(std::string folder);       // "" = the platform's data folder
    [[nodiscard]] static std::string AppDataPath();  // the folder followed by "/"
    [[nodiscard]] static std::string StringToHexString(std::string_view s);
    [[nodiscard]] static std::string GetPath(const std::string& fileName);
    // The name older builds gave: bytes below 0x10 as a single digit (read-only fallback).
    [[nodiscard]] static std::string LegacyHexString(std::string_view s);

    // The whole text; none when the file does not exist or cannot be read (warning; the
    // reason in `why`, "" for a missing file). Only a regular file is read, and a symbolic
    // link only when it ends in the save's own folder.
    [[nodiscard]] static std::optional<std::string> ReadAllText(const std::string& path, std::string* why = nullptr);
    // Creates the folder, then replaces the file atomically (temporary file, fsync, rename);
    // on failure `why` says what went wrong.
    [[nodiscard]] static bool WriteAllText(const std::string& path, const std::string& text,
                                           std::string* why = nullptr);

    // None (and an error logged) when the key is not 16 bytes or the cipher fails.
    [[nodiscard]] static std::optional<std::string> EncryptStr(std::string_view value, std::string_view key);
    // None (and an error logged) when the text is not Base64, the ciphertext's length or
    // padding is wrong (another key), or the plain text is not UTF-8. White space around
    // the text is ignored.
    [[nodiscard]] static std::optional<std::string> DecryptStr(std::string_view value, std::string_view key);

    // "" when the file is missing or empty; none when it does not decrypt.
    [[nodiscard]] static std::optional<std::string> ReadDecryptFile(const std::string& fileName, std::string_view key);
    [[nodiscard]] static bool WriteDecryptFile(const std::string& fileName, std::string_view key,
                                               const std::string& json);

    // Base64 without OpenSSL's line breaks; decoding is strict (padding, alphabet).
    [[nodiscard]] static std::string Base64Encode(std::string_view bytes);
    [[nodiscard]] static std::optional<std::string> Base64Decode(std::string_view text);

    // The key setting "save.codeKey" as start-up checks it: none when it is 16 bytes, else
    // a message naming the settings file that set it (a key of another length would make
    // every save fail to decrypt, and every good save be set aside as unreadable).
    [[nodiscard]] static std::optional<std::string> CheckCodeKey();

    // The wall clock, for the names of files moved aside (tests inject one).
    static void SetClock(std::function<std::time_t()> clock);
    [[nodiscard]] static std::time_t Now();

    static void Reset();
};

}  // namespace game
