/*
 * Turns a font resource into a file path and remembers the answer. Resolve reads the JSON asset on
 * the first request and stores the file found, or an empty string for a miss; later calls send a
 * miss through DefaultFont again, so it follows a changed setting. DefaultFont keeps one answer,
 * keyed by the setting and the assets root, and FindDefault does the disk checks behind it.
 */
#include "engine/assets/FontLibrary.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/BoundedJson.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"

namespace engine {

std::string FontLibrary::DefaultFont() {
    std::string configured = Settings::GetString("fonts.default");
    std::string question = configured.empty() ? std::string() : configured + '\n' + Resources::Root();
    // An unset default also gives an empty key, equal to the initial defaultFor, so defaultKnown
    // tells a stored answer from no answer yet.
    if (_s.defaultKnown && question == _s.defaultFor) return _s.defaultFont;
    _s.defaultKnown = true;
    _s.defaultFor = std::move(question);
    _s.defaultFont = FindDefault(configured);
    return _s.defaultFont;
}

std::string FontLibrary::FindDefault(const std::string& configured) {
    if (!configured.empty()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(configured, ec)) return configured;
        // A relative setting names a file under the assets root.
        std::string underRoot = Resources::Root() + "/" + configured;
        if (configured.front() != '/' && std::filesystem::is_regular_file(underRoot, ec)) return underRoot;
        // One marker serves for the setting as a whole, so a second bad value is not warned about
        // before Reset.
        if (_s.warned.insert("#default").second)
            Log::Warning("Font: setting fonts.default names a missing file; using " + std::string(SystemDefault));
    }
    return SystemDefault;
}

std::string FontLibrary::Resolve(const std::string& resource) {
    if (resource.empty()) return DefaultFont();
    auto it = _s.files.find(resource);
    if (it != _s.files.end()) return it->second.empty() ? DefaultFont() : it->second;
    std::string file;
    std::string why;
    if (auto text = Resources::LoadText(resource)) {
        auto j = ParseBoundedJson<nlohmann::json>(*text).value_or(nlohmann::json());
        if (j.is_object() && j.contains("file") && j["file"].is_string()) {
            std::string f = j["file"].get<std::string>();
            std::error_code ec;
            if (!f.empty() && f.front() != '/') {
                auto found = Resources::FindFile(f, {""});
                f = found ? *found : "";
            }
            if (!f.empty() && std::filesystem::is_regular_file(f, ec)) file = f;
            else why = "font file \"" + j["file"].get<std::string>() + "\" not found";
        } else {
            why = "field \"file\" must be a string";
        }
    } else {
        why = "not found";
    }
    if (file.empty() && _s.warned.insert(resource).second)
        Log::Warning("Font \"" + resource + "\": " + why + "; using the default font");
    // Stored on a miss too: the empty value stops the asset from being read again.
    _s.files[resource] = file;
    return file.empty() ? DefaultFont() : file;
}

void FontLibrary::Reset() { _s = State{}; }

}  // namespace engine
