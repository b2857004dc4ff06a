// SpriteCache: resource path → Sprite, loaded once and shared read-only.
//
// "UI/FoZhu/201" resolves to the first of UI/FoZhu/201.svg / .png (Resources::FindFile);
// its native size comes from the PNG header (IHDR) or the SVG's width/height (else its
// viewBox). A 9-slice border may come from a sidecar "<name>.border.json" holding
// {"border": [left, bottom, right, top]} in texture pixels.
// Atlases: "Atlas/<atlas>/<name>" looks up <name> in the atlas "Atlas/<atlas>", which is a
// sheet (Atlas/<atlas>.png or .svg) plus Atlas/<atlas>.json:
//   {"sprites": {"<name>": {"rect": [x, y, w, h], "border": [l, b, r, t]}}}
// with rects in sheet pixels, y down (as in the file).
// A missing or unreadable sprite returns null and logs one warning per path, ever (until
// Reset). Pointers stay valid until Reset.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/Math.h"

namespace engine {

struct Sprite {
    std::string path;                // the resource path asked for
    std::string file;                // the texture file
    Rect rect;                       // part of the file, pixels, y down; w == 0 would mean whole file
    Vec2 nativeSize;                 // pixels
    float border[4] = {0, 0, 0, 0};  // left, bottom, right, top
    [[nodiscard]] bool HasBorder() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
};

// Native size of an image file; none when it is not a readable PNG or SVG with a size.
[[nodiscard]] std::optional<Vec2> ReadImageSize(const std::string& file);
[[nodiscard]] std::optional<Vec2> ParsePngSize(const std::string& bytes);
[[nodiscard]] std::optional<Vec2> ParseSvgSize(const std::string& text);

class SpriteCache {
public:
    [[nodiscard]] static const Sprite* Get(const std::string& path);
    [[nodiscard]] static const Sprite* GetFromAtlas(const std::string& atlas, const std::string& name);
    static void Reset();

private:
    static const Sprite* Load(const std::string& path);
    static void WarnOnce(const std::string& path, const std::string& why);
    struct State {
        std::map<std::string, std::unique_ptr<Sprite>> sprites;
        std::set<std::string> missing;
    };
    static State _s;
};

inline SpriteCache::State SpriteCache::_s;

}  // namespace engine
