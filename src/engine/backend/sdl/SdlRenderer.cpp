// SdlRenderer
//
// [SECTION] Caches: textures, fonts, text
// [SECTION] Drawing: images (simple, sliced, filled), text, clips
// [SECTION] Read-back
//
// The draw list is in y-up window pixels; SDL is y-down, so every rectangle flips
// through ToSdl, and angles change sign (counter-clockwise up = clockwise down).
#include "engine/backend/sdl/SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/backend/BackendUtil.h"

namespace engine {
namespace {

constexpr size_t kMaxTextEntries = 512;
constexpr size_t kMaxSizedTextures = 192;
constexpr int kSvgSizeStep = 16;

bool IsSvg(const std::string& file) {
    if (file.size() < 4) return false;
    std::string ext = file.substr(file.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".svg";
}

int RoundUpSize(float pixels) {
    int n = static_cast<int>(std::ceil(pixels / kSvgSizeStep)) * kSvgSizeStep;
    return std::clamp(n, kSvgSizeStep, 4096);
}

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : _renderer(renderer) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
}

SdlRenderer::~SdlRenderer() {
    for (auto& [k, t] : _textures) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : _sizedTextures) SDL_DestroyTexture(t.texture);
    for (auto& e : _textLru) SDL_DestroyTexture(e.texture);
    for (auto& [k, f] : _fonts) {
        if (f != nullptr) TTF_CloseFont(f);
    }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Caches
// ---------------------------------------------------------------------------------------

void SdlRenderer::WarnOnce(const std::string& what, const std::string& path, const char* reason) {
    if (!_warned.insert(what + path).second) return;
    Log::Warning(what + " not loaded: " + path + " (" + (reason != nullptr ? reason : "unknown error") + ")");
}

const SdlRenderer::Texture* SdlRenderer::LoadTexture(const std::string& file, Vec2i drawSize, bool preferSized,
                                                     Vec2i& natural) {
    auto it = _textures.find(file);
    if (it == _textures.end()) {
        Texture t;
        SDL_Surface* surface = IMG_Load(file.c_str());
        if (surface == nullptr) {
            WarnOnce("texture", file, IMG_GetError());
            it = _textures.emplace(file, t).first;
        } else {
            t.texture = SDL_CreateTextureFromSurface(_renderer, surface);
            t.w = surface->w;
            t.h = surface->h;
            SDL_FreeSurface(surface);
            if (t.texture == nullptr) {
                WarnOnce("texture", file, SDL_GetError());
            } else {
                SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            }
            it = _textures.emplace(file, t).first;
        }
    }
    if (it->second.texture == nullptr) return nullptr;
    natural = {it->second.w, it->second.h};
    if (!preferSized || !IsSvg(file)) return &it->second;

    // Vector art is rasterised near the size it is drawn so it stays crisp when scaled.
    int w = RoundUpSize(static_cast<float>(drawSize.x));
    int h = RoundUpSize(static_cast<float>(drawSize.y));
    if (w == RoundUpSize(static_cast<float>(natural.x)) && h == RoundUpSize(static_cast<float>(natural.y))) {
        return &it->second;
    }
    std::string key = file + "@" + std::to_string(w) + "x" + std::to_string(h);
    auto sized = _sizedTextures.find(key);
    if (sized != _sizedTextures.end()) return &sized->second;
    if (_sizedTextures.size() >= kMaxSizedTextures) {
        for (auto& [k, t] : _sizedTextures) SDL_DestroyTexture(t.texture);
        _sizedTextures.clear();
    }
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    SDL_Surface* surface = rw != nullptr ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw != nullptr) SDL_RWclose(rw);
    if (surface == nullptr) return &it->second;
    Texture t;
    t.texture = SDL_CreateTextureFromSurface(_renderer, surface);
    t.w = surface->w;
    t.h = surface->h;
    SDL_FreeSurface(surface);
    if (t.texture == nullptr) return &it->second;
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    return &_sizedTextures.emplace(key, t).first->second;
}

TTF_Font* SdlRenderer::LoadFont(const std::string& file, int pixels, int outline) {
    std::string key = file + "|" + std::to_string(pixels) + "|" + std::to_string(outline);
    auto it = _fonts.find(key);
    if (it != _fonts.end()) return it->second;
    TTF_Font* font = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixels);
    if (font == nullptr) {
        WarnOnce("font", file.empty() ? std::string("(no font given)") : file, file.empty() ? "empty path" : TTF_GetError());
    } else if (outline > 0) {
        TTF_SetFontOutline(font, outline);
    }
    _fonts.emplace(key, font);
    return font;
}

const SdlRenderer::TextEntry* SdlRenderer::RenderText(TTF_Font* font, const std::string& fontKey,
                                                      const std::string& text) {
    std::string key = fontKey + '\x1f' + text;
    auto found = _textIndex.find(key);
    if (found != _textIndex.end()) {
        _textLru.splice(_textLru.begin(), _textLru, found->second);
        return &*found->second;
    }
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) return nullptr;
    TextEntry e;
    e.key = key;
    e.texture = SDL_CreateTextureFromSurface(_renderer, surface);
    e.w = surface->w;
    e.h = surface->h;
    SDL_FreeSurface(surface);
    if (e.texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    _textLru.push_front(std::move(e));
    _textIndex[key] = _textLru.begin();
    while (_textLru.size() > kMaxTextEntries) {
        SDL_DestroyTexture(_textLru.back().texture);
        _textIndex.erase(_textLru.back().key);
        _textLru.pop_back();
    }
    return &_textLru.front();
}

Vec2 SdlRenderer::MeasureText(const std::string& fontFile, float fontSize, const std::string& text, float wrapWidth) {
    int px = std::max(1, static_cast<int>(std::lround(fontSize)));
    TTF_Font* font = LoadFont(fontFile, px, 0);
    if (font == nullptr) return {0, 0};
    auto width = [font](std::string_view piece) {
        int w = 0, h = 0;
        std::string s(piece);
        if (!s.empty()) TTF_SizeUTF8(font, s.c_str(), &w, &h);
        return static_cast<float>(w);
    };
    auto lines = WrapLines(text, wrapWidth, width);
    float maxWidth = 0;
    for (auto [b, e] : lines) maxWidth = std::max(maxWidth, width(std::string_view(text).substr(b, e - b)));
    return {maxWidth, static_cast<float>(lines.size() * static_cast<size_t>(TTF_FontLineSkip(font)))};
}

// ---------------------------------------------------------------------------------------
// [SECTION] Drawing
// ---------------------------------------------------------------------------------------

Vec2i SdlRenderer::OutputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return {w, h};
}

SDL_FRect SdlRenderer::ToSdl(const Rect& r) const {
    return {r.x, static_cast<float>(_outputHeight) - (r.y + r.h), r.w, r.h};
}

void SdlRenderer::Copy(SDL_Texture* tex, const SDL_FRect& src, const SDL_FRect& dst, const DrawCommand& cmd,
                       Color tint) {
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    SDL_SetTextureColorMod(tex, Channel(tint.r), Channel(tint.g), Channel(tint.b));
    SDL_SetTextureAlphaMod(tex, Channel(tint.a));
    SDL_Rect isrc{static_cast<int>(std::floor(src.x)), static_cast<int>(std::floor(src.y)),
                  std::max(1, static_cast<int>(std::lround(src.w))), std::max(1, static_cast<int>(std::lround(src.h)))};
    if (cmd.rotationDegrees == 0) {
        SDL_RenderCopyF(_renderer, tex, &isrc, &dst);
        return;
    }
    SDL_FPoint centre{cmd.pivot.x - dst.x, (static_cast<float>(_outputHeight) - cmd.pivot.y) - dst.y};
    SDL_RenderCopyExF(_renderer, tex, &isrc, &dst, -cmd.rotationDegrees, &centre, SDL_FLIP_NONE);
}

void SdlRenderer::Draw(const DrawList& list) {
    _outputHeight = OutputSize().y;
    _clips.clear();
    _clipEmpty = false;
    SDL_RenderSetClipRect(_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, Channel(list.clearColor.r), Channel(list.clearColor.g),
                           Channel(list.clearColor.b), Channel(list.clearColor.a));
    SDL_RenderClear(_renderer);
    bool warnedPop = false;
    for (const DrawCommand& cmd : list.commands) {
        switch (cmd.kind) {
            case DrawCommand::Kind::Image:
                if (!_clipEmpty) DrawImage(cmd);
                break;
            case DrawCommand::Kind::Text:
                if (!_clipEmpty) DrawText(cmd);
                break;
            case DrawCommand::Kind::PushClip: PushClip(cmd.rect); break;
            case DrawCommand::Kind::PopClip:
                if (_clips.empty()) {
                    if (!warnedPop) Log::Warning("draw list: PopClip without PushClip ignored");
                    warnedPop = true;
                } else {
                    PopClip();
                }
                break;
        }
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
}

void SdlRenderer::PushClip(const Rect& rect) {
    SDL_FRect f = ToSdl(rect);
    int x0 = static_cast<int>(std::floor(f.x)), y0 = static_cast<int>(std::floor(f.y));
    int x1 = static_cast<int>(std::ceil(f.x + f.w)), y1 = static_cast<int>(std::ceil(f.y + f.h));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (!_clips.empty()) {
        SDL_Rect out;
        if (!SDL_IntersectRect(&r, &_clips.back(), &out)) out = SDL_Rect{0, 0, 0, 0};
        r = out;
    }
    _clips.push_back(r);
    _clipEmpty = r.w <= 0 || r.h <= 0;
    if (!_clipEmpty) SDL_RenderSetClipRect(_renderer, &r);
}

void SdlRenderer::PopClip() {
    _clips.pop_back();
    if (_clips.empty()) {
        _clipEmpty = false;
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    const SDL_Rect& r = _clips.back();
    _clipEmpty = r.w <= 0 || r.h <= 0;
    if (!_clipEmpty) SDL_RenderSetClipRect(_renderer, &r);
}

void SdlRenderer::DrawImage(const DrawCommand& cmd) {
    if (cmd.color.a <= 0 || cmd.rect.w <= 0 || cmd.rect.h <= 0) return;
    if (cmd.texture.empty()) {
        DrawPlain(cmd);
        return;
    }
    Vec2i natural{1, 1};
    const bool whole = cmd.source.w <= 0 || cmd.source.h <= 0;
    // Only a whole-texture simple or filled image may use a size-specific raster: the
    // other kinds address the texture in its own pixels.
    const bool sized = whole && cmd.imageType != ImageType::Sliced;
    const Vec2i drawSize{static_cast<int>(std::ceil(cmd.rect.w)), static_cast<int>(std::ceil(cmd.rect.h))};
    const Texture* tex = LoadTexture(cmd.texture, drawSize, sized, natural);
    if (tex == nullptr) return;
    if (tex->texture == nullptr) return;
    // Source in the texture's pixels (a sized raster scales the file's coordinates).
    float scaleX = static_cast<float>(tex->w) / static_cast<float>(std::max(1, natural.x));
    float scaleY = static_cast<float>(tex->h) / static_cast<float>(std::max(1, natural.y));
    SDL_FRect src = whole ? SDL_FRect{0, 0, static_cast<float>(tex->w), static_cast<float>(tex->h)}
                          : SDL_FRect{cmd.source.x * scaleX, cmd.source.y * scaleY, cmd.source.w * scaleX,
                                      cmd.source.h * scaleY};

    switch (cmd.imageType) {
        case ImageType::Simple:
            Copy(tex->texture, src, ToSdl(cmd.rect), cmd, cmd.color);
            break;
        case ImageType::Filled: {
            float f = std::clamp(cmd.fillAmount, 0.f, 1.f);
            if (f <= 0) return;
            if (cmd.fillMethod == FillMethod::Radial360) {
                DrawRadial(cmd, tex->texture, src, {tex->w, tex->h});
                return;
            }
            Rect dst = cmd.rect;
            SDL_FRect s = src;
            if (cmd.fillMethod == FillMethod::Horizontal) {
                if (cmd.fillOrigin) {
                    dst.x += dst.w * (1 - f);
                    s.x += s.w * (1 - f);
                }
                dst.w *= f;
                s.w *= f;
            } else {
                // y up on screen, y down in the texture: the bottom of the image is the
                // end of the source.
                if (cmd.fillOrigin) {
                    dst.y += dst.h * (1 - f);
                } else {
                    s.y += s.h * (1 - f);
                }
                dst.h *= f;
                s.h *= f;
            }
            Copy(tex->texture, s, ToSdl(dst), cmd, cmd.color);
            break;
        }
        case ImageType::Sliced: {
            // Borders: left, bottom, right, top in texture pixels.
            float bl = cmd.border[0] * scaleX, bb = cmd.border[1] * scaleY;
            float br = cmd.border[2] * scaleX, bt = cmd.border[3] * scaleY;
            float dl = cmd.border[0] * cmd.borderScale, db = cmd.border[1] * cmd.borderScale;
            float dr = cmd.border[2] * cmd.borderScale, dtp = cmd.border[3] * cmd.borderScale;
            SDL_FRect d = ToSdl(cmd.rect);
            // A rectangle smaller than its borders shrinks them proportionally.
            if (dl + dr > d.w && dl + dr > 0) {
                float k = d.w / (dl + dr);
                dl *= k;
                dr *= k;
            }
            if (dtp + db > d.h && dtp + db > 0) {
                float k = d.h / (dtp + db);
                dtp *= k;
                db *= k;
            }
            const float sx[4] = {src.x, src.x + bl, src.x + src.w - br, src.x + src.w};
            const float sy[4] = {src.y, src.y + bt, src.y + src.h - bb, src.y + src.h};
            const float dx[4] = {d.x, d.x + dl, d.x + d.w - dr, d.x + d.w};
            const float dy[4] = {d.y, d.y + dtp, d.y + d.h - db, d.y + d.h};
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 3; ++col) {
                    SDL_FRect ps{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
                    SDL_FRect pd{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
                    Copy(tex->texture, ps, pd, cmd, cmd.color);
                }
            }
            break;
        }
    }
}

void SdlRenderer::DrawPlain(const DrawCommand& cmd) {
    // Filled directly rather than as a stretched 1x1 texture: the software renderer drops
    // a stretched texel that a clip rectangle cuts to less than one source pixel.
    Rect dst = cmd.rect;
    if (cmd.imageType == ImageType::Filled) {
        float f = std::clamp(cmd.fillAmount, 0.f, 1.f);
        if (f <= 0) return;
        if (cmd.fillMethod == FillMethod::Radial360) {
            DrawRadial(cmd, nullptr, {0, 0, 1, 1}, {1, 1});
            return;
        }
        if (cmd.fillMethod == FillMethod::Horizontal) {
            if (cmd.fillOrigin) dst.x += dst.w * (1 - f);
            dst.w *= f;
        } else {
            if (cmd.fillOrigin) dst.y += dst.h * (1 - f);
            dst.h *= f;
        }
    }
    SDL_Color colour{Channel(cmd.color.r), Channel(cmd.color.g), Channel(cmd.color.b), Channel(cmd.color.a)};
    if (cmd.rotationDegrees == 0) {
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(_renderer, colour.r, colour.g, colour.b, colour.a);
        SDL_FRect r = ToSdl(dst);
        SDL_RenderFillRectF(_renderer, &r);
        return;
    }
    const float theta = cmd.rotationDegrees * static_cast<float>(M_PI) / 180.f;
    const float cosA = std::cos(theta), sinA = std::sin(theta);
    const Vec2 corners[4] = {dst.Min(), {dst.x + dst.w, dst.y}, dst.Max(), {dst.x, dst.y + dst.h}};
    SDL_Vertex verts[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 d = corners[i] - cmd.pivot;
        Vec2 q{cmd.pivot.x + d.x * cosA - d.y * sinA, cmd.pivot.y + d.x * sinA + d.y * cosA};
        verts[i].position = {q.x, static_cast<float>(_outputHeight) - q.y};
        verts[i].color = colour;
        verts[i].tex_coord = {0, 0};
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(_renderer, nullptr, verts, 4, indices, 6);
}

void SdlRenderer::DrawRadial(const DrawCommand& cmd, SDL_Texture* tex, SDL_FRect src, Vec2i texSize) {
    // A fan from the centre, clockwise from 12 o'clock (counter-clockwise with
    // fillOrigin), its rim on the rectangle's edge.
    const float f = std::clamp(cmd.fillAmount, 0.f, 1.f);
    const Rect& r = cmd.rect;
    const Vec2 c = r.Center();
    const float hw = r.w / 2, hh = r.h / 2;
    const float sweep = f * 2 * static_cast<float>(M_PI);
    const int steps = std::max(2, static_cast<int>(std::ceil(f * 72)));
    const float theta = cmd.rotationDegrees * static_cast<float>(M_PI) / 180.f;  // counter-clockwise, y up
    const float cosA = std::cos(theta), sinA = std::sin(theta);
    SDL_Color colour{Channel(cmd.color.r), Channel(cmd.color.g), Channel(cmd.color.b), Channel(cmd.color.a)};

    auto vertex = [&](Vec2 p) {
        // Texture coordinates from the unrotated point, then rotate about the pivot (y up).
        float u = (src.x + (p.x - r.x) / r.w * src.w) / static_cast<float>(texSize.x);
        float v = (src.y + (1 - (p.y - r.y) / r.h) * src.h) / static_cast<float>(texSize.y);
        Vec2 d = p - cmd.pivot;
        Vec2 q{cmd.pivot.x + d.x * cosA - d.y * sinA, cmd.pivot.y + d.x * sinA + d.y * cosA};
        SDL_Vertex out;
        out.position = {q.x, static_cast<float>(_outputHeight) - q.y};
        out.color = colour;
        out.tex_coord = {u, v};
        return out;
    };
    std::vector<SDL_Vertex> verts;
    verts.push_back(vertex(c));
    for (int i = 0; i <= steps; ++i) {
        float a = sweep * static_cast<float>(i) / static_cast<float>(steps);
        float dxv = std::sin(a) * (cmd.fillOrigin ? -1.f : 1.f), dyv = std::cos(a);
        float t = std::min(std::fabs(dxv) > 1e-6f ? hw / std::fabs(dxv) : 1e9f,
                           std::fabs(dyv) > 1e-6f ? hh / std::fabs(dyv) : 1e9f);
        verts.push_back(vertex({c.x + dxv * t, c.y + dyv * t}));
    }
    std::vector<int> indices;
    for (int i = 1; i <= steps; ++i) {
        indices.push_back(0);
        indices.push_back(i);
        indices.push_back(i + 1);
    }
    if (tex != nullptr) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    SDL_RenderGeometry(_renderer, tex, verts.data(), static_cast<int>(verts.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void SdlRenderer::DrawText(const DrawCommand& cmd) {
    if (cmd.runs.empty() || cmd.color.a <= 0) return;
    const int px = std::max(1, static_cast<int>(std::lround(cmd.fontSize)));
    TTF_Font* font = LoadFont(cmd.font, px, 0);
    if (font == nullptr) return;
    const int outline = cmd.outlineColor.a > 0 && cmd.outlineWidth > 0
                            ? std::max(1, static_cast<int>(std::lround(cmd.outlineWidth)))
                            : 0;
    TTF_Font* outlineFont = outline > 0 ? LoadFont(cmd.font, px, outline) : nullptr;
    const std::string fontKey = cmd.font + "|" + std::to_string(px);
    const std::string outlineKey = fontKey + "|o" + std::to_string(outline);

    // All runs as one text, so wrapping sees the whole line; colours follow byte ranges.
    std::string all;
    std::vector<size_t> runStart;
    for (const auto& run : cmd.runs) {
        runStart.push_back(all.size());
        all += run.text;
    }
    runStart.push_back(all.size());
    auto width = [font](std::string_view piece) {
        int w = 0, h = 0;
        std::string s(piece);
        if (!s.empty()) TTF_SizeUTF8(font, s.c_str(), &w, &h);
        return static_cast<float>(w);
    };
    auto lines = WrapLines(all, cmd.wrap ? cmd.rect.w : 0, width);
    const float lineHeight = static_cast<float>(TTF_FontLineSkip(font)) * (cmd.lineSpacing > 0 ? cmd.lineSpacing : 1);
    const float total = lineHeight * static_cast<float>(lines.size());

    SDL_FRect box = ToSdl(cmd.rect);
    int align = static_cast<int>(cmd.align);
    int hAlign = align % 3, vAlign = align / 3;  // 0 upper/left, 1 middle/centre, 2 lower/right
    float y = vAlign == 0 ? box.y : vAlign == 1 ? box.y + (box.h - total) / 2 : box.y + box.h - total;

    for (auto [lb, le] : lines) {
        float lw = width(std::string_view(all).substr(lb, le - lb));
        float x = hAlign == 0 ? box.x : hAlign == 1 ? box.x + (box.w - lw) / 2 : box.x + box.w - lw;
        for (size_t r = 0; r < cmd.runs.size(); ++r) {
            size_t b = std::max(lb, runStart[r]), e = std::min(le, runStart[r + 1]);
            if (b >= e) continue;
            std::string piece = all.substr(b, e - b);
            Color tint = Multiply(cmd.runs[r].color, cmd.color);
            if (outlineFont != nullptr) {
                if (const TextEntry* o = RenderText(outlineFont, outlineKey, piece)) {
                    SDL_FRect dst{x - static_cast<float>(outline), y - static_cast<float>(outline),
                                  static_cast<float>(o->w), static_cast<float>(o->h)};
                    Color oc = cmd.outlineColor;
                    oc.a *= cmd.color.a * cmd.runs[r].color.a;
                    Copy(o->texture, {0, 0, static_cast<float>(o->w), static_cast<float>(o->h)}, dst, cmd, oc);
                }
            }
            const TextEntry* t = RenderText(font, fontKey, piece);
            if (t == nullptr) continue;
            SDL_FRect dst{x, y, static_cast<float>(t->w), static_cast<float>(t->h)};
            Copy(t->texture, {0, 0, static_cast<float>(t->w), static_cast<float>(t->h)}, dst, cmd, tint);
            x += width(piece);
        }
        y += lineHeight;
    }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Read-back
// ---------------------------------------------------------------------------------------

std::optional<Color> SdlRenderer::ReadPixel(Vec2i position) {
    Vec2i size = OutputSize();
    if (position.x < 0 || position.y < 0 || position.x >= size.x || position.y >= size.y) return std::nullopt;
    SDL_Rect r{position.x, size.y - 1 - position.y, 1, 1};
    Uint8 px[4] = {0, 0, 0, 0};
    if (SDL_RenderReadPixels(_renderer, &r, SDL_PIXELFORMAT_RGBA32, px, 4) != 0) return std::nullopt;
    return Color{px[0] / 255.f, px[1] / 255.f, px[2] / 255.f, 1.f};
}

bool SdlRenderer::SavePng(const std::string& pngPath) {
    Vec2i size = OutputSize();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 24, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) {
        Log::Error("screenshot " + pngPath + ": " + SDL_GetError());
        return false;
    }
    bool ok = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGB24, surface->pixels, surface->pitch) == 0;
    if (!ok) {
        Log::Error("screenshot " + pngPath + ": cannot read the frame: " + SDL_GetError());
    } else if (IMG_SavePNG(surface, pngPath.c_str()) != 0) {
        Log::Error("screenshot " + pngPath + ": cannot write: " + IMG_GetError());
        ok = false;
    }
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace engine
