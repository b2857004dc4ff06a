// SdlRenderer: draws the engine's DrawList with an SDL_Renderer (window or software
// surface) and measures text with SDL_ttf.
//
// Caches: textures by file (SVG also rasterised per drawn size, rounded up to 16 px),
// fonts per (file, pixel size, outline), rendered text per (font, text) with LRU
// eviction. Text is rendered white once and tinted per draw, so colours share entries.
// A missing texture or font logs one warning per path and draws nothing. The renderer
// does not own the SDL_Renderer; it must be destroyed before it.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/backend/Backend.h"

namespace engine {

class SdlRenderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears and draws `list` into the current target (does not present).
    void Draw(const DrawList& list);
    [[nodiscard]] Vec2 MeasureText(const std::string& font, float fontSize, const std::string& text, float wrapWidth);
    // Reads back the current target; window pixels, y up.
    [[nodiscard]] std::optional<Color> ReadPixel(Vec2i position);
    [[nodiscard]] bool SavePng(const std::string& pngPath);

    [[nodiscard]] size_t CachedTextCount() const { return _textLru.size(); }

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    struct TextEntry {
        std::string key;
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };

    [[nodiscard]] Vec2i OutputSize() const;
    // The texture to draw `file` at `drawSize`; `natural` receives the file's own size.
    const Texture* LoadTexture(const std::string& file, Vec2i drawSize, bool preferSized, Vec2i& natural);
    TTF_Font* LoadFont(const std::string& file, int pixels, int outline);
    const TextEntry* RenderText(TTF_Font* font, const std::string& fontKey, const std::string& text);
    void WarnOnce(const std::string& what, const std::string& path, const char* reason);

    void DrawImage(const DrawCommand& cmd);
    void DrawPlain(const DrawCommand& cmd);
    void DrawRadial(const DrawCommand& cmd, SDL_Texture* tex, SDL_FRect src, Vec2i texSize);
    void DrawText(const DrawCommand& cmd);
    void PushClip(const Rect& rect);
    void PopClip();
    [[nodiscard]] SDL_FRect ToSdl(const Rect& r) const;
    void Copy(SDL_Texture* tex, const SDL_FRect& src, const SDL_FRect& dst, const DrawCommand& cmd, Color tint);

    SDL_Renderer* _renderer;
    int _outputHeight = 0;
    std::unordered_map<std::string, Texture> _textures;       // natural size, by file
    std::unordered_map<std::string, Texture> _sizedTextures;  // "file@WxH" (SVG)
    std::unordered_map<std::string, TTF_Font*> _fonts;        // "file|px|outline"; null: failed
    std::list<TextEntry> _textLru;                            // most recent first
    std::unordered_map<std::string, std::list<TextEntry>::iterator> _textIndex;
    std::unordered_set<std::string> _warned;
    std::vector<SDL_Rect> _clips;
    bool _clipEmpty = false;
};

}  // namespace engine
