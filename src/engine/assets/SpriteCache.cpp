/*
 * Finds images, reads their size from the PNG header or SVG tag, and caches the resulting Sprite
 * records; no pixels are decoded here. Get looks in the cache, then in the set of failed paths,
 * and then picks a loader: a path of the form "Atlas/<atlas>/<name>" goes to GetFromAtlas, other
 * paths to Load. Both loaders report failure through WarnOnce, which also records the path as
 * missing, so later requests return null without touching the disk. Reset clears the sprites and
 * the failures together.
 */
#include "engine/assets/SpriteCache.h"

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/BoundedJson.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

// Reads the fixed start of a PNG: 8 signature bytes, 4 of chunk length, the type "IHDR" at 12,
// then big-endian width at 16 and height at 20. That makes 24 the smallest usable length.
std::optional<Vec2> ParsePngSize(const std::string& b) {
    static const char sig[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (b.size() < 24 || b.compare(0, 8, std::string(sig, 8)) != 0 || b.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto be32 = [&](size_t at) {
        // The cast to unsigned char stops bytes from 0x80 up being sign-extended. Bytes 0, 0, 1,
        // 44 give 256 + 44 = 300.
        return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
    };
    uint32_t w = be32(16), h = be32(20);
    // Zero sizes and sides above 1048576 are refused; what passes is exact in a float.
    if (w == 0 || h == 0 || w > 1u << 20 || h > 1u << 20) return std::nullopt;
    return Vec2{static_cast<float>(w), static_cast<float>(h)};
}

std::optional<Vec2> ParseSvgSize(const std::string& text) {
    size_t open = text.find("<svg");
    if (open == std::string::npos) return std::nullopt;
    size_t close = text.find('>', open);
    std::string tag = text.substr(open, close == std::string::npos ? std::string::npos : close - open);
    // The first ` name = "value"` (either quote) after a space: every sprite of a screen
    // is sized by this on the main thread, so it is a plain scan, not a regular expression
    // compiled per call.
    auto attr = [&](std::string_view name) -> std::optional<std::string> {
        auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        auto quote = [](char c) { return c == '"' || c == '\''; };
        for (size_t i = 0; i + 1 + name.size() < tag.size(); ++i) {
            // The space required before the name keeps "stroke-width" from matching "width".
            if (!space(tag[i]) || tag.compare(i + 1, name.size(), name) != 0) continue;
            size_t at = i + 1 + name.size();
            while (at < tag.size() && space(tag[at])) ++at;
            if (at >= tag.size() || tag[at] != '=') continue;
            ++at;
            while (at < tag.size() && space(tag[at])) ++at;
            if (at >= tag.size() || !quote(tag[at])) continue;
            const size_t begin = ++at;
            while (at < tag.size() && !quote(tag[at])) ++at;
            if (at < tag.size()) return tag.substr(begin, at - begin);
        }
        return std::nullopt;
    };
    auto number = [](const std::string& s) -> std::optional<float> {
        // A percentage has no pixel size without a container, so it counts as absent. Other
        // suffixes are ignored: "120px" gives 120.
        if (s.find('%') != std::string::npos) return std::nullopt;
        char* end = nullptr;
        float v = std::strtof(s.c_str(), &end);
        if (end == s.c_str() || !(v > 0)) return std::nullopt;
        return v;
    };
    auto w = attr("width"), h = attr("height");
    if (w && h) {
        auto wv = number(*w), hv = number(*h);
        if (wv && hv) return Vec2{*wv, *hv};
    }
    // Reached when width or height is missing or unusable; the two are taken from one source, not
    // mixed. A viewBox of "0 0 64 32" gives 64 by 32.
    if (auto vb = attr("viewBox")) {
        float x, y, vw, vh;
        std::string s = *vb;
        for (char& c : s)
            if (c == ',') c = ' ';
        if (std::sscanf(s.c_str(), "%f %f %f %f", &x, &y, &vw, &vh) == 4 && vw > 0 && vh > 0) return Vec2{vw, vh};
    }
    return std::nullopt;
}

std::optional<Vec2> ReadImageSize(const std::string& file) {
    auto bytes = ReadFileText(file);
    if (!bytes) return std::nullopt;
    if (file.size() >= 4 && file.compare(file.size() - 4, 4, ".svg") == 0) return ParseSvgSize(*bytes);
    return ParsePngSize(*bytes);
}

namespace {
// Accepts exactly four non-negative numbers; GetFromAtlas also uses it for rects, which obey the
// same rule.
bool ReadBorder(const nlohmann::json& j, float out[4]) {
    if (!j.is_array() || j.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number() || j[i].get<double>() < 0) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}
}  // namespace

void SpriteCache::WarnOnce(const std::string& path, const std::string& why) {
    if (_s.missing.insert(path).second) Log::Warning("Sprite \"" + path + "\": " + why);
}

const Sprite* SpriteCache::Get(const std::string& path) {
    auto it = _s.sprites.find(path);
    if (it != _s.sprites.end()) return it->second.get();
    if (_s.missing.count(path)) return nullptr;
    if (path.rfind("Atlas/", 0) == 0) {
        size_t slash = path.rfind('/');
        // "Atlas/" is 6 characters, so the last slash must lie beyond index 6 for the atlas name
        // to be non-empty. "Atlas/ui/icon" has it at 8 and splits into "ui" and "icon"; "Atlas/ui"
        // has it at 5 and loads as a plain file.
        if (slash > 6) return GetFromAtlas(path.substr(6, slash - 6), path.substr(slash + 1));
    }
    return Load(path);
}

const Sprite* SpriteCache::Load(const std::string& path) {
    auto file = Resources::FindFile(path, {".svg", ".png"});
    if (!file) {
        WarnOnce(path, "not found");
        return nullptr;
    }
    auto size = ReadImageSize(*file);
    if (!size) {
        WarnOnce(path, "cannot read the image size of " + *file);
        return nullptr;
    }
    auto s = std::make_unique<Sprite>();
    s->path = path;
    s->file = *file;
    s->nativeSize = *size;
    s->rect = {0, 0, size->x, size->y};
    // The border is optional, and a bad one costs a warning, not the sprite; since the sprite is
    // then cached, the warning does not repeat before Reset.
    if (auto side = Resources::FindFile(path + ".border", {".json"})) {
        auto text = ReadFileText(*side);
        auto j = ParseBoundedJson<nlohmann::json>(text ? *text : "").value_or(nlohmann::json());
        if (!j.is_object() || !ReadBorder(j.value("border", nlohmann::json()), s->border))
            Log::Warning("Sprite \"" + path + "\": " + *side + ": field \"border\" must be [left, bottom, right, top]");
    }
    // Taken before the move empties s. The map owns the Sprite through a unique_ptr, so its
    // address holds as the map grows.
    const Sprite* raw = s.get();
    _s.sprites[path] = std::move(s);
    return raw;
}

const Sprite* SpriteCache::GetFromAtlas(const std::string& atlas, const std::string& name) {
    std::string key = "Atlas/" + atlas + "/" + name;
    // Checked here as well as in Get because this method can be called directly.
    auto it = _s.sprites.find(key);
    if (it != _s.sprites.end()) return it->second.get();
    if (_s.missing.count(key)) return nullptr;
    std::string base = "Atlas/" + atlas;
    auto sheet = Resources::FindFile(base, {".png", ".svg"});
    auto jsonFile = Resources::FindFile(base, {".json"});
    if (!sheet || !jsonFile) {
        WarnOnce(key, "atlas \"" + base + "\" not found");
        return nullptr;
    }
    auto text = ReadFileText(*jsonFile);
    auto j = ParseBoundedJson<nlohmann::json>(text ? *text : "").value_or(nlohmann::json());
    if (!j.is_object() || !j.contains("sprites") || !j["sprites"].is_object()) {
        WarnOnce(key, *jsonFile + ": field \"sprites\" must be an object");
        return nullptr;
    }
    const auto& entries = j["sprites"];
    if (!entries.contains(name)) {
        WarnOnce(key, "no sprite \"" + name + "\" in " + *jsonFile);
        return nullptr;
    }
    const auto& e = entries[name];
    float r[4];
    // The object test comes first because value() throws on other JSON types. ReadBorder lets zero
    // through, so width and height need their own check.
    if (!e.is_object() || !ReadBorder(e.value("rect", nlohmann::json()), r) || r[2] <= 0 || r[3] <= 0) {
        WarnOnce(key, *jsonFile + ": sprites." + name + ".rect must be [x, y, w, h]");
        return nullptr;
    }
    auto s = std::make_unique<Sprite>();
    s->path = key;
    s->file = *sheet;
    s->rect = {r[0], r[1], r[2], r[3]};
    s->nativeSize = {r[2], r[3]};
    if (e.contains("border") && !ReadBorder(e["border"], s->border))
        Log::Warning("Sprite \"" + key + "\": " + *jsonFile + ": sprites." + name + ".border must be [l, b, r, t]");
    const Sprite* raw = s.get();
    _s.sprites[key] = std::move(s);
    return raw;
}

void SpriteCache::Reset() { _s = State{}; }

}  // namespace engine
