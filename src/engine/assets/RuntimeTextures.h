// RuntimeTextures: textures made while the game runs (a repacked skin's page), named so
// that draw commands can refer to them like files.
//
// A runtime texture is a recipe, not pixels: a page size and copies of rectangles of
// image files onto it. Renderers with pixels compose it on first use and drop their copy
// once it is released; the headless driver only records the name. Names are
// "runtime:<n>", never reused within a run. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {

struct RuntimeTexture {
    struct Copy {
        std::string file;                           // a resolved image file (PNG or SVG)
        int sx = 0, sy = 0, width = 0, height = 0;  // source rectangle, pixels, y down
        int dx = 0, dy = 0;                         // destination corner, pixels, y down
    };
    std::string name;
    int width = 0, height = 0;
    std::vector<Copy> copies;
};

class RuntimeTextures {
public:
    // A fresh name for a texture about to be made (what refers to it can be built first).
    [[nodiscard]] static std::string NewName();
    // Registers `texture` under its name when that came from NewName and is not live yet,
    // else under a new one; returns the name used.
    static std::string Create(RuntimeTexture texture);
    // Frees it; false when the name is not live.
    static bool Release(const std::string& name);
    [[nodiscard]] static const RuntimeTexture* Find(const std::string& name);
    [[nodiscard]] static bool IsRuntimeName(const std::string& texture) { return texture.rfind("runtime:", 0) == 0; }
    [[nodiscard]] static size_t LiveCount() { return _textures.size(); }
    // Changes with every Create and Release (renderers sweep their copies when it moves).
    [[nodiscard]] static uint64_t Version() { return _version; }
    static void Reset();

private:
    static inline std::map<std::string, RuntimeTexture> _textures;
    static inline std::set<std::string> _reserved;
    static inline uint64_t _next = 1;
    static inline uint64_t _version = 1;
};

}  // namespace engine
