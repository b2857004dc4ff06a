/*
 * Keeps settings as one flat map of text values, with a second map naming the file each came from.
 * LoadText parses a file, flattens nested objects into dotted keys and merges the result over what
 * is already held, so a later file wins key by key. Load applies the build file first and the user
 * file second. The typed getters convert the stored text at each call and give the fallback when
 * the key is absent or the text does not fit the type.
 */
#include "engine/Settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/BoundedJson.h"
#include "engine/Resources.h"

namespace engine {
namespace {

using Json = nlohmann::json;

int LineOfOffset(const std::string& text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n' ? 1 : 0;
    return line;
}

// The line on which `"key"` first appears, for messages about a value's kind.
int LineOfKey(const std::string& text, const std::string& key) {
    auto pos = text.find("\"" + key + "\"");
    return pos == std::string::npos ? 0 : LineOfOffset(text, pos);
}

// Walks `node`, which must be an object since the loop uses it.key(), and recurses with the dotted
// key as prefix: {"store":{"clientId":"x"}} gives "store.clientId" = "x". Null and arrays are
// errors. On an error `out` may already hold earlier keys, so the caller must drop it.
std::optional<std::string> Flatten(const Json& node, const std::string& prefix, const std::string& text,
                                   const std::string& fileName, std::map<std::string, std::string>& out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        const Json& v = it.value();
        if (v.is_object()) {
            if (auto err = Flatten(v, key, text, fileName, out)) return err;
        } else if (v.is_string()) {
            out[key] = v.get<std::string>();
        } else if (v.is_boolean()) {
            out[key] = v.get<bool>() ? "true" : "false";
        } else if (v.is_number_integer()) {
            out[key] = std::to_string(v.get<long long>());
        } else if (v.is_number()) {
            // dump() keeps the digits needed to read the same double back, where std::to_string
            // would cut to six decimals. A value written 2.0 stays "2.0", which GetDouble accepts
            // and GetInt does not.
            out[key] = v.dump();
        } else {
            return fileName + ":" + std::to_string(LineOfKey(text, it.key())) + ": key \"" + key +
                   "\": expected a string, number or boolean";
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Settings::LoadText(const std::string& text, const std::string& fileName) {
    JsonReadError error;
    auto parsed = ParseBoundedJson<Json>(text, &error);
    if (!parsed) {
        if (!error.key.empty() && error.offset == 0) {
            // Only the last part of a dotted key appears in the file's text: "store.clientId" is
            // searched as "clientId". Without a dot, rfind gives npos, npos + 1 wraps to 0 and the
            // whole key is kept.
            const std::string leaf = error.key.substr(error.key.rfind('.') + 1);
            return fileName + ":" + std::to_string(LineOfKey(text, leaf)) + ": key \"" + error.key +
                   "\": " + error.what;
        }
        return fileName + ":" + std::to_string(error.Line(text)) + ": not valid JSON (" + error.what + ")";
    }
    const Json& doc = *parsed;
    if (!doc.is_object()) return fileName + ":1: the settings must be a JSON object";
    // Collected apart from the live maps, so a file that fails halfway changes nothing.
    std::map<std::string, std::string> values;
    if (auto err = Flatten(doc, "", text, fileName, values)) return err;
    for (auto& [key, value] : values) {
        _s.values[key] = std::move(value);
        _s.origins[key] = fileName;
    }
    return std::nullopt;
}

std::optional<std::string> Settings::Load(const std::string& buildFile, const std::string& userFile) {
    std::string why;
    auto build = ReadFileText(buildFile, &why);
    if (!build) return buildFile + ": cannot be read" + (why.empty() ? "" : " (" + why + ")");
    // Needed for a failing user file: by then the build file's values are already merged in, and
    // both maps must go back together. A failing build file needs no restore, as LoadText merges
    // only after success.
    auto saved = _s.values;
    auto savedOrigins = _s.origins;
    if (auto err = LoadText(*build, buildFile)) return err;
    if (!userFile.empty()) {
        auto user = ReadFileText(userFile, &why);
        if (!user && !why.empty()) {
            _s.values = std::move(saved);
            _s.origins = std::move(savedOrigins);
            return userFile + ": cannot be read (" + why + ")";
        }
        if (user) {
            if (auto err = LoadText(*user, userFile)) {
                _s.values = std::move(saved);
                _s.origins = std::move(savedOrigins);
                return err;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> Settings::Get(const std::string& key) {
    auto it = _s.values.find(key);
    if (it == _s.values.end()) return std::nullopt;
    return it->second;
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) {
    auto v = Get(key);
    return v ? *v : fallback;
}

// What std::stoi and std::stod accept (leading blanks, a sign, C-locale forms), but without
// the exception they throw on anything else: settings are read on every start, and a
// value that is not a number is no exceptional case.
int Settings::GetInt(const std::string& key, int fallback) {
    auto v = Get(key);
    if (!v) return fallback;
    const char* begin = v->c_str();
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(begin, &end, 10);
    // No digits, a value beyond long and one beyond int all give the fallback; 3000000000 fits a
    // 64-bit long but not an int. The length check below then demands that the whole text was
    // consumed, so "42" gives 42 and "42px" the fallback.
    if (end == begin || errno == ERANGE || n < INT_MIN || n > INT_MAX) return fallback;
    return static_cast<size_t>(end - begin) == v->size() ? static_cast<int>(n) : fallback;
}

double Settings::GetDouble(const std::string& key, double fallback) {
    auto v = Get(key);
    if (!v) return fallback;
    const char* begin = v->c_str();
    char* end = nullptr;
    errno = 0;
    const double n = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE) return fallback;
    return static_cast<size_t>(end - begin) == v->size() ? n : fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) {
    auto v = Get(key);
    if (!v) return fallback;
    // Exact, case-sensitive matches; JSON booleans were stored as "true" and "false" by Flatten.
    if (*v == "true" || *v == "1") return true;
    if (*v == "false" || *v == "0") return false;
    return fallback;
}

std::string Settings::Origin(const std::string& key) {
    auto it = _s.origins.find(key);
    return it == _s.origins.end() ? "" : it->second;
}

void Settings::Set(const std::string& key, const std::string& value) {
    _s.values[key] = value;
    // The value no longer comes from a file, so a stale origin would mislead messages.
    _s.origins.erase(key);
}
void Settings::Reset() { _s = State{}; }

}  // namespace engine
