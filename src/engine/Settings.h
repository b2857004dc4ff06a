// Settings: the identifying values of the build, read from `assets/settings.json`, each
// of which a user file in the data folder ("settings.json") may override.
//
// The files are JSON objects; nested objects give dotted keys ("store.clientId").
// Values are strings, numbers or booleans. Keys are read as text; GetInt/GetBool convert.
// Values here can be secrets (the save key, the store token): never log them.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace engine {

class Settings {
public:
    // Reads the build's file, then the user's file when it exists (a missing user file is
    // fine; a missing build file is an error). On failure returns a message naming the
    // file, the line and the key, and keeps what was loaded before.
    [[nodiscard]] static std::optional<std::string> Load(const std::string& buildFile,
                                                         const std::string& userFile = "");
    // Reads one file's text on top of the current values; `fileName` names it in errors.
    [[nodiscard]] static std::optional<std::string> LoadText(const std::string& text, const std::string& fileName);

    [[nodiscard]] static std::optional<std::string> Get(const std::string& key);
    [[nodiscard]] static std::string GetString(const std::string& key, const std::string& fallback = "");
    [[nodiscard]] static int GetInt(const std::string& key, int fallback = 0);
    [[nodiscard]] static double GetDouble(const std::string& key, double fallback = 0);
    [[nodiscard]] static bool GetBool(const std::string& key, bool fallback = false);
    // Where the value of `key` came from: the file that set it last ("" when it was Set()
    // in code or is absent), for messages about a value that is not usable.
    [[nodiscard]] static std::string Origin(const std::string& key);
    static void Set(const std::string& key, const std::string& value);
    static void Reset();

private:
    struct State {
        std::map<std::string, std::string> values;
        std::map<std::string, std::string> origins;
    };
    static State _s;
};

inline Settings::State Settings::_s;

}  // namespace engine
