// SdlRenderer
//
// [SECTION] Caches: textures, fonts, text
// [SECTION] Drawing: images (simple, sliced, filled), text, clips
// [SECTION] Read-back
//
// The draw list is in y-up window pixels; SDL is y-down, so every rectangle flips
// through ToSdl, and angles change sign (counter-clockwise up = clockwise down).
#include "engine/backend/sdl/SdlRenderer.h"

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/assets/FontLibrary.h"
#include "engine/assets/RuntimeTextures.h"
#include "engine/backend/BackendUtil.h"
#include "engine/backend/SvgResize.h"
#include "engine/backend/sdl/CompactRaster.h"
#include "engine/backend/sdl/SdlImage.h"
#include "engine/backend/sdl/SoftwareBlend.h"
#include "tasks/Worker.h"

namespace engine {
namespace {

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

// Vector art is rasterised near the size it is drawn so it stays crisp when scaled: the
// size rounded up to a step, or the file's own size when that rounds the same.
Vec2i SteppedRasterSize(Vec2i drawSize, Vec2i natural) {
    const int w = RoundUpSize(static_cast<float>(drawSize.x));
    const int h = RoundUpSize(static_cast<float>(drawSize.y));
    if (w == RoundUpSize(static_cast<float>(natural.x)) && h == RoundUpSize(static_cast<float>(natural.y)))
        return natural;
    return {w, h};
}

// How an image command asks for its file's pixels (see DrawImage).
struct ImageRequest {
    bool whole = false;  // the source is the whole file (as sprites of one file name it)
    bool sized = false;  // a size-specific raster may be used
    bool exact = false;  // wanted at exactly drawSize
    Vec2i drawSize;
};

ImageRequest RequestOf(const DrawCommand& cmd, Vec2i natural) {
    ImageRequest r;
    r.whole = cmd.source.w <= 0 || cmd.source.h <= 0 ||
              (cmd.source.x == 0 && cmd.source.y == 0 && cmd.source.w == static_cast<float>(natural.x) &&
               cmd.source.h == static_cast<float>(natural.y));
    // Only a whole-texture simple or filled image may use a size-specific raster: the
    // other kinds address the texture in its own pixels.
    r.sized = r.whole && cmd.imageType != ImageType::Sliced;
    // An unrotated simple image is drawn at the whole-pixel size the renderer blits to
    // (it truncates), so a raster of exactly that size is copied unscaled.
    r.exact = r.sized && cmd.imageType == ImageType::Simple && cmd.rotationDegrees == 0;
    r.drawSize = r.exact ? Vec2i{static_cast<int>(cmd.rect.w), static_cast<int>(cmd.rect.h)}
                         : Vec2i{static_cast<int>(std::ceil(cmd.rect.w)), static_cast<int>(std::ceil(cmd.rect.h))};
    return r;
}

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// True when a 32-bit surface with an alpha channel has no pixel below alpha 255.
bool IsOpaque(SDL_Surface* s) {
    if (s->format->BytesPerPixel != 4 || s->format->Amask == 0) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    const Uint32 mask = s->format->Amask;
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        Uint32 all = mask;
        for (int x = 0; x < s->w; ++x) all &= row[x];
        opaque = all == mask;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

}  // namespace

struct SdlRenderer::LoadQueue {
    struct Arrival {
        const FileEntry* file = nullptr;
        int w = 0, h = 0;
        bool natural = false;
        bool preload = false;            // only `compact` is wanted (no surface)
        SDL_Surface* surface = nullptr;  // null: the raster failed (or a preload)
        bool opaque = false;
        std::optional<CompactRaster> compact;
    };
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Arrival> arrivals;
    size_t inFlight = 0;
    bool closed = false;   // the renderer is gone: results are dropped
    Uint32 wakeEvent = 0;  // (Uint32)-1 when none could be registered
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : _renderer(renderer) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_RendererInfo info;
    _software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    _targets = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
}

SdlRenderer::Stats SdlRenderer::GetStats() const {
    Stats s;
    s.svgRasters = _svgRasters;
    s.sizedTextures = _sizedTextures.size();
    s.sizedBytes = _sizedBytes;
    s.textWidths = _textWidthCount;
    s.textMeasurements = _textMeasurements;
    s.opaqueTextures = _opaqueTextures;
    s.slicedComposes = _slicedComposes;
    s.slicedTextures = _slicedTextures.size();
    s.slicedBytes = _slicedBytes;
    s.geometryTextures = _geometryTextures.size();
    for (const auto& [name, t] : _geometryTextures) s.geometryWhites += t.white != nullptr ? 1 : 0;
    for (const auto& [path, f] : _files) s.ownSizeRasters += f.svg && f.natural.texture != nullptr ? 1 : 0;
    s.asyncRasters = _asyncRasters;
    s.sizeMismatches = _sizeMismatches;
    s.coveredCommands = _coveredCommands;
    s.clears = _clears;
    s.aheadRasters = _aheadRasters;
    s.fullFrames = _fullFrames;
    s.partialFrames = _partialFrames;
    s.redrawnPixels = _redrawnPixels;
    s.underlayFrames = _underlayFrames;
    s.underlayPixels = _underlayPixels;
    s.compactRasters = _compact.size();
    s.compactBytes = _compactBytes;
    s.expandedRasters = _expandedRasters;
    s.directBlits = _directBlits;
    s.compactCopies = _compactCopies;
    s.foldedFrames = _foldedFrames;
    return s;
}

SdlRenderer::~SdlRenderer() {
    DropAhead();
    if (_loads) {
        std::lock_guard lock(_loads->mutex);
        _loads->closed = true;
        for (auto& a : _loads->arrivals) {
            if (a.surface != nullptr) SDL_FreeSurface(a.surface);
        }
        _loads->arrivals.clear();
    }
    for (auto& [k, f] : _files) {
        if (f.natural.texture != nullptr) SDL_DestroyTexture(f.natural.texture);
    }
    for (auto& [k, t] : _sizedTextures) {
        if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
    }
    for (auto& [k, t] : _slicedTextures) {
        if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
    }
    for (auto& e : _textLru) SDL_DestroyTexture(e.texture);
    _textBytes = 0;
    for (auto& [k, t] : _geometryTextures) {
        if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
        if (t.white != nullptr) SDL_DestroyTexture(t.white);
    }
    for (auto& [k, f] : _fonts) {
        if (f != nullptr) TTF_CloseFont(f);
    }
    for (SDL_Texture* t : _dyingTextures) SDL_DestroyTexture(t);
    if (_band != nullptr) SDL_DestroyTexture(_band);
    DropUnderlay();
}

// ---------------------------------------------------------------------------------------
// [SECTION] Caches
// ---------------------------------------------------------------------------------------

void SdlRenderer::WarnOnce(const std::string& what, const std::string& path, const char* reason) {
    if (!_warned.insert(what + path).second) return;
    Log::Warning(what + " not loaded: " + path + " (" + (reason != nullptr ? reason : "unknown error") + ")");
}

void SdlRenderer::TextureRewritten(SDL_Texture* texture) {
    // What the last frame drew from it, or the kept picture of the still part, showed the
    // old pixels: to the comparison it is a texture made again at the same address.
    _freedTextures.insert(texture);
    if (_underlay.textures.contains(texture)) _underlay.ops.Clear();
}

SdlRenderer::Texture SdlRenderer::ExpandCompact(const CompactRaster& raster) {
    Texture t;
    // A raster of the same size and format not drawn in this frame (the background just
    // switched from) gives its pixels: written over in place, nothing of several megabytes
    // is allocated and faulted in while the frame waits.
    for (auto it = _sizedTextures.begin(); it != _sizedTextures.end(); ++it) {
        const Texture& old = it->second;
        if (old.texture == nullptr || !old.streaming || old.lastUsed == _frame || old.w != raster.w ||
            old.h != raster.h || old.format != raster.format || old.w * old.h < kAsyncPixels)
            continue;
        if (!raster.ExpandInto(old.texture)) break;
        TextureRewritten(old.texture);
        t = old;
        DropSlicesOf(&old);
        _sizedBytes -= static_cast<size_t>(old.w) * static_cast<size_t>(old.h) * 4;
        _sizedTextures.erase(it);
        break;
    }
    if (t.texture == nullptr) {
        t.texture = raster.ExpandToTexture(_renderer);
        t.streaming = true;
        t.format = raster.format;
    }
    if (t.texture == nullptr) return t;
    t.w = raster.w;
    t.h = raster.h;
    t.lastUsed = _frame;
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    t.opaque = _software && raster.opaque;
    if (t.opaque) ++_opaqueTextures;
    ++_expandedRasters;
    return t;
}

SdlRenderer::Texture SdlRenderer::MakeTexture(SDL_Surface* surface, std::optional<bool> opaque) {
    Texture t;
    // Streaming on a software renderer (the same format, so the same pixels): blended
    // draws of it can be done on the target directly.
    const Uint32 format = surface->format->format;
    if (_software && (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888))
        t.texture = CompactRaster::StreamingCopy(_renderer, surface);
    if (t.texture == nullptr) t.texture = SDL_CreateTextureFromSurface(_renderer, surface);
    t.w = surface->w;
    t.h = surface->h;
    if (t.texture != nullptr) {
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        // Only the software path copies opaque art instead of blending it.
        t.opaque = _software && (opaque ? *opaque : IsOpaque(surface));
        if (t.opaque) ++_opaqueTextures;
    }
    return t;
}

// ---------------------------------------------------------------------------------------
// Vector art: rasters at the drawn size, large ones on the worker
// ---------------------------------------------------------------------------------------

namespace {

// The SVG at exactly w x h (its root stretched to it); the caller owns the surface.
SDL_Surface* RasteriseSvg(const std::string& text, int w, int h) {
    std::optional<std::string> sized = SvgResizedTo(text, w, h);
    const std::string& doc = sized ? *sized : text;
    SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), static_cast<int>(doc.size()));
    if (rw == nullptr) return nullptr;
    SDL_Surface* surface = ImgLoadSizedSvg(rw, w, h);
    SDL_RWclose(rw);
    return surface;
}

}  // namespace

struct SdlRenderer::AheadRaster {
    std::shared_ptr<const std::string> text;
    int w = 0, h = 0;
    std::mutex mutex;
    std::condition_variable done;
    enum class State { Queued, Running, Done } state = State::Queued;
    bool dropped = false;            // the frame went on without it
    SDL_Surface* surface = nullptr;  // once Done, until taken
    ~AheadRaster() {
        if (surface != nullptr) SDL_FreeSurface(surface);
    }
    // On the worker: unless the frame has made it itself meanwhile, or no longer wants it.
    void Run() {
        {
            std::lock_guard lock(mutex);
            if (state != State::Queued || dropped) return;
            state = State::Running;
        }
        SDL_Surface* made = RasteriseSvg(*text, w, h);
        {
            std::lock_guard lock(mutex);
            surface = made;
            state = State::Done;
        }
        done.notify_all();
    }
};

SdlRenderer::FileEntry* SdlRenderer::LoadFile(const std::string& file) {
    auto it = _files.find(file);
    if (it == _files.end()) {
        FileEntry f;
        f.path = file;
        f.svg = IsSvg(file);
        if (f.svg) {
            // The size from the document itself: nothing is rasterised until it is drawn.
            std::optional<std::string> text = ReadFileText(file);
            Vec2i size{0, 0};
            if (!text) {
                WarnOnce("texture", file, "cannot read the file");
            } else if (std::optional<Vec2i> root = SvgNaturalSize(*text)) {
                size = *root;
            } else if (SDL_Surface* surface = ImgLoad(file.c_str())) {
                // A root without pixel sizes: the rasteriser's own idea of the size, once.
                size = Vec2i{surface->w, surface->h};
                SDL_FreeSurface(surface);
            } else {
                WarnOnce("texture", file, IMG_GetError());
            }
            if (text && size.x > 0 && size.y > 0) {
                f.w = size.x;
                f.h = size.y;
                f.svgText = std::make_shared<const std::string>(std::move(*text));
            }
        } else if (SDL_Surface* surface = ImgLoad(file.c_str())) {
            f.natural = MakeTexture(surface);
            SDL_FreeSurface(surface);
            if (f.natural.texture == nullptr) {
                WarnOnce("texture", file, SDL_GetError());
            } else {
                f.w = f.natural.w;
                f.h = f.natural.h;
            }
        } else {
            WarnOnce("texture", file, IMG_GetError());
        }
        it = _files.emplace(file, std::move(f)).first;
    }
    return it->second.w > 0 ? &it->second : nullptr;
}

SdlRenderer::Texture* SdlRenderer::NaturalTexture(FileEntry& file) {
    if (file.natural.texture != nullptr) {
        file.natural.lastUsed = _frame;
        return &file.natural;
    }
    if (!file.svg || file.naturalPending) return nullptr;
    if (auto compact = _compact.find(SizedKey{&file, file.w, file.h}); compact != _compact.end()) {
        compact->second.lastUsed = _frame;
        file.natural = ExpandCompact(compact->second.raster);
        if (file.natural.texture != nullptr) return &file.natural;
    }
    if (_async && file.w * file.h >= kAsyncPixels) {
        StartRaster(file, file.w, file.h, true);
        return nullptr;
    }
    SDL_Surface* surface = RasteriseSvg(*file.svgText, file.w, file.h);
    if (surface == nullptr) {
        WarnOnce("texture", file.path, IMG_GetError());
        file.svg = false;  // never again: the file has no picture
        return nullptr;
    }
    NoteRasterSize(file, file.w, file.h, surface->w, surface->h);
    ++_svgRasters;
    NoteNewArt();
    file.natural = MakeTexture(surface);
    file.natural.lastUsed = _frame;
    SDL_FreeSurface(surface);
    return file.natural.texture != nullptr ? &file.natural : nullptr;
}

SdlRenderer::Texture* SdlRenderer::SizedTexture(FileEntry& file, Vec2i drawSize, bool exact) {
    if (!file.svg) return NaturalTexture(file);
    const Vec2i natural{file.w, file.h};
    Texture* fallback = nullptr;  // a raster to show while the wanted one is on the worker
    if (exact && _software && drawSize.x > 0 && drawSize.y > 0) {
        const SizedKey key{&file, drawSize.x, drawSize.y};
        if (auto found = _sizedTextures.find(key); found != _sizedTextures.end()) {
            if (found->second.texture != nullptr) {
                found->second.lastUsed = _frame;
                return &found->second;
            }
        } else if (_compact.count(key) != 0 || _compactPending.count(key) != 0) {
            // Preloaded (or drawn before) at exactly this size: no need to settle first.
            if (Texture* t = Raster(file, drawSize.x, drawSize.y)) return t;
        } else {
            // A size asked for in kSettledFrames consecutive frames has settled: worth its
            // own raster. The passing sizes of a tween (even its slow end) are not.
            auto [request, first] = _exactRequests.try_emplace(key, ExactRequest{_frame, _frame});
            ExactRequest& r = request->second;
            if (!first && r.last + 1 < _frame) r.since = _frame;  // a gap: count again
            r.last = _frame;
            if (_frame - r.since + 1 >= kSettledFrames) {
                if (Texture* t = Raster(file, drawSize.x, drawSize.y)) return t;
            }
        }
    }

    const auto [w, h] = SteppedRasterSize(drawSize, natural);
    if (Texture* t = Raster(file, w, h)) return t;
    // Still on the worker: the nearest raster of this file already held, else nothing.
    long best = -1;
    for (auto& [key, t] : _sizedTextures) {
        if (key.file != &file || t.texture == nullptr) continue;
        const long d = std::labs(static_cast<long>(key.w) - w) + std::labs(static_cast<long>(key.h) - h);
        if (best < 0 || d < best) {
            best = d;
            fallback = &t;
        }
    }
    if (fallback != nullptr) fallback->lastUsed = _frame;
    return fallback;
}

SdlRenderer::Texture* SdlRenderer::Raster(FileEntry& file, int w, int h) {
    const SizedKey key{&file, w, h};
    if (auto found = _sizedTextures.find(key); found != _sizedTextures.end()) {
        if (found->second.texture == nullptr) return nullptr;  // on the worker
        found->second.lastUsed = _frame;
        return &found->second;
    }
    if (_compactPending.count(key) != 0) return nullptr;  // preloading: drawn once it arrives
    EvictSized();
    if (auto compact = _compact.find(key); compact != _compact.end()) {
        // Held compressed: milliseconds to expand, where rasterising again takes hundreds.
        compact->second.lastUsed = _frame;
        Texture t = ExpandCompact(compact->second.raster);
        if (t.texture != nullptr) {
            _sizedBytes += static_cast<size_t>(t.w) * static_cast<size_t>(t.h) * 4;
            return &_sizedTextures.emplace(key, t).first->second;
        }
        _compactBytes -= compact->second.raster.bytes.size();
        _compact.erase(compact);  // damaged or no memory: rasterise it as if never held
    }
    if (_async && w * h >= kAsyncPixels) {
        StartRaster(file, w, h, false);
        return nullptr;
    }
    // One size of a file a frame on this thread: its other new sizes are made on the
    // worker while the nearest one held stands in. A screen that first draws a file at
    // many sizes (the ring's beads of a bracelet not shown yet, each a few milliseconds)
    // is spread over the frames after it instead of all waiting in one.
    if (_async && file.rasterisedInFrame == _frame && HoldsRaster(file)) {
        StartRaster(file, w, h, false);
        return nullptr;
    }
    SDL_Surface* surface = nullptr;
    if (!TakeAhead(key, surface)) surface = RasteriseSvg(*file.svgText, w, h);
    if (surface == nullptr) return nullptr;
    file.rasterisedInFrame = _frame;
    NoteRasterSize(file, w, h, surface->w, surface->h);
    Texture t = MakeTexture(surface);
    SDL_FreeSurface(surface);
    if (t.texture == nullptr) return nullptr;
    ++_svgRasters;
    NoteNewArt();
    t.lastUsed = _frame;
    _sizedBytes += static_cast<size_t>(t.w) * static_cast<size_t>(t.h) * 4;
    return &_sizedTextures.emplace(key, t).first->second;
}

bool SdlRenderer::HoldsRaster(const FileEntry& file) const {
    for (const auto& [key, t] : _sizedTextures)
        if (key.file == &file && t.texture != nullptr) return true;
    return false;
}

void SdlRenderer::StartRaster(FileEntry& file, int w, int h, bool natural, bool preload) {
    if (!_loads) {
        _loads = std::make_shared<LoadQueue>();
        _loads->wakeEvent = SDL_RegisterEvents(1);
    }
    if (natural) {
        file.naturalPending = true;
    } else if (preload) {
        _compactPending.insert(SizedKey{&file, w, h});
    } else {
        Texture pending;
        pending.lastUsed = _frame;
        _sizedTextures.emplace(SizedKey{&file, w, h}, pending);
    }
    if (!preload) {
        ++_drawnRastersInFlight;
        NoteNewArt();
    }
    {
        std::lock_guard lock(_loads->mutex);
        ++_loads->inFlight;
    }
    ++_asyncRasters;
    // Abandoned at exit, and not started once the renderer is gone: nobody would draw it.
    tasks::detail::SubmitToWorker(
        [queue = _loads, text = file.svgText, entry = &file, w, h, natural, preload, software = _software] {
            {
                std::lock_guard lock(queue->mutex);
                if (queue->closed) {
                    --queue->inFlight;
                    return;
                }
            }
            LoadQueue::Arrival a;
            a.file = entry;
            a.w = w;
            a.h = h;
            a.natural = natural;
            a.preload = preload;
            a.surface = RasteriseSvg(*text, w, h);
            a.opaque = software && a.surface != nullptr && IsOpaque(a.surface);
            // The compressed copy outlives the texture: drawn again after eviction, or
            // first drawn after a preload, it is expanded instead of rasterised again. The
            // first texture is made from it too, so the raster is freed here: no
            // full-size surface waits in the queue, nor beside its texture.
            if (a.surface != nullptr) a.compact = CompactRaster::Of(a.surface, a.opaque);
            if (a.compact && a.surface != nullptr) {
                SDL_FreeSurface(a.surface);
                a.surface = nullptr;
            }
            std::lock_guard lock(queue->mutex);
            --queue->inFlight;
            if (queue->closed) {
                if (a.surface != nullptr) SDL_FreeSurface(a.surface);
                return;
            }
            queue->arrivals.push_back(a);
            queue->arrived.notify_all();
            if (queue->wakeEvent != static_cast<Uint32>(-1)) {
                SDL_Event e;
                SDL_zero(e);
                e.type = queue->wakeEvent;
                SDL_PushEvent(&e);
            }
        },
        tasks::detail::AtExit::Abandon);
}

void SdlRenderer::StartAhead(const DrawList& list, size_t first) {
    // What DrawImage, SizedTexture and Raster would make on this thread, found the same
    // way. A size found wrongly costs a raster on the worker that nobody takes.
    static_assert(kAheadFrames < kSettledFrames, "no exact size settles in the frames started ahead");
    if (!_async || _frame > kAheadFrames) return;
    std::vector<const FileEntry*> files;  // the first size of each file only (see Raster)
    for (size_t i = first; i < list.commands.size(); ++i) {
        const DrawCommand& cmd = list.commands[i];
        if (cmd.kind != DrawCommand::Kind::Image || cmd.texture.empty() || cmd.imageType == ImageType::Sliced ||
            cmd.color.a <= 0 || cmd.rect.w <= 0 || cmd.rect.h <= 0 || !IsSvg(cmd.texture))
            continue;
        FileEntry* file = LoadFile(cmd.texture);
        if (file == nullptr || !file->svg || !file->svgText ||
            std::find(files.begin(), files.end(), file) != files.end())
            continue;
        files.push_back(file);
        const Vec2i natural{file->w, file->h};
        const ImageRequest request = RequestOf(cmd, natural);
        if (!request.sized) continue;
        const Vec2i drawSize = request.drawSize;
        if (request.exact && _software && drawSize.x > 0 && drawSize.y > 0) {
            const SizedKey key{file, drawSize.x, drawSize.y};
            if (_sizedTextures.count(key) != 0 || _compact.count(key) != 0 || _compactPending.count(key) != 0) continue;
        }
        const auto [w, h] = SteppedRasterSize(drawSize, natural);
        const SizedKey key{file, w, h};
        if (w * h >= kAsyncPixels || _sizedTextures.count(key) != 0 || _compactPending.count(key) != 0 ||
            _compact.count(key) != 0 || _ahead.count(key) != 0 || file->rasterisedInFrame == _frame)
            continue;
        auto ahead = std::make_shared<AheadRaster>();
        ahead->text = file->svgText;
        ahead->w = w;
        ahead->h = h;
        _ahead.emplace(key, ahead);
        ++_aheadRasters;
        tasks::detail::SubmitToWorker([ahead] { ahead->Run(); }, tasks::detail::AtExit::Abandon);
    }
}

bool SdlRenderer::TakeAhead(const SizedKey& key, SDL_Surface*& surface) {
    auto found = _ahead.find(key);
    if (found == _ahead.end()) return false;
    const std::shared_ptr<AheadRaster> ahead = std::move(found->second);
    _ahead.erase(found);
    std::unique_lock lock(ahead->mutex);
    if (ahead->state == AheadRaster::State::Queued) {
        // The workers are busy with something else: made here, as it would have been.
        ahead->state = AheadRaster::State::Running;
        lock.unlock();
        surface = RasteriseSvg(*ahead->text, ahead->w, ahead->h);
        return true;
    }
    ahead->done.wait(lock, [&] { return ahead->state == AheadRaster::State::Done; });
    surface = std::exchange(ahead->surface, nullptr);
    return true;
}

void SdlRenderer::DropAhead() {
    for (auto& [key, ahead] : _ahead) {
        std::lock_guard lock(ahead->mutex);
        ahead->dropped = true;  // a raster already made goes with the last owner
    }
    _ahead.clear();
}

void SdlRenderer::TakeArrivals() {
    if (!_loads) return;
    std::vector<LoadQueue::Arrival> arrivals;
    {
        std::lock_guard lock(_loads->mutex);
        arrivals.swap(_loads->arrivals);
    }
    for (auto& a : arrivals) {
        // The files outlive every job (entries are never erased), so `a.file` is ours.
        auto& file = const_cast<FileEntry&>(*a.file);
        const SizedKey key{&file, a.w, a.h};
        Texture t;
        const bool banded = !a.preload && a.compact && DrawnFromBands(*a.compact);
        if (!a.preload && a.compact && !banded) {
            // Streaming: a later raster of the same size can be expanded over its pixels.
            t.texture = a.compact->ExpandToTexture(_renderer);
            t.streaming = t.texture != nullptr;
            t.format = a.compact->format;
            t.w = a.compact->w;
            t.h = a.compact->h;
            NoteRasterSize(file, a.w, a.h, t.w, t.h);
        }
        if (a.compact) {
            _compactBytes += a.compact->bytes.size();
            auto& held = _compact[key];
            if (!held.raster.bytes.empty()) _compactBytes -= held.raster.bytes.size();
            held.raster = std::move(*a.compact);
            held.lastUsed = _frame;
            held.serial = ++_compactSerial;
            EvictCompact();
        }
        if (a.preload) {
            _compactPending.erase(key);
            if (a.compact) {
                ++_svgRasters;
                _newArt = true;  // a frame that wanted it meanwhile is worth drawing again
            }
            continue;
        }
        --_drawnRastersInFlight;
        NoteNewArt();
        if (banded) {
            // Drawn from its bands: held compressed only, as a preload is.
            if (auto slot = _sizedTextures.find(key); slot != _sizedTextures.end() && slot->second.texture == nullptr)
                _sizedTextures.erase(slot);
            ++_svgRasters;
            _newArt = true;
            continue;
        }
        if (a.compact) {
            if (t.texture == nullptr) WarnOnce("texture", file.path, SDL_GetError());
        } else if (a.surface != nullptr) {
            NoteRasterSize(file, a.w, a.h, a.surface->w, a.surface->h);
            // Streaming: a later raster of the same size can be expanded over its pixels.
            t.texture =
                a.surface->format->BytesPerPixel == 4 ? CompactRaster::StreamingCopy(_renderer, a.surface) : nullptr;
            t.streaming = t.texture != nullptr;
            t.format = a.surface->format->format;
            if (t.texture == nullptr) t.texture = SDL_CreateTextureFromSurface(_renderer, a.surface);
            t.w = a.surface->w;
            t.h = a.surface->h;
            SDL_FreeSurface(a.surface);
        } else {
            WarnOnce("texture", file.path, "cannot rasterise the SVG");
        }
        if (t.texture != nullptr) {
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            t.opaque = a.opaque;
            if (t.opaque) ++_opaqueTextures;
            ++_svgRasters;
            _newArt = true;
        }
        t.lastUsed = _frame;
        if (a.natural) {
            file.naturalPending = false;
            file.natural = t;
            if (t.texture == nullptr) file.svg = false;  // no picture: draw nothing from now on
            continue;
        }
        auto slot = _sizedTextures.find(key);
        if (t.texture == nullptr) {
            // Failed: forget the request (the small stepped rasters are tried as usual).
            if (slot != _sizedTextures.end() && slot->second.texture == nullptr) _sizedTextures.erase(slot);
            continue;
        }
        if (slot == _sizedTextures.end() || slot->second.texture != nullptr) {
            ReleaseTexture(t.texture);  // cannot happen: only one job per key
            continue;
        }
        slot->second = t;
        _sizedBytes += static_cast<size_t>(t.w) * static_cast<size_t>(t.h) * 4;
    }
}

void SdlRenderer::NoteRasterSize(const FileEntry& file, int w, int h, int madeW, int madeH) {
    if (madeW == w && madeH == h) return;
    ++_sizeMismatches;
    if (_warned.insert("raster size " + file.path).second) {
        Log::Warning("SVG " + file.path + ": rasterised at " + std::to_string(madeW) + "x" + std::to_string(madeH) +
                     " for a request of " + std::to_string(w) + "x" + std::to_string(h));
    }
}

void SdlRenderer::Preload(const std::string& file, Vec2i size) {
    if (size.x <= 0 || size.y <= 0) return;
    FileEntry* f = LoadFile(file);
    if (f == nullptr || !f->svg) return;
    const SizedKey key{f, size.x, size.y};
    if (_sizedTextures.count(key) != 0 || _compact.count(key) != 0 || _compactPending.count(key) != 0) return;
    if (_async && size.x * size.y >= kAsyncPixels) {
        if (std::find(_preloadQueue.begin(), _preloadQueue.end(), key) == _preloadQueue.end()) {
            if (_preloadQueue.empty()) _preloadsWaitingSince = _frame;
            _preloadQueue.push_back(key);
        }
        StartPreloads(false);  // kept compressed until drawn
    } else {
        (void)Raster(*f, size.x, size.y);
    }
}

void SdlRenderer::NoteNewArt() {
    _newArtFrame = _frame;
    _anyNewArt = true;
}

void SdlRenderer::StartPreloads(bool now) {
    // One at a time, and only once the screen has stopped making art: a screen that is
    // still arriving holds its own-size rasters and the rasters it waits for, and a
    // preload's whole raster on the worker would add to that moment.
    auto quiet = [this] {
        if (_drawnRastersInFlight > 0) return false;
        // Waited long enough: a panel that stays open (one that switches bracelets among
        // them) or a screen that keeps making art does not hold the preloads back for good.
        if (_frame >= _preloadsWaitingSince + kPreloadMaxWait) return true;
        // An open panel (its composed card and the own-size rasters of its pieces) holds a
        // large share of a screen's pixels beside the target, the kept still part and the
        // background; a preload waits for it to close.
        const Vec2i out = OutputSize();
        if (PanelBytes() * kPanelShare > static_cast<size_t>(out.x) * static_cast<size_t>(out.y) * 4) return false;
        return !_anyNewArt || _frame >= _newArtFrame + kPreloadQuietFrames;
    };
    while (_compactPending.empty() && !_preloadQueue.empty() && (now || quiet())) {
        const SizedKey next = _preloadQueue.front();
        _preloadQueue.erase(_preloadQueue.begin());
        _preloadsWaitingSince = _frame;
        if (_sizedTextures.count(next) == 0 && _compact.count(next) == 0)
            StartRaster(const_cast<FileEntry&>(*next.file), next.w, next.h, false, true);
    }
}

size_t SdlRenderer::PanelBytes() const {
    size_t bytes = _slicedBytes;
    for (const auto& [path, f] : _files)
        if (f.svg && f.natural.texture != nullptr) bytes += static_cast<size_t>(f.natural.w) * f.natural.h * 4;
    return bytes;
}

bool SdlRenderer::HasNewArt() const {
    if (_newArt) return true;
    if (!_loads) return false;
    std::lock_guard lock(_loads->mutex);
    return !_loads->arrivals.empty();
}

bool SdlRenderer::FinishLoads() {
    // Until no preload is queued and none is on the worker.
    for (;;) {
        StartPreloads(true);
        if (_loads) {
            std::unique_lock lock(_loads->mutex);
            _loads->arrived.wait(lock, [this] { return _loads->inFlight == 0; });
        }
        TakeArrivals();
        if (!_loads) break;
        if (!_preloadQueue.empty()) continue;
        std::lock_guard lock(_loads->mutex);
        if (_loads->inFlight == 0) break;
    }
    return _newArt;
}

size_t SdlRenderer::LoadsInFlight() const {
    if (!_loads) return 0;
    std::lock_guard lock(_loads->mutex);
    return _loads->inFlight;
}

void SdlRenderer::EvictCompact() {
    while (_compactBytes > kMaxCompactBytes && _compact.size() > 1) {
        auto oldest = _compact.begin();
        for (auto it = _compact.begin(); it != _compact.end(); ++it)
            if (it->second.lastUsed < oldest->second.lastUsed) oldest = it;
        _compactBytes -= oldest->second.raster.bytes.size();
        _compact.erase(oldest);
    }
}

void SdlRenderer::EvictSized() {
    // Least recently used first, never one drawn in this frame (its pointer may be in use
    // and it would only come back).
    while (!_sizedTextures.empty() && (_sizedTextures.size() >= kMaxSizedTextures || _sizedBytes > kMaxSizedBytes)) {
        auto oldest = _sizedTextures.end();
        for (auto it = _sizedTextures.begin(); it != _sizedTextures.end(); ++it) {
            if (it->second.lastUsed != _frame && it->second.texture != nullptr &&
                (oldest == _sizedTextures.end() || it->second.lastUsed < oldest->second.lastUsed)) {
                oldest = it;
            }
        }
        if (oldest == _sizedTextures.end()) return;
        DropSized(oldest);
    }
}

SdlRenderer::SizedMap::iterator SdlRenderer::DropSized(SizedMap::iterator it) {
    DropSlicesOf(&it->second);
    _sizedBytes -= static_cast<size_t>(it->second.w) * static_cast<size_t>(it->second.h) * 4;
    ReleaseTexture(it->second.texture);
    return _sizedTextures.erase(it);
}

void SdlRenderer::DropSlicesOf(const Texture* base) {
    // Sliced images composed from it are keyed by its address, which a new raster may reuse.
    for (auto slice = _slicedTextures.begin(); slice != _slicedTextures.end();) {
        if (slice->first.base != base) {
            ++slice;
            continue;
        }
        if (slice->second.texture != nullptr) {
            _slicedBytes -= static_cast<size_t>(slice->second.w) * static_cast<size_t>(slice->second.h) * 4;
            ReleaseTexture(slice->second.texture);
        }
        slice = _slicedTextures.erase(slice);
    }
    std::erase_if(_sliceRequests, [base](const auto& entry) { return entry.first.base == base; });
    std::erase_if(_composedBefore, [base](const SliceKey& key) { return key.base == base; });
}

float SdlRenderer::TextWidth(TTF_Font* font, std::string_view text) {
    if (text.empty()) return 0;
    auto& widths = _textWidths[font];
    if (auto found = widths.find(text); found != widths.end()) return found->second;
    if (_textWidthCount >= kMaxTextWidths) {
        for (auto& [f, m] : _textWidths) m.clear();
        _textWidthCount = 0;
    }
    std::string s(text);
    int w = 0, h = 0;
    TTF_SizeUTF8(font, s.c_str(), &w, &h);
    ++_textMeasurements;
    ++_textWidthCount;
    widths.emplace(std::move(s), static_cast<float>(w));
    return static_cast<float>(w);
}

namespace {

// A font file mapped into memory, for the process's life (every face opened from it reads
// it): FreeType reads a glyph in a few small pieces, and through a file each piece was a
// seek and a read. Null (and nothing mapped) when the file cannot be opened.
const std::string_view* MappedFont(const std::string& file) {
    static std::mutex mutex;
    static auto* mapped = new std::map<std::string, std::string_view>;
    std::lock_guard lock(mutex);
    auto it = mapped->find(file);
    if (it == mapped->end()) {
        std::string_view bytes;
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= INT_MAX) {
            void* at = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) bytes = {static_cast<const char*>(at), static_cast<size_t>(st.st_size)};
        }
        if (fd >= 0) close(fd);
        it = mapped->emplace(file, bytes).first;
    }
    return it->second.empty() ? nullptr : &it->second;
}

TTF_Font* OpenFont(const std::string& file, int pixels) {
    if (const std::string_view* bytes = MappedFont(file)) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        if (rw != nullptr)
            if (TTF_Font* font = TTF_OpenFontRW(rw, 1, pixels)) return font;
    }
    return TTF_OpenFont(file.c_str(), pixels);  // and its error, when it is no font
}

}  // namespace

TTF_Font* SdlRenderer::LoadFont(const std::string& file, int pixels, int outline) {
    std::string key = file + "|" + std::to_string(pixels) + "|" + std::to_string(outline);
    auto it = _fonts.find(key);
    if (it != _fonts.end()) return it->second;
    TTF_Font* font = file.empty() ? nullptr : OpenFont(file, pixels);
    if (font == nullptr) {
        // A file that is no font must not leave the screen without text: the default
        // font stands in, and the warning names the file refused.
        // Its own handle (the cache closes each entry once).
        const std::string fallback = FontLibrary::DefaultFont();
        const std::string why = file.empty() ? "empty path" : TTF_GetError();
        if (fallback != file) font = OpenFont(fallback, pixels);
        WarnOnce("font", file.empty() ? std::string("(no font given)") : file,
                 (font != nullptr ? why + "; the default font " + fallback + " is used instead" : why).c_str());
    }
    if (font != nullptr && outline > 0) {
        TTF_SetFontOutline(font, outline);
    }
    _fonts.emplace(key, font);
    return font;
}

const SdlRenderer::TextEntry* SdlRenderer::RenderText(const TextLook& look, const std::string& text) {
    // The key: the look's bytes, then the text (fonts are unique per file, size, outline).
    std::string key;
    key.reserve(2 * sizeof(TTF_Font*) + 8 + text.size());
    key.append(reinterpret_cast<const char*>(&look.font), sizeof(look.font));
    key.append(reinterpret_cast<const char*>(&look.outlineFont), sizeof(look.outlineFont));
    if (look.outlineFont != nullptr) {
        const Uint8 colours[8] = {look.fill.r,          look.fill.g,          look.fill.b,
                                  look.fill.a,          look.outlineColour.r, look.outlineColour.g,
                                  look.outlineColour.b, look.outlineColour.a};
        key.append(reinterpret_cast<const char*>(colours), sizeof(colours));
    }
    key += text;
    auto found = _textIndex.find(key);
    if (found != _textIndex.end()) {
        _textLru.splice(_textLru.begin(), _textLru, found->second);
        found->second->lastUsed = _frame;
        return &*found->second;
    }
    SDL_Surface* surface = look.outlineFont != nullptr
                               ? ComposeOutlined(look, text)
                               : TTF_RenderUTF8_Blended(look.font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) return nullptr;
    TextEntry e;
    e.key = key;
    e.lastUsed = _frame;
    // Streaming on a software renderer: its pixels can be read for blending it directly.
    if (_software) e.texture = CompactRaster::StreamingCopy(_renderer, surface);
    if (e.texture == nullptr) e.texture = SDL_CreateTextureFromSurface(_renderer, surface);
    e.w = surface->w;
    e.h = surface->h;
    SDL_FreeSurface(surface);
    if (e.texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    _textBytes += static_cast<size_t>(e.w) * static_cast<size_t>(e.h) * 4;
    _textLru.push_front(std::move(e));
    _textIndex[key] = _textLru.begin();
    while (_textLru.size() > 1 && (_textLru.size() > kMaxTextEntries || _textBytes > kMaxTextBytes)) {
        const TextEntry& old = _textLru.back();
        _textBytes -= static_cast<size_t>(old.w) * static_cast<size_t>(old.h) * 4;
        ReleaseTexture(old.texture);
        _textIndex.erase(old.key);
        _textLru.pop_back();
    }
    return &_textLru.front();
}

SDL_Surface* SdlRenderer::ComposeOutlined(const TextLook& look, const std::string& text) {
    // SDL_ttf renders ARGB8888 already: a surface is converted only when it is not. The
    // outline's surface becomes the result, each pixel written where it was just read, so
    // a text costs no copies and no third surface of its size.
    auto argb = [](SDL_Surface* s) {
        if (s == nullptr || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        return converted;
    };
    SDL_Surface* o = argb(TTF_RenderUTF8_Blended(look.outlineFont, text.c_str(), SDL_Color{255, 255, 255, 255}));
    SDL_Surface* f = argb(TTF_RenderUTF8_Blended(look.font, text.c_str(), SDL_Color{255, 255, 255, 255}));
    if (o == nullptr || f == nullptr) {
        for (SDL_Surface* s : {o, f}) {
            if (s != nullptr) SDL_FreeSurface(s);
        }
        return nullptr;
    }
    // The text over its outline (which sits `outline` pixels up and left of it), as the
    // two layers would be blended at full alpha: "over" in straight alpha.
    const float oa = static_cast<float>(look.outlineColour.a) / 255.f;
    const float orgb[3] = {look.outlineColour.r / 255.f, look.outlineColour.g / 255.f, look.outlineColour.b / 255.f};
    const float frgb[3] = {look.fill.r / 255.f, look.fill.g / 255.f, look.fill.b / 255.f};
    auto over = [&](float top, float bottom) {
        const float a = top + bottom * (1 - top);
        if (a <= 0) return Uint32{0};
        Uint32 c[3];
        for (int k = 0; k < 3; ++k) {
            const float v = (frgb[k] * top + orgb[k] * bottom * (1 - top)) / a;
            c[k] = static_cast<Uint32>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
        }
        return (static_cast<Uint32>(std::lround(a * 255.f)) << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
    };
    auto bottomOf = [oa](Uint32 alpha) { return static_cast<float>(alpha) / 255.f * oa; };
    // Most pixels are outside the text or inside its fill: their values, made once by the
    // same arithmetic.
    const Uint32 inside = over(1.f, 0.f);
    Uint32 outlineOnly[256];
    for (Uint32 alpha = 0; alpha < 256; ++alpha) outlineOnly[alpha] = over(0.f, bottomOf(alpha));
    // The text's own edge mostly lies over the outline's solid middle: each of its alphas
    // there is made once, when first met (0 is never such a pixel: its alpha is 255).
    Uint32 edgeOverSolid[256] = {};
    for (int y = 0; y < o->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(o->pixels) + y * o->pitch);
        const int fy = y - look.outline;
        const auto* frow = fy >= 0 && fy < f->h
                               ? reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(f->pixels) + fy * f->pitch)
                               : nullptr;
        for (int x = 0; x < o->w; ++x) {
            const Uint32 bottom = row[x] >> 24;
            const int fx = x - look.outline;
            const Uint32 top = frow != nullptr && fx >= 0 && fx < f->w ? frow[fx] >> 24 : 0;
            if (top == 0) row[x] = outlineOnly[bottom];
            else if (top == 255) row[x] = inside;
            else if (bottom == 255) {
                Uint32& made = edgeOverSolid[top];
                if (made == 0) made = over(static_cast<float>(top) / 255.f, bottomOf(255));
                row[x] = made;
            } else row[x] = over(static_cast<float>(top) / 255.f, bottomOf(bottom));
        }
    }
    SDL_FreeSurface(f);
    return o;
}

Vec2 SdlRenderer::MeasureText(const std::string& fontFile, float fontSize, const std::string& text, float wrapWidth) {
    int px = std::max(1, static_cast<int>(std::lround(fontSize)));
    TTF_Font* font = LoadFont(fontFile, px, 0);
    if (font == nullptr) return {0, 0};
    auto width = [this, font](std::string_view piece) { return TextWidth(font, piece); };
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

void SdlRenderer::Copy(SDL_Texture* tex, const SDL_FRect& src, const SDL_FRect& dst, const DrawCommand& cmd, Color tint,
                       Texture* state) {
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    Op op;
    op.kind = Op::Kind::Copy;
    op.texture = tex;
    op.colour = {Channel(tint.r), Channel(tint.g), Channel(tint.b), Channel(tint.a)};
    // Blending a pixel of alpha 255 at full alpha yields the pixel: copying is the same
    // picture for a fraction of the work.
    op.blend = state != nullptr && state->opaque && op.colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    op.src = {static_cast<int>(std::floor(src.x)), static_cast<int>(std::floor(src.y)),
              std::max(1, static_cast<int>(std::lround(src.w))), std::max(1, static_cast<int>(std::lround(src.h)))};
    op.dst = dst;
    if (cmd.rotationDegrees != 0) {
        op.angle = -cmd.rotationDegrees;
        op.centre = {cmd.pivot.x - dst.x, (static_cast<float>(_outputHeight) - cmd.pivot.y) - dst.y};
    }
    Record(op);
}

// ---------------------------------------------------------------------------------------
// Recording and running a frame
// ---------------------------------------------------------------------------------------

namespace {

PixelRect ToPixelRect(const SDL_Rect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }

SDL_Rect ToSdlRect(const PixelRect& r) { return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }

// Whole pixels around a float rectangle, with `margin` more on every side: the renderer
// truncates and rounds its edges, and never draws beyond one pixel of them.
PixelRect Around(float x0, float y0, float x1, float y1, int margin) {
    return {static_cast<int>(std::floor(x0)) - margin, static_cast<int>(std::floor(y0)) - margin,
            static_cast<int>(std::ceil(x1)) + margin, static_cast<int>(std::ceil(y1)) + margin};
}

uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

uint64_t Bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

void SdlRenderer::Record(Op op, const SDL_Vertex* vertices, const int* indices) {
    // Blended at alpha 0 (after rounding to the 8 bits drawn), a pixel keeps its value.
    if (op.blend != SDL_BLENDMODE_NONE && op.colour.a == 0) return;
    if (op.kind == Op::Kind::Geometry && op.blend != SDL_BLENDMODE_NONE &&
        std::all_of(vertices, vertices + op.vertexCount, [](const SDL_Vertex& v) { return v.color.a == 0; })) {
        return;
    }
    op.clipped = !_clips.empty();
    if (op.clipped) op.clip = _clips.back();
    DrawnItem item;
    const Vec2i out = OutputSize();
    const PixelRect target{0, 0, out.x, out.y};
    switch (op.kind) {
        case Op::Kind::Clear: item.bounds = target; break;
        case Op::Kind::Fill:
        case Op::Kind::Compact:
            item.bounds = Around(op.dst.x, op.dst.y, op.dst.x + op.dst.w, op.dst.y + op.dst.h, 1);
            break;
        case Op::Kind::Copy:
            if (op.angle == 0) {
                item.bounds = Around(op.dst.x, op.dst.y, op.dst.x + op.dst.w, op.dst.y + op.dst.h, 1);
                // A stretched blit resamples from wherever a clip cuts it.
                item.whole = op.src.w != static_cast<int>(op.dst.w) || op.src.h != static_cast<int>(op.dst.h);
            } else {
                // The rotated rectangle's corners, about the centre (y down, clockwise).
                const double a = op.angle * M_PI / 180.0;
                const float c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
                const float px = op.dst.x + op.centre.x, py = op.dst.y + op.centre.y;
                float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                for (const SDL_FPoint corner :
                     {SDL_FPoint{op.dst.x, op.dst.y}, SDL_FPoint{op.dst.x + op.dst.w, op.dst.y},
                      SDL_FPoint{op.dst.x, op.dst.y + op.dst.h},
                      SDL_FPoint{op.dst.x + op.dst.w, op.dst.y + op.dst.h}}) {
                    const float dx = corner.x - px, dy = corner.y - py;
                    const float x = px + dx * c - dy * sn, y = py + dx * sn + dy * c;
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
                item.bounds = Around(x0, y0, x1, y1, 3);
                item.whole = true;
            }
            break;
        case Op::Kind::Geometry: {
            op.firstVertex = _frameOps.vertices.size();
            op.firstIndex = _frameOps.indices.size();
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (size_t i = 0; i < op.vertexCount; ++i) {
                const SDL_FPoint& p = vertices[i].position;
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            _frameOps.vertices.insert(_frameOps.vertices.end(), vertices, vertices + op.vertexCount);
            _frameOps.indices.insert(_frameOps.indices.end(), indices, indices + op.indexCount);
            item.bounds = Around(x0, y0, x1, y1, 1);
            // The software renderer turns an axis-aligned quad into a stretched blit.
            item.whole = true;
            break;
        }
    }
    item.bounds = item.bounds.Intersect(target);
    if (op.clipped) item.bounds = item.bounds.Intersect(ToPixelRect(op.clip));
    uint64_t h = 0xcbf29ce484222325ull;
    h = Mix(h, static_cast<uint64_t>(op.kind));
    h = Mix(h, reinterpret_cast<uintptr_t>(op.texture));
    h = Mix(h, op.serial);
    h = Mix(h, (static_cast<uint64_t>(op.colour.r) << 24) | (op.colour.g << 16) | (op.colour.b << 8) | op.colour.a);
    h = Mix(h, Bits(op.dst.x) ^ (Bits(op.dst.y) << 32));
    h = Mix(h, Bits(op.dst.w) ^ (Bits(op.dst.h) << 32));
    h = Mix(h, op.vertexCount);
    if (op.vertexCount > 0) h = Mix(h, Bits(vertices[0].position.x) ^ (Bits(vertices[0].position.y) << 32));
    item.hash = h;
    _frameOps.ops.push_back(op);
    _frameOps.items.push_back(item);
}

bool SdlRenderer::SameOp(const Frame& first, size_t i, const Frame& second, size_t j) {
    const Op& a = first.ops[i];
    const Op& b = second.ops[j];
    auto sameRect = [](const SDL_Rect& x, const SDL_Rect& y) {
        return x.x == y.x && x.y == y.y && x.w == y.w && x.h == y.h;
    };
    auto sameColour = [](SDL_Color x, SDL_Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
    if (a.kind != b.kind || a.blend != b.blend || !sameColour(a.colour, b.colour) || a.clipped != b.clipped ||
        (a.clipped && !sameRect(a.clip, b.clip)) || a.texture != b.texture || a.serial != b.serial) {
        return false;
    }
    if (!(a.dst.x == b.dst.x && a.dst.y == b.dst.y && a.dst.w == b.dst.w && a.dst.h == b.dst.h)) return false;
    if (a.kind == Op::Kind::Copy &&
        (!sameRect(a.src, b.src) || a.angle != b.angle || a.centre.x != b.centre.x || a.centre.y != b.centre.y)) {
        return false;
    }
    if (a.kind != Op::Kind::Geometry) return true;
    if (a.vertexCount != b.vertexCount || a.indexCount != b.indexCount) return false;
    for (size_t k = 0; k < a.vertexCount; ++k) {
        const SDL_Vertex& u = first.vertices[a.firstVertex + k];
        const SDL_Vertex& v = second.vertices[b.firstVertex + k];
        if (u.position.x != v.position.x || u.position.y != v.position.y || u.tex_coord.x != v.tex_coord.x ||
            u.tex_coord.y != v.tex_coord.y || !sameColour(u.color, v.color)) {
            return false;
        }
    }
    return std::equal(first.indices.begin() + static_cast<std::ptrdiff_t>(a.firstIndex),
                      first.indices.begin() + static_cast<std::ptrdiff_t>(a.firstIndex + a.indexCount),
                      second.indices.begin() + static_cast<std::ptrdiff_t>(b.firstIndex));
}

bool SdlRenderer::SameAsLast(size_t prev, size_t cur) const {
    const SDL_Texture* texture = _frameOps.ops[cur].texture;
    // A texture freed since may have been made again at the same address.
    if (texture != nullptr && _freedTextures.contains(const_cast<SDL_Texture*>(texture))) return false;
    return SameOp(_lastFrameOps, prev, _frameOps, cur);
}

void SdlRenderer::DropUnderlay() {
    if (_underlay.texture != nullptr) SDL_DestroyTexture(_underlay.texture);
    _underlay.texture = nullptr;
    _underlay.ops.Clear();
    _underlay.textures.clear();
    _underlay.size = {0, 0};
}

size_t SdlRenderer::UnderlayEnd(const ItemMatch& match) {
    // Each op's place remembers in which of the last 16 frames it changed; the underlay
    // ends before the first place that changed in half of them (in a turning ring, the
    // first bead) and takes in what changes now and then (a counter).
    const size_t n = _frameOps.ops.size();
    if (_changes.size() < n) _changes.resize(n, 0);
    size_t end = n;
    for (size_t i = 0; i < n; ++i) {
        _changes[i] = static_cast<uint16_t>((_changes[i] << 1) | (match.curMatched[i] ? 0 : 1));
        if (end == n && std::popcount(_changes[i]) >= 8) end = i;
    }
    return end;
}

bool SdlRenderer::UpdateUnderlay(size_t end, const PixelRect& target) {
    const Vec2i out{target.x1, target.y1};
    if (_underlay.texture == nullptr || _underlay.size.x != out.x || _underlay.size.y != out.y) {
        DropUnderlay();
        _underlay.texture =
            SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, out.x, out.y);
        if (_underlay.texture == nullptr) return false;
        _underlay.size = out;
        SDL_SetTextureBlendMode(_underlay.texture, SDL_BLENDMODE_NONE);
    }
    // What the underlay must show now: the frame's first `end` ops.
    Frame& next = _underlayNext;
    next.Clear();
    next.ops.assign(_frameOps.ops.begin(), _frameOps.ops.begin() + static_cast<std::ptrdiff_t>(end));
    next.items.assign(_frameOps.items.begin(), _frameOps.items.begin() + static_cast<std::ptrdiff_t>(end));
    next.vertices = _frameOps.vertices;
    next.indices = _frameOps.indices;
    std::vector<PixelRect> stale;
    if (_underlay.ops.ops.empty()) {
        stale.push_back(target);
    } else {
        stale = FindDirtyRects(
            _underlay.ops.items, next.items,
            [this, &next](size_t i, size_t j) { return SameOp(_underlay.ops, i, next, j); }, target);
    }
    if (!stale.empty()) {
        SDL_Texture* previous = SDL_GetRenderTarget(_renderer);
        if (SDL_SetRenderTarget(_renderer, _underlay.texture) != 0) {
            DropUnderlay();
            return false;
        }
        long area = 0;
        for (const PixelRect& r : stale) area += r.Area();
        if (area * 2 > target.Area()) stale = {target};
        for (const PixelRect& r : stale) {
            const SDL_Rect rect = ToSdlRect(r);
            for (size_t i = 0; i < next.ops.size(); ++i)
                if (next.items[i].bounds.Intersects(r)) Run(next.ops[i], next, &rect);
            _underlayPixels += static_cast<size_t>(r.Area());
        }
        SDL_SetRenderTarget(_renderer, previous);
    }
    std::swap(_underlay.ops, next);
    _underlay.textures.clear();
    for (const Op& op : _underlay.ops.ops)
        if (op.texture != nullptr) _underlay.textures.insert(op.texture);
    return true;
}

void SdlRenderer::DrawUnderlay(const SDL_Rect* area) {
    SDL_RenderSetClipRect(_renderer, area);
    SDL_SetTextureColorMod(_underlay.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(_underlay.texture, 255);
    SDL_RenderCopy(_renderer, _underlay.texture, nullptr, nullptr);
}

void SdlRenderer::ReleaseTexture(SDL_Texture* texture) {
    if (texture == nullptr) return;
    if (_recording) {
        _dyingTextures.push_back(texture);
        return;
    }
    SDL_DestroyTexture(texture);
    _freedTextures.insert(texture);
    if (_underlay.textures.contains(texture)) _underlay.ops.Clear();  // drawn anew where it is next used
}

void SdlRenderer::Run(const Op& op, const Frame& frame, const SDL_Rect* area) {
    // The op's own clip, within the area being redrawn.
    SDL_Rect clip;
    const SDL_Rect* use = nullptr;
    if (op.clipped && area != nullptr) {
        if (!SDL_IntersectRect(&op.clip, area, &clip)) return;
        use = &clip;
    } else if (op.clipped) {
        use = &op.clip;
    } else {
        use = area;
    }
    SDL_RenderSetClipRect(_renderer, use);
    switch (op.kind) {
        case Op::Kind::Clear:
            SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(_renderer, op.colour.r, op.colour.g, op.colour.b, op.colour.a);
            // A clear ignores the clip: within an area it is a fill of that area.
            if (area != nullptr) {
                SDL_RenderFillRect(_renderer, area);
            } else {
                SDL_RenderClear(_renderer);
            }
            break;
        case Op::Kind::Fill:
            if (op.blend == SDL_BLENDMODE_BLEND && BlendFillDirectly(op, use)) break;
            SDL_SetRenderDrawBlendMode(_renderer, op.blend);
            SDL_SetRenderDrawColor(_renderer, op.colour.r, op.colour.g, op.colour.b, op.colour.a);
            SDL_RenderFillRectF(_renderer, &op.dst);
            break;
        case Op::Kind::Copy:
            SDL_SetTextureBlendMode(op.texture, op.blend);
            SDL_SetTextureColorMod(op.texture, op.colour.r, op.colour.g, op.colour.b);
            SDL_SetTextureAlphaMod(op.texture, op.colour.a);
            if (op.angle == 0 && op.blend == SDL_BLENDMODE_BLEND && CopyDirectly(op, use)) break;
            if (op.angle == 0) {
                SDL_RenderCopyF(_renderer, op.texture, &op.src, &op.dst);
            } else {
                SDL_RenderCopyExF(_renderer, op.texture, &op.src, &op.dst, op.angle, &op.centre, SDL_FLIP_NONE);
            }
            break;
        case Op::Kind::Compact: RunCompact(op, use); break;
        case Op::Kind::Geometry:
            if (op.texture != nullptr) {
                SDL_SetTextureBlendMode(op.texture, op.blend);
                SDL_SetTextureColorMod(op.texture, op.colour.r, op.colour.g, op.colour.b);
                SDL_SetTextureAlphaMod(op.texture, op.colour.a);
                if ((op.blend == SDL_BLENDMODE_BLEND || op.blend == SDL_BLENDMODE_ADD) &&
                    GeometryDirectly(op, frame, use))
                    break;
            } else {
                SDL_SetRenderDrawBlendMode(_renderer, op.blend);
            }
            SDL_RenderGeometry(_renderer, op.texture, frame.vertices.data() + op.firstVertex,
                               static_cast<int>(op.vertexCount), frame.indices.data() + op.firstIndex,
                               static_cast<int>(op.indexCount));
            break;
    }
}

SDL_Surface* SdlRenderer::DirectTarget() const {
    SDL_Surface* surface = _softwareSurface;
    if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_RGB888 ||
        SDL_GetRenderTarget(_renderer) != nullptr)
        return nullptr;
    // SDL would offset and scale what it draws: only the plain mapping is taken here.
    float sx = 0, sy = 0;
    SDL_RenderGetScale(_renderer, &sx, &sy);
    SDL_Rect view;
    SDL_RenderGetViewport(_renderer, &view);
    if (sx != 1 || sy != 1 || view.x != 0 || view.y != 0 || view.w != surface->w || view.h != surface->h)
        return nullptr;
    return surface;
}

namespace {

// The pixels of a streaming 32-bit texture with alpha, locked (a software renderer hands
// out its own surface's pixels); false for any other texture.
bool LockSource(SDL_Texture* texture, SourcePixels& out) {
    Uint32 format = 0;
    int access = 0;
    if (SDL_QueryTexture(texture, &format, &access, &out.w, &out.h) != 0 || access != SDL_TEXTUREACCESS_STREAMING ||
        (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_ABGR8888))
        return false;
    void* pixels = nullptr;
    if (SDL_LockTexture(texture, nullptr, &pixels, &out.pitch) != 0) return false;
    out.pixels = static_cast<const uint8_t*>(pixels);
    out.abgr = format == SDL_PIXELFORMAT_ABGR8888;
    return true;
}

// `clip` (or the whole surface) within the surface; false when nothing is left.
bool ClipWithin(const SDL_Surface* surface, const SDL_Rect* clip, SDL_Rect& out) {
    out = {0, 0, surface->w, surface->h};
    return clip == nullptr || SDL_IntersectRect(&out, clip, &out);
}

}  // namespace

bool SdlRenderer::CopyDirectly(const Op& op, const SDL_Rect* clip) {
    // Unmodulated blends go to SDL's pixel-alpha blitters, which round otherwise: the one
    // for swapped red and blue is done here as it does it, the other (SIMD) left to SDL.
    const bool plain = op.colour.r == 255 && op.colour.g == 255 && op.colour.b == 255 && op.colour.a == 255;
    SDL_Surface* surface = DirectTarget();
    if (surface == nullptr) return false;
    // SDL takes the whole pixels of the destination (each value truncated) and blits
    // unscaled when they match the source's size.
    const SDL_FRect& d = op.dst;
    if (std::abs(d.x) > 1e6f || std::abs(d.y) > 1e6f || d.w > 1e6f || d.h > 1e6f) return false;
    SDL_Rect to{static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.w), static_cast<int>(d.h)};
    if (to.w != op.src.w || to.h != op.src.h) return false;
    SourcePixels src;
    if (!LockSource(op.texture, src)) return false;
    SDL_UnlockTexture(op.texture);  // read only, and nothing else draws into it meanwhile
    if (plain && !src.abgr) return false;
    if (op.src.x < 0 || op.src.y < 0 || op.src.x + op.src.w > src.w || op.src.y + op.src.h > src.h) return false;
    const SDL_FRect view{0, 0, static_cast<float>(surface->w), static_cast<float>(surface->h)};
    SDL_Rect bounds;
    if (!SDL_HasIntersectionF(&d, &view) || !ClipWithin(surface, clip, bounds)) return true;
    SDL_Rect drawn;
    if (!SDL_IntersectRect(&to, &bounds, &drawn)) return true;
    SDL_RenderFlush(_renderer);  // what was drawn before lies under it
    if (plain) {
        BlendCopySwappedRgb888(surface, drawn, src, op.src.x + drawn.x - to.x, op.src.y + drawn.y - to.y);
    } else {
        BlendCopyRgb888(surface, drawn, src, op.src.x + drawn.x - to.x, op.src.y + drawn.y - to.y, op.colour);
    }
    ++_directBlits;
    return true;
}

bool SdlRenderer::GeometryDirectly(const Op& op, const Frame& frame, const SDL_Rect* clip) {
    SDL_Surface* surface = DirectTarget();
    if (surface == nullptr) return false;
    const SDL_Vertex* v = frame.vertices.data() + op.firstVertex;
    const int* index = frame.indices.data() + op.firstIndex;
    const int vertexCount = static_cast<int>(op.vertexCount);
    const int count = static_cast<int>(op.indexCount);
    // What SDL refuses draws nothing; what it might read wrongly stays with it.
    for (int i = 0; i < vertexCount; ++i) {
        const SDL_FPoint& uv = v[i].tex_coord;
        if (std::isnan(uv.x) || std::isnan(uv.y) || !std::isfinite(v[i].position.x) || !std::isfinite(v[i].position.y))
            return false;
        if (uv.x < 0 || uv.y < 0 || uv.x > 1 || uv.y > 1) return true;
    }
    if (vertexCount < 3 || count % 3 != 0) return true;
    for (int i = 0; i < count; ++i)
        if (index[i] < 0 || index[i] >= vertexCount) return true;
    SourcePixels src;
    if (!LockSource(op.texture, src)) return false;
    SDL_UnlockTexture(op.texture);
    SDL_Rect bounds;
    const bool visible = ClipWithin(surface, clip, bounds);
    SDL_RenderFlush(_renderer);
    const bool additive = op.blend == SDL_BLENDMODE_ADD;
    // A part of the batch through SDL itself (with the vertices' own indices among them,
    // which is how it tells two triangles of a rectangle).
    auto viaSdl = [&](const int* k, int n) {
        SDL_Vertex local[6];
        int localIndex[6], original[6], used = 0;
        for (int i = 0; i < n; ++i) {
            int j = 0;
            while (j < used && original[j] != k[i]) ++j;
            if (j == used) {
                original[used] = k[i];
                local[used++] = v[k[i]];
            }
            localIndex[i] = j;
        }
        SDL_RenderGeometry(_renderer, op.texture, local, used, localIndex, n);
    };
    auto colourOf = [&](int k) {
        Uint32 c = 0;
        std::memcpy(&c, &v[k].color, sizeof c);
        return c;
    };
    // One triangle SDL draws as a triangle.
    auto triangle = [&](const int(&k)[3]) {
        if (!visible) return;
        const SDL_Color c = v[k[0]].color;
        if (colourOf(k[0]) == colourOf(k[1]) && colourOf(k[1]) == colourOf(k[2])) {
            SDL_Point texel[3], at[3];
            for (int i = 0; i < 3; ++i) {
                const SDL_Vertex& p = v[k[i]];
                if (std::abs(p.position.x) > 1e6f || std::abs(p.position.y) > 1e6f) {
                    viaSdl(k, 3);
                    return;
                }
                texel[i] = {static_cast<int>(p.tex_coord.x * static_cast<float>(src.w)),
                            static_cast<int>(p.tex_coord.y * static_cast<float>(src.h))};
                at[i] = {static_cast<int>(p.position.x), static_cast<int>(p.position.y)};
            }
            if (BlitTriangleRgb888(surface, bounds, src, texel, at, c, additive)) {
                ++_directBlits;
                return;
            }
        }
        viaSdl(k, 3);
    };
    // SDL's software renderer draws two consecutive triangles that make an axis-aligned
    // rectangle of one colour as a copy; the same pairs are found here and left to it.
    int prev[3] = {-1, -1, -1};
    for (int i = 0; i < count; i += 3) {
        const int k0 = index[i], k1 = index[i + 1], k2 = index[i + 2];
        if (prev[0] == -1) {
            prev[0] = k0;
            prev[1] = k1;
            prev[2] = k2;
            continue;
        }
        int shared = 0;
        for (int p : prev) shared += p == k0 || p == k1 || p == k2 ? 1 : 0;
        bool quad = shared == 2;
        if (quad) {
            auto x = [&](int k) { return v[k].position.x; };
            auto y = [&](int k) { return v[k].position.y; };
            int a = -1, b = -1, c = -1, c2 = -1;
            if (x(k0) <= x(k1) && y(k0) <= y(k1)) {
                a = x(k0) <= x(k2) && y(k0) <= y(k2) ? k0 : k2;
            } else {
                a = x(k1) <= x(k2) && y(k1) <= y(k2) ? k1 : k2;
            }
            if (x(k0) >= x(k1) && y(k0) >= y(k1)) {
                b = x(k0) >= x(k2) && y(k0) >= y(k2) ? k0 : k2;
            } else {
                b = x(k1) >= x(k2) && y(k1) >= y(k2) ? k1 : k2;
            }
            c = k0 != a && k0 != b ? k0 : k1 != a && k1 != b ? k1 : k2;
            c2 = prev[0] != a && prev[0] != b ? prev[0] : prev[1] != a && prev[1] != b ? prev[1] : prev[2];
            auto rectangle = [&](int corner) {
                return (x(a) == x(corner) && y(b) == y(corner)) || (y(a) == y(corner) && x(b) == x(corner));
            };
            quad = rectangle(c) && rectangle(c2) && colourOf(a) == colourOf(b) && colourOf(a) == colourOf(c) &&
                   colourOf(a) == colourOf(c2);
        }
        if (quad) {
            const int pair[6] = {prev[0], prev[1], prev[2], k0, k1, k2};
            if (visible) viaSdl(pair, 6);
            prev[0] = -1;
        } else {
            triangle(prev);
            prev[0] = k0;
            prev[1] = k1;
            prev[2] = k2;
        }
    }
    if (prev[0] != -1) triangle(prev);
    return true;
}

namespace {

// SDL truncates a fill's edges to whole pixels and draws at least one: the rectangles it
// draws exactly as given, which BlendFillDirectly takes.
bool FilledAsGiven(const SDL_FRect& d) {
    return d.x == std::floor(d.x) && d.y == std::floor(d.y) && d.w == std::floor(d.w) && d.h == std::floor(d.h) &&
           d.w >= 1 && d.h >= 1 && std::abs(d.x) <= 1e6f && std::abs(d.y) <= 1e6f && d.w <= 1e6f && d.h <= 1e6f;
}

}  // namespace

bool SdlRenderer::BlendFillDirectly(const Op& op, const SDL_Rect* clip) {
    SDL_Surface* surface = DirectTarget();
    if (surface == nullptr || !FilledAsGiven(op.dst)) return false;
    const SDL_FRect& d = op.dst;
    SDL_Rect rect{static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.w), static_cast<int>(d.h)};
    SDL_Rect bounds{0, 0, surface->w, surface->h};
    if (clip != nullptr && !SDL_IntersectRect(&bounds, clip, &bounds)) return true;
    if (!SDL_IntersectRect(&rect, &bounds, &rect)) return true;
    SDL_RenderFlush(_renderer);  // what was drawn before lies under it
    BlendFillRgb888(surface, rect, op.colour);
    return true;
}

bool SdlRenderer::DrawnFromBands(const CompactRaster& raster) const {
    const Vec2i out = OutputSize();
    return _software && _reuse && _targets && _underlayFormat == SDL_PIXELFORMAT_RGB888 && raster.opaque &&
           2 * static_cast<long>(raster.w) * raster.h >= static_cast<long>(out.x) * out.y;
}

SdlRenderer::HeldCompact* SdlRenderer::CompactToDraw(const DrawCommand& cmd, const FileEntry& file, Vec2i drawSize) {
    if (cmd.rotationDegrees != 0 || Channel(cmd.color.r) != 255 || Channel(cmd.color.g) != 255 ||
        Channel(cmd.color.b) != 255 || Channel(cmd.color.a) != 255)
        return nullptr;
    // On whole pixels at exactly its size: copied as it is, as its texture would be.
    const SDL_FRect d = ToSdl(cmd.rect);
    if (d.x != std::floor(d.x) || d.y != std::floor(d.y) || d.w != static_cast<float>(drawSize.x) ||
        d.h != static_cast<float>(drawSize.y) || std::abs(d.x) > 1e6f || std::abs(d.y) > 1e6f)
        return nullptr;
    auto held = _compact.find(SizedKey{&file, drawSize.x, drawSize.y});
    if (held == _compact.end() || !DrawnFromBands(held->second.raster)) return nullptr;
    return &held->second;
}

void SdlRenderer::RunCompact(const Op& op, const SDL_Rect* clip) {
    // Recorded in this frame, after the last eviction: its raster is held.
    auto held = _compact.find(op.compactKey);
    if (held == _compact.end() || held->second.serial != op.serial) return;
    const CompactRaster& raster = held->second.raster;
    const Vec2i out = OutputSize();
    const int x = static_cast<int>(op.dst.x), y = static_cast<int>(op.dst.y);
    // Only the bands with rows that show (inside the clip and the target) are expanded.
    int top = std::max(0, y), bottom = std::min(out.y, y + raster.h);
    if (clip != nullptr) {
        top = std::max(top, clip->y);
        bottom = std::min(bottom, clip->y + clip->h);
    }
    if (top >= bottom) return;
    if (_band == nullptr || _bandWidth != raster.w || _bandFormat != raster.format) {
        if (_band != nullptr) SDL_DestroyTexture(_band);
        _band = SDL_CreateTexture(_renderer, raster.format, SDL_TEXTUREACCESS_STREAMING, raster.w,
                                  CompactRaster::kBandRows);
        _bandWidth = raster.w;
        _bandFormat = raster.format;
        if (_band == nullptr) {
            WarnOnce("texture", op.compactKey.file->path, SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(_band, SDL_BLENDMODE_NONE);
    }
    ++_compactCopies;
    const size_t row = static_cast<size_t>(raster.w) * 4;
    for (int band = (top - y) / CompactRaster::kBandRows;
         band < raster.Bands() && y + band * CompactRaster::kBandRows < bottom; ++band) {
        const int rows = std::min(CompactRaster::kBandRows, raster.h - band * CompactRaster::kBandRows);
        void* pixels = nullptr;
        int pitch = 0;
        // Waits for the copies of the last band still queued.
        if (SDL_LockTexture(_band, nullptr, &pixels, &pitch) != 0) return;
        bool ok = false;
        if (static_cast<size_t>(pitch) == row) {
            ok = raster.ExpandBand(band, static_cast<uint8_t*>(pixels));
        } else {
            _bandPixels.resize(row * CompactRaster::kBandRows);
            ok = raster.ExpandBand(band, _bandPixels.data());
            for (int r = 0; ok && r < rows; ++r)
                std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(pitch) * r,
                            _bandPixels.data() + row * static_cast<size_t>(r), row);
        }
        SDL_UnlockTexture(_band);
        if (!ok) {
            WarnOnce("texture", op.compactKey.file->path, "its compressed raster is damaged");
            return;
        }
        const SDL_Rect src{0, 0, raster.w, rows};
        const SDL_Rect dst{x, y + band * CompactRaster::kBandRows, raster.w, rows};
        SDL_RenderCopy(_renderer, _band, &src, &dst);
    }
}

bool SdlRenderer::RunFolded() {
    SDL_Surface* surface = DirectTarget();
    const std::vector<Op>& ops = _frameOps.ops;
    if (surface == nullptr || !_reuse || ops.size() < 2) return false;
    const Vec2i out = OutputSize();
    const PixelRect target{0, 0, out.x, out.y};
    auto whole = [&](const Op& op) {
        const SDL_FRect& d = op.dst;
        return !op.clipped && d.x <= 0 && d.y <= 0 && d.x + d.w >= static_cast<float>(out.x) &&
               d.y + d.h >= static_cast<float>(out.y);
    };
    const Op& base = ops.front();
    if (!(base.kind == Op::Kind::Clear ||
          (base.kind == Op::Kind::Fill && base.blend == SDL_BLENDMODE_NONE && whole(base))))
        return false;
    // The blended colour, one that BlendFillDirectly draws (its arithmetic is folded below).
    size_t mask = 0;
    for (size_t i = 1; i < ops.size() && i <= kMaxFoldedOps + 1 && mask == 0; ++i) {
        const Op& op = ops[i];
        if (op.kind == Op::Kind::Fill && op.blend == SDL_BLENDMODE_BLEND && whole(op) && FilledAsGiven(op.dst))
            mask = i;
    }
    if (mask == 0) return false;
    // Where the things between are, in rectangles none of them crosses (a stretched copy
    // cut by a clip would be resampled).
    std::vector<PixelRect> rects;
    for (size_t i = 1; i < mask; ++i) {
        const PixelRect r = _frameOps.items[i].bounds.Intersect(target);
        if (!r.Empty()) rects.push_back(r);
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size() && !merged; ++j) {
                if (!rects[i].Intersects(rects[j])) continue;
                rects[i] = rects[i].Union(rects[j]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
        }
    }
    long area = 0;
    for (const PixelRect& r : rects) area += r.Area();
    if (area * 2 > target.Area()) return false;
    // The two colours blended by the same arithmetic as every pixel of the target would be.
    Uint32 pixel = SDL_MapRGB(surface->format, base.colour.r, base.colour.g, base.colour.b);
    SDL_Surface* one = SDL_CreateRGBSurfaceWithFormatFrom(&pixel, 1, 1, 32, 4, surface->format->format);
    if (one == nullptr) return false;
    BlendFillRgb888(one, SDL_Rect{0, 0, 1, 1}, ops[mask].colour);
    SDL_FreeSurface(one);
    Op folded = base;
    SDL_GetRGB(pixel, surface->format, &folded.colour.r, &folded.colour.g, &folded.colour.b);
    folded.colour.a = 255;
    Run(folded, _frameOps, nullptr);
    for (const PixelRect& r : rects) {
        const SDL_Rect areaRect = ToSdlRect(r);
        for (size_t i = 0; i <= mask; ++i) {
            if (i == 0 || i == mask || _frameOps.items[i].bounds.Intersects(r)) Run(ops[i], _frameOps, &areaRect);
        }
    }
    for (size_t i = mask + 1; i < ops.size(); ++i) Run(ops[i], _frameOps, nullptr);
    ++_foldedFrames;
    return true;
}

void SdlRenderer::ReturnFreedMemory() {
#if defined(__GLIBC__)
    // The C library keeps the pages of what was freed in its heaps (rendered texts, a
    // closed screen's small pictures): about 2.5 MB after a thousand beads, given back in
    // about a millisecond, on a worker, at most one at a time.
    static std::atomic<bool> pending{false};
    if (pending.exchange(true)) return;
    tasks::detail::SubmitToWorker([] {
        malloc_trim(0);
        pending = false;
    });
#endif
}

void SdlRenderer::AwaitTarget() {
    if (auto await = std::exchange(_targetPending, nullptr)) await();
}

void SdlRenderer::RunFrame() {
    AwaitTarget();
    const Vec2i out = OutputSize();
    const PixelRect target{0, 0, out.x, out.y};
    const bool sameSize = out.x == _lastOutput.x && out.y == _lastOutput.y;
    const bool reuse = _software && _reuse;
    bool whole = !reuse || !_frameKept || !sameSize;
    std::vector<PixelRect> dirty;
    size_t end = 0;  // ops before this one come from the underlay
    if (reuse) {
        const ItemMatch match =
            MatchItems(_lastFrameOps.items, _frameOps.items, [this](size_t i, size_t j) { return SameAsLast(i, j); });
        if (!sameSize) std::fill(_changes.begin(), _changes.end(), 0xffff);
        end = _underlayFormat == SDL_PIXELFORMAT_RGB888 && _targets ? UnderlayEnd(match) : 0;
        // The first frames of a run are what the player waits for at start-up: making the
        // underlay in them would draw them twice (and allocate a target-sized texture)
        // before anything shows. It is made from the next frame on; the pixels are the same.
        if (_underlay.texture == nullptr && _framesRun < kFramesWithoutUnderlay) end = 0;
        if (!whole) {
            dirty = DirtyRectsOf(match, _lastFrameOps.items, _frameOps.items, target);
            long area = 0;
            for (const PixelRect& r : dirty) area += r.Area();
            whole = area * 2 > target.Area();
            if (!whole) {
                ++_partialFrames;
                _redrawnPixels += static_cast<size_t>(area);
            }
        }
    }
    _freedTextures.clear();
    // Only worth its upkeep under something: below two ops it is dropped, unless that op
    // is a background drawn from its bands (which costs more than copying it back).
    if (end < 2 && !(end == 1 && _frameOps.ops.front().kind == Op::Kind::Compact)) {
        DropUnderlay();
        end = 0;
    } else if (!UpdateUnderlay(end, target)) {
        end = 0;
    }
    if (end > 0) ++_underlayFrames;
    if (whole) {
        ++_fullFrames;
        if (end > 0) DrawUnderlay(nullptr);
        if (end > 0 || !RunFolded()) {
            for (size_t i = end; i < _frameOps.ops.size(); ++i) Run(_frameOps.ops[i], _frameOps, nullptr);
        }
    } else {
        for (const PixelRect& r : dirty) {
            const SDL_Rect area = ToSdlRect(r);
            if (end > 0) DrawUnderlay(&area);
            for (size_t i = end; i < _frameOps.ops.size(); ++i) {
                if (_frameOps.items[i].bounds.Intersects(r)) Run(_frameOps.ops[i], _frameOps, &area);
            }
        }
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
    ++_framesRun;
    _frameKept = true;
    _lastOutput = out;
    std::swap(_frameOps, _lastFrameOps);
    _frameOps.Clear();
    // Textures released while recording: no op refers to them any more.
    for (SDL_Texture* t : _dyingTextures) {
        SDL_DestroyTexture(t);
        _freedTextures.insert(t);
        if (_underlay.textures.contains(t)) _underlay.ops.Clear();
    }
    _dyingTextures.clear();
}

void SdlRenderer::Draw(const DrawList& list) {
    _outputHeight = OutputSize().y;
    ++_frame;
    TakeArrivals();
    StartPreloads(false);
    _newArt = false;  // this frame shows what has arrived
    if (_exactRequests.size() > 1024) {
        std::erase_if(_exactRequests, [this](const auto& entry) { return entry.second.last + 1 < _frame; });
    }
    if (_sliceRequests.size() > 1024) {
        std::erase_if(_sliceRequests, [this](const auto& entry) { return entry.second.last + 1 < _frame; });
    }
    _clips.clear();
    _clipEmpty = false;
    SweepRuntimeTextures();
    if (_frame % kSweepEvery == 0) {
        SweepUnused();
        ReturnFreedMemory();
    }
    if (_frame % kSettledFrames == 0) SweepShortLived();
    _frameOps.Clear();
    _recording = true;
    // The clear waits for the first command: an opaque image covering the whole target
    // (a background) makes it unnecessary.
    _clearColor = list.clearColor;
    _clearPending = true;
    bool warnedPop = false;
    // Whatever lies under the last opaque image covering the whole target (outside any
    // clip) cannot show: it is neither drawn nor cleared for.
    const size_t first = CoveredUpTo(list);
    if (first > 0) _clearPending = false;
    _coveredCommands += first;
    StartAhead(list, first);
    RenderTextsAhead(list, first);
    for (size_t i = first; i < list.commands.size(); ++i) {
        const DrawCommand& cmd = list.commands[i];
        // A simple image decides itself once it knows its texture.
        if (cmd.kind != DrawCommand::Kind::Image || cmd.imageType != ImageType::Simple) FlushClear();
        switch (cmd.kind) {
            case DrawCommand::Kind::Image:
                if (!_clipEmpty) DrawImage(cmd);
                break;
            case DrawCommand::Kind::Text:
                if (!_clipEmpty) DrawText(cmd);
                break;
            case DrawCommand::Kind::Triangles:
                if (!_clipEmpty) DrawTriangles(cmd);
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
    FlushClear();
    _recording = false;
    DropAhead();  // sizes found wrongly, or art not drawn after all
    RunFrame();
    ReleaseComposedFrom();
}

void SdlRenderer::ReleaseComposedFrom() {
    // The frame that composed a sliced SVG is the last that needs its own-size raster,
    // unless another size of it is still settling (drawn in pieces this frame or the last).
    for (FileEntry* file : _composedFrom) {
        if (file->natural.texture == nullptr) continue;
        const bool settling = std::any_of(_sliceRequests.begin(), _sliceRequests.end(), [&](const auto& entry) {
            return entry.first.base == &file->natural && entry.second.last + 1 >= _frame;
        });
        if (settling) continue;
        ReleaseTexture(file->natural.texture);
        file->natural = Texture{};
    }
    _composedFrom.clear();
}

size_t SdlRenderer::CoveredUpTo(const DrawList& list) const {
    if (!_software) return 0;
    const Vec2i out = OutputSize();
    // Clip depth before each command, so a cover inside a clip is not taken for one.
    int depth = 0;
    size_t cover = 0;
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const DrawCommand& cmd = list.commands[i];
        if (cmd.kind == DrawCommand::Kind::PushClip) ++depth;
        if (cmd.kind == DrawCommand::Kind::PopClip && depth > 0) --depth;
        if (depth != 0 || cmd.kind != DrawCommand::Kind::Image || cmd.imageType != ImageType::Simple ||
            cmd.rotationDegrees != 0 || Channel(cmd.color.a) != 255 || cmd.texture.empty() ||
            (cmd.source.w > 0 && cmd.source.h > 0 && (cmd.source.x != 0 || cmd.source.y != 0))) {
            continue;
        }
        const SDL_FRect dst = ToSdl(cmd.rect);
        const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
        if (x > 0 || y > 0 || x + static_cast<int>(dst.w) < out.x || y + static_cast<int>(dst.h) < out.y) continue;
        // Only art already known to be opaque, at the size it is drawn at (nothing loads here).
        auto file = _files.find(cmd.texture);
        if (file == _files.end() || file->second.w <= 0) continue;
        const FileEntry& f = file->second;
        if (cmd.source.w > 0 && (cmd.source.w != static_cast<float>(f.w) || cmd.source.h != static_cast<float>(f.h)))
            continue;
        bool opaque = !f.svg && f.natural.opaque;
        if (f.svg) {
            const Vec2i sizes[2] = {{static_cast<int>(cmd.rect.w), static_cast<int>(cmd.rect.h)}, {f.w, f.h}};
            for (const Vec2i& size : sizes) {
                auto raster = _sizedTextures.find(SizedKey{&f, size.x, size.y});
                if (raster != _sizedTextures.end() && raster->second.texture != nullptr) {
                    opaque = raster->second.opaque;
                    break;
                }
                if (auto held = _compact.find(SizedKey{&f, size.x, size.y});
                    held != _compact.end() && DrawnFromBands(held->second.raster)) {
                    opaque = true;
                    break;
                }
            }
        }
        if (opaque) cover = i;
    }
    return cover;
}

bool SdlRenderer::CoversTarget(const DrawCommand& cmd) const {
    // The renderer truncates the rectangle; nothing may clip yet. A plain colour is
    // filled, not blended, only on the software target (DrawPlain).
    if (cmd.texture.empty() && (!_software || cmd.imageType != ImageType::Simple)) return false;
    const SDL_FRect dst = ToSdl(cmd.rect);
    const Vec2i out = OutputSize();
    const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
    return _clips.empty() && cmd.rotationDegrees == 0 && Channel(cmd.color.a) == 255 && x <= 0 && y <= 0 &&
           x + static_cast<int>(dst.w) >= out.x && y + static_cast<int>(dst.h) >= out.y;
}

void SdlRenderer::FlushClear() {
    if (!_clearPending) return;
    _clearPending = false;
    ++_clears;
    Op op;
    op.kind = Op::Kind::Clear;
    op.blend = SDL_BLENDMODE_NONE;
    op.colour = {Channel(_clearColor.r), Channel(_clearColor.g), Channel(_clearColor.b), Channel(_clearColor.a)};
    const std::vector<SDL_Rect> clips = std::move(_clips);  // a clear is never clipped
    _clips.clear();
    Record(op);
    _clips = clips;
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
}

void SdlRenderer::PopClip() {
    _clips.pop_back();
    _clipEmpty = !_clips.empty() && (_clips.back().w <= 0 || _clips.back().h <= 0);
}

void SdlRenderer::DrawImage(const DrawCommand& cmd) {
    if (cmd.color.a <= 0 || cmd.rect.w <= 0 || cmd.rect.h <= 0) return;
    if (cmd.texture.empty()) {
        // An opaque colour over every target pixel (a background's flat stand-in while
        // it rasterises) replaces them all, as an opaque background does: no clear first.
        if (_clearPending && CoversTarget(cmd)) {
            _clearPending = false;
        } else {
            FlushClear();
        }
        DrawPlain(cmd);
        return;
    }
    // The file's own size first: a source naming the whole file (as sprites of one file
    // do) is the whole texture.
    FileEntry* file = LoadFile(cmd.texture);
    if (file == nullptr) return;
    const Vec2i natural{file->w, file->h};
    const ImageRequest request = RequestOf(cmd, natural);
    const bool whole = request.whole;
    if (cmd.imageType == ImageType::Sliced) {
        DrawSliced(cmd, *file, whole);
        return;
    }
    if (cmd.imageType == ImageType::Simple && request.exact && file->svg) {
        if (HeldCompact* held = CompactToDraw(cmd, *file, request.drawSize)) {
            if (_clearPending) {
                if (CoversTarget(cmd)) {
                    _clearPending = false;
                } else {
                    FlushClear();
                }
            }
            held->lastUsed = _frame;
            Op op;
            op.kind = Op::Kind::Compact;
            op.blend = SDL_BLENDMODE_NONE;
            op.compactKey = SizedKey{file, request.drawSize.x, request.drawSize.y};
            op.serial = held->serial;
            op.src = {0, 0, held->raster.w, held->raster.h};
            op.dst = ToSdl(cmd.rect);
            Record(op);
            return;
        }
    }
    Texture* tex = request.sized ? SizedTexture(*file, request.drawSize, request.exact) : NaturalTexture(*file);
    if (tex == nullptr || tex->texture == nullptr) return;
    // Source in the texture's pixels (a sized raster scales the file's coordinates).
    float scaleX = static_cast<float>(tex->w) / static_cast<float>(std::max(1, natural.x));
    float scaleY = static_cast<float>(tex->h) / static_cast<float>(std::max(1, natural.y));
    SDL_FRect src =
        whole ? SDL_FRect{0, 0, static_cast<float>(tex->w), static_cast<float>(tex->h)}
              : SDL_FRect{cmd.source.x * scaleX, cmd.source.y * scaleY, cmd.source.w * scaleX, cmd.source.h * scaleY};

    switch (cmd.imageType) {
        case ImageType::Simple: {
            const SDL_FRect dst = ToSdl(cmd.rect);
            if (_clearPending) {
                // Every target pixel replaced by an opaque one: the clear would not show.
                if (tex->opaque && CoversTarget(cmd)) {
                    _clearPending = false;
                } else {
                    FlushClear();
                }
            }
            Copy(tex->texture, src, dst, cmd, cmd.color, tex);
            break;
        }
        case ImageType::Filled: {
            float f = std::clamp(cmd.fillAmount, 0.f, 1.f);
            if (f <= 0) return;
            if (cmd.fillMethod == FillMethod::Radial360) {
                DrawRadial(cmd, tex, src, {tex->w, tex->h});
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
            Copy(tex->texture, s, ToSdl(dst), cmd, cmd.color, tex);
            break;
        }
        case ImageType::Sliced: break;  // drawn above
    }
}

SdlRenderer::SliceEdges SdlRenderer::SnapSliceAxis(float start, float length, float lo, float hi) {
    lo = std::max(0.f, lo);
    hi = std::max(0.f, hi);
    length = std::max(0.f, length);
    if (lo + hi > length && lo + hi > 0) {
        const float k = length / (lo + hi);
        lo *= k;
        hi *= k;
    }
    auto snap = [](float v) { return static_cast<int>(std::lround(v)); };
    SliceEdges s;
    s.e[0] = snap(start);
    s.e[3] = std::max(s.e[0], snap(start + length));
    s.e[1] = std::clamp(snap(start + lo), s.e[0], s.e[3]);
    s.e[2] = std::clamp(snap(start + length - hi), s.e[1], s.e[3]);
    return s;
}

namespace {

// Edges of one axis with a piece that has no source pixels given no destination pixels
// either, so no piece is stretched from nothing and no gap opens where one is skipped.
// A source without a middle splits the destination's middle between the two borders.
void MatchEmptyPieces(const int (&src)[4], int (&dst)[4]) {
    if (src[1] == src[0]) dst[1] = dst[0];
    if (src[3] == src[2]) dst[2] = dst[3];
    if (src[2] == src[1] && dst[2] > dst[1]) {
        const int lo = dst[1] - dst[0], hi = dst[3] - dst[2];
        const float share = lo + hi > 0 ? static_cast<float>(lo) / static_cast<float>(lo + hi) : 0.5f;
        const int split = dst[1] + static_cast<int>(std::lround(static_cast<float>(dst[2] - dst[1]) * share));
        dst[1] = dst[2] = split;
    }
}

}  // namespace

void SdlRenderer::DrawSliced(const DrawCommand& cmd, FileEntry& file, bool whole) {
    // The pieces come from the file at its own pixels. Once composed at this size, the
    // image is drawn without that raster (an SVG's may have been released since), so the
    // source is known from the file: its raster, when made, has the file's size.
    const Texture& base = file.natural;
    const Vec2i size = base.texture != nullptr ? Vec2i{base.w, base.h} : Vec2i{file.w, file.h};
    const float scaleX = static_cast<float>(size.x) / static_cast<float>(std::max(1, file.w));
    const float scaleY = static_cast<float>(size.y) / static_cast<float>(std::max(1, file.h));
    const SDL_FRect src =
        whole ? SDL_FRect{0, 0, static_cast<float>(size.x), static_cast<float>(size.y)}
              : SDL_FRect{cmd.source.x * scaleX, cmd.source.y * scaleY, cmd.source.w * scaleX, cmd.source.h * scaleY};
    // Borders: left, bottom, right, top; in the texture's pixels, then the destination's.
    const SliceEdges sx = SnapSliceAxis(src.x, src.w, cmd.border[0] * scaleX, cmd.border[2] * scaleX);
    const SliceEdges sy = SnapSliceAxis(src.y, src.h, cmd.border[3] * scaleY, cmd.border[1] * scaleY);
    if (sx.e[3] <= sx.e[0] || sy.e[3] <= sy.e[0]) return;
    const SDL_FRect d = ToSdl(cmd.rect);  // y down: the top border comes first
    SliceEdges dx = SnapSliceAxis(d.x, d.w, cmd.border[0] * cmd.borderScale, cmd.border[2] * cmd.borderScale);
    SliceEdges dy = SnapSliceAxis(d.y, d.h, cmd.border[3] * cmd.borderScale, cmd.border[1] * cmd.borderScale);
    MatchEmptyPieces(sx.e, dx.e);
    MatchEmptyPieces(sy.e, dy.e);
    if (dx.e[3] <= dx.e[0] || dy.e[3] <= dy.e[0]) return;

    SliceKey key;
    key.base = &base;
    for (int i = 0; i < 4; ++i) {
        key.sx[i] = sx.e[i];
        key.sy[i] = sy.e[i];
    }
    for (int i = 0; i < 3; ++i) {
        key.dx[i] = dx.e[i + 1] - dx.e[0];
        key.dy[i] = dy.e[i + 1] - dy.e[0];
    }
    auto drawComposed = [&](Texture* composed) {
        const float w = static_cast<float>(composed->w), h = static_cast<float>(composed->h);
        Copy(composed->texture, {0, 0, w, h}, {static_cast<float>(dx.e[0]), static_cast<float>(dy.e[0]), w, h}, cmd,
             cmd.color, composed);
    };
    if (auto found = _slicedTextures.find(key); found != _slicedTextures.end() && found->second.texture != nullptr) {
        found->second.lastUsed = _frame;
        drawComposed(&found->second);
        return;
    }
    // Settling goes on while the pieces' raster is on the worker: a panel whose size has
    // settled by then is composed in the frame it arrives, and that large raster goes at
    // the end of it instead of being drawn in pieces for kSettledFrames more.
    Texture* tex = NaturalTexture(file);
    if (tex == nullptr || tex->texture == nullptr) {
        if (_targets) (void)SliceSettled(key);
        return;
    }
    const size_t composes = _slicedComposes;
    if (Texture* composed = SlicedTexture(key, tex)) {
        if (file.svg && _slicedComposes != composes) _composedFrom.push_back(&file);
        drawComposed(composed);
        return;
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const SDL_FRect ps{static_cast<float>(sx.e[col]), static_cast<float>(sy.e[row]),
                               static_cast<float>(sx.e[col + 1] - sx.e[col]),
                               static_cast<float>(sy.e[row + 1] - sy.e[row])};
            const SDL_FRect pd{static_cast<float>(dx.e[col]), static_cast<float>(dy.e[row]),
                               static_cast<float>(dx.e[col + 1] - dx.e[col]),
                               static_cast<float>(dy.e[row + 1] - dy.e[row])};
            Copy(tex->texture, ps, pd, cmd, cmd.color, tex);
        }
    }
}

SDL_Texture* SdlRenderer::ReadBackStreaming(int w, int h) {
    // Straight into the new texture's pixels: a surface in between would be a third copy
    // of a panel's card at once.
    SDL_Texture* copy = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (copy == nullptr) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    bool ok = SDL_LockTexture(copy, nullptr, &pixels, &pitch) == 0;
    if (ok) {
        ok = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
        SDL_UnlockTexture(copy);
    }
    if (!ok) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    return copy;
}

SdlRenderer::Texture* SdlRenderer::SlicedTexture(const SliceKey& key, Texture* tex) {
    if (!_targets) return nullptr;
    if (auto found = _slicedTextures.find(key); found != _slicedTextures.end()) {
        found->second.lastUsed = _frame;
        return found->second.texture != nullptr ? &found->second : nullptr;
    }
    // Only a settled image is worth its own texture; a size that changes every frame (a
    // tween) draws its pieces. One composed before (a panel opened again) is composed at
    // once: its first frames show the same pixels as when it was last open.
    if (_composedBefore.count(key) == 0) {
        if (!SliceSettled(key)) return nullptr;
        _sliceRequests.erase(key);
    }

    EvictSliced();
    const int w = key.dx[2], h = key.dy[2];
    Texture t;
    t.w = w;
    t.h = h;
    t.lastUsed = _frame;
    t.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    SDL_Texture* previous = SDL_GetRenderTarget(_renderer);
    if (t.texture != nullptr && SDL_SetRenderTarget(_renderer, t.texture) == 0) {
        // Pieces copied as they are (no tint, no blending) onto transparent pixels: the
        // composed texture blitted with a tint and blending is the pieces drawn so.
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 0);
        SDL_RenderClear(_renderer);
        SDL_SetTextureColorMod(tex->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex->texture, 255);
        SDL_SetTextureBlendMode(tex->texture, SDL_BLENDMODE_NONE);
        const int dx[4] = {0, key.dx[0], key.dx[1], key.dx[2]};
        const int dy[4] = {0, key.dy[0], key.dy[1], key.dy[2]};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const SDL_Rect ps{key.sx[col], key.sy[row], key.sx[col + 1] - key.sx[col],
                                  key.sy[row + 1] - key.sy[row]};
                const SDL_Rect pd{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
                if (ps.w > 0 && ps.h > 0 && pd.w > 0 && pd.h > 0) SDL_RenderCopy(_renderer, tex->texture, &ps, &pd);
            }
        }
        // On a software renderer the picture moves to a streaming texture (the same
        // pixels), whose tinted draws can be blended on the target directly.
        SDL_Texture* streaming = _software && _softwareSurface != nullptr ? ReadBackStreaming(w, h) : nullptr;
        SDL_SetRenderTarget(_renderer, previous);
        if (streaming != nullptr) {
            // No op of this frame draws it: it goes now, not at the end of the frame.
            SDL_DestroyTexture(t.texture);
            _freedTextures.insert(t.texture);
            t.texture = streaming;
        }
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        t.opaque = tex->opaque;  // the pieces tile the texture exactly
        ++_slicedComposes;
        NoteNewArt();
        _slicedBytes += static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    } else {
        // Not composable here (too large for the driver, or no target): draw the pieces,
        // and do not try again for this key.
        if (_warned.insert("sliced image composing").second) {
            Log::Warning("sliced image: cannot compose a " + std::to_string(w) + "x" + std::to_string(h) +
                         " texture, drawing its pieces (" + SDL_GetError() + ")");
        }
        if (t.texture != nullptr) ReleaseTexture(t.texture);
        t.texture = nullptr;
    }
    auto slot = _slicedTextures.emplace(key, t).first;
    return slot->second.texture != nullptr ? &slot->second : nullptr;
}

bool SdlRenderer::SliceSettled(const SliceKey& key) {
    auto [request, first] = _sliceRequests.try_emplace(key, ExactRequest{_frame, _frame});
    ExactRequest& r = request->second;
    if (!first && r.last + 1 < _frame) r.since = _frame;  // a gap: count again
    r.last = _frame;
    return _frame - r.since + 1 >= kSettledFrames;
}

void SdlRenderer::EvictSliced() {
    while (!_slicedTextures.empty() &&
           (_slicedTextures.size() >= kMaxSlicedTextures || _slicedBytes > kMaxSlicedBytes)) {
        auto oldest = _slicedTextures.end();
        for (auto it = _slicedTextures.begin(); it != _slicedTextures.end(); ++it) {
            if (it->second.lastUsed != _frame &&
                (oldest == _slicedTextures.end() || it->second.lastUsed < oldest->second.lastUsed)) {
                oldest = it;
            }
        }
        if (oldest == _slicedTextures.end()) return;
        ReleaseSliced(oldest);
    }
}

std::unordered_map<SdlRenderer::SliceKey, SdlRenderer::Texture, SdlRenderer::SliceKeyHash>::iterator
SdlRenderer::ReleaseSliced(std::unordered_map<SliceKey, Texture, SliceKeyHash>::iterator it) {
    if (it->second.texture != nullptr) {
        _slicedBytes -= static_cast<size_t>(it->second.w) * static_cast<size_t>(it->second.h) * 4;
        ReleaseTexture(it->second.texture);
        if (_composedBefore.size() >= kMaxSlicedTextures * 8) _composedBefore.clear();
        _composedBefore.insert(it->first);
    }
    return _slicedTextures.erase(it);
}

void SdlRenderer::DropRenderTargets() {
    for (auto& [k, t] : _slicedTextures) {
        if (t.texture != nullptr) ReleaseTexture(t.texture);
    }
    _slicedTextures.clear();
    _sliceRequests.clear();
    _composedBefore.clear();
    _slicedBytes = 0;
    DropUnderlay();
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
        Op op;
        op.kind = Op::Kind::Fill;
        // An opaque colour blended at alpha 255 is the colour: the software renderer fills
        // instead of blending every pixel.
        op.blend = _software && colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        op.colour = colour;
        op.dst = ToSdl(dst);
        Record(op);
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
    Op op;
    op.kind = Op::Kind::Geometry;
    op.vertexCount = 4;
    op.indexCount = 6;
    Record(op, verts, indices);
}

void SdlRenderer::DrawRadial(const DrawCommand& cmd, Texture* tex, SDL_FRect src, Vec2i texSize) {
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
    // The vertex colours carry the alpha, so this always blends.
    Op op;
    op.kind = Op::Kind::Geometry;
    op.texture = tex != nullptr ? tex->texture : nullptr;
    op.vertexCount = verts.size();
    op.indexCount = indices.size();
    Record(op, verts.data(), indices.data());
}

void SdlRenderer::RenderTextsAhead(const DrawList& list, size_t first) {
    if (_frame > kAheadFrames) return;
    for (size_t i = first; i < list.commands.size(); ++i) {
        if (list.commands[i].kind == DrawCommand::Kind::Text) LayOutText(list.commands[i], [](auto&&...) {});
    }
}

void SdlRenderer::DrawText(const DrawCommand& cmd) {
    LayOutText(cmd, [&](const TextEntry& t, const SDL_FRect& dst, Color tint) {
        Copy(t.texture, {0, 0, static_cast<float>(t.w), static_cast<float>(t.h)}, dst, cmd, tint);
    });
}

void SdlRenderer::LayOutText(
    const DrawCommand& cmd,
    const std::function<void(const TextEntry& piece, const SDL_FRect& dst, Color tint)>& place) {
    if (cmd.runs.empty() || cmd.color.a <= 0) return;
    const int px = std::max(1, static_cast<int>(std::lround(cmd.fontSize)));
    TTF_Font* font = LoadFont(cmd.font, px, 0);
    if (font == nullptr) return;
    const int outline = cmd.outlineColor.a > 0 && cmd.outlineWidth > 0
                            ? std::max(1, static_cast<int>(std::lround(cmd.outlineWidth)))
                            : 0;
    TTF_Font* outlineFont = outline > 0 ? LoadFont(cmd.font, px, outline) : nullptr;

    // All runs as one text, so wrapping sees the whole line; colours follow byte ranges.
    std::string all;
    std::vector<size_t> runStart;
    for (const auto& run : cmd.runs) {
        runStart.push_back(all.size());
        all += run.text;
    }
    runStart.push_back(all.size());
    auto width = [this, font](std::string_view piece) { return TextWidth(font, piece); };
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
            TextLook look;
            look.font = font;
            float inset = 0;
            if (outlineFont != nullptr) {
                // Outline and text in one texture in their colours; only the alpha is
                // applied per draw (a fading text fades both alike).
                look.outlineFont = outlineFont;
                look.outline = outline;
                look.fill = SDL_Color{Channel(tint.r), Channel(tint.g), Channel(tint.b), 255};
                look.outlineColour = SDL_Color{Channel(cmd.outlineColor.r), Channel(cmd.outlineColor.g),
                                               Channel(cmd.outlineColor.b), Channel(cmd.outlineColor.a)};
                tint = Color{1, 1, 1, tint.a};
                inset = static_cast<float>(outline);
            }
            const TextEntry* t = RenderText(look, piece);
            if (t == nullptr) continue;
            place(*t, SDL_FRect{x - inset, y - inset, static_cast<float>(t->w), static_cast<float>(t->h)}, tint);
            x += width(piece);
        }
        y += lineHeight;
    }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Read-back
// ---------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------
// [SECTION] Triangle batches
// ---------------------------------------------------------------------------------------

void SdlRenderer::SweepUnused() {
    // What a closed screen drew goes: a large raster comes back from its compressed copy,
    // a small one or a composed sliced image is made again in a fraction of a millisecond.
    auto stale = [this](Uint32 lastUsed) { return lastUsed + kUnusedDraws < _frame; };
    for (auto it = _sizedTextures.begin(); it != _sizedTextures.end();) {
        if (it->second.texture != nullptr && stale(it->second.lastUsed)) {
            it = DropSized(it);
        } else {
            ++it;
        }
    }
    for (auto it = _slicedTextures.begin(); it != _slicedTextures.end();) {
        it = stale(it->second.lastUsed) ? ReleaseSliced(it) : std::next(it);
    }
    for (auto it = _geometryTextures.begin(); it != _geometryTextures.end();) {
        if (stale(it->second.lastUsed)) {
            if (it->second.texture != nullptr) ReleaseTexture(it->second.texture);
            if (it->second.white != nullptr) ReleaseTexture(it->second.white);
            it = _geometryTextures.erase(it);
        } else {
            if (it->second.readable && it->second.white != nullptr && stale(it->second.whiteUsed)) {
                ReleaseTexture(it->second.white);  // made again from the texture when wanted
                it->second.white = nullptr;
            }
            ++it;
        }
    }
}

void SdlRenderer::SweepShortLived() {
    // An SVG's own-size raster is drawn only while its sliced images settle (then they
    // are composed) or for parts of the file: not drawn for a few frames, it goes. It
    // comes back from its compressed copy (large) or the rasteriser (small, a fraction of
    // a millisecond), the same pixels, so what was composed from it stays. A bitmap's is
    // kept.
    auto stale = [this](Uint32 lastUsed) { return lastUsed + kOwnSizeUnusedDraws < _frame; };
    for (auto& [path, file] : _files) {
        if (file.svg && file.natural.texture != nullptr && stale(file.natural.lastUsed)) {
            ReleaseTexture(file.natural.texture);
            file.natural = Texture{};
        }
    }
    // A composed sliced image: a closed panel's card is as large as the panel, and opened
    // again it is composed at once from the own-size raster (see SlicedTexture).
    for (auto it = _slicedTextures.begin(); it != _slicedTextures.end();) {
        it = it->second.texture != nullptr && stale(it->second.lastUsed) ? ReleaseSliced(it) : std::next(it);
    }
    // Likewise a sized raster held compressed too (the large ones): a size passed in a
    // tween, or what a closed screen drew, comes back from that copy in milliseconds.
    for (auto it = _sizedTextures.begin(); it != _sizedTextures.end();) {
        if (it->second.texture != nullptr && stale(it->second.lastUsed) && _compact.count(it->first) != 0) {
            it = DropSized(it);
        } else {
            ++it;
        }
    }
    // Texts: a counting screen makes a new one per value, and what it showed a second ago
    // is not shown again.
    for (auto it = _textLru.begin(); it != _textLru.end();) {
        if (it->lastUsed + kTextUnusedDraws < _frame) {
            _textBytes -= static_cast<size_t>(it->w) * static_cast<size_t>(it->h) * 4;
            ReleaseTexture(it->texture);
            _textIndex.erase(it->key);
            it = _textLru.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::SweepRuntimeTextures() {
    if (_runtimeVersion == RuntimeTextures::Version()) return;
    _runtimeVersion = RuntimeTextures::Version();
    for (auto it = _geometryTextures.begin(); it != _geometryTextures.end();) {
        if (RuntimeTextures::IsRuntimeName(it->first) && RuntimeTextures::Find(it->first) == nullptr) {
            if (it->second.texture != nullptr) ReleaseTexture(it->second.texture);
            if (it->second.white != nullptr) ReleaseTexture(it->second.white);
            it = _geometryTextures.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// Keeps every pixel's alpha and sets its colour to white (RGBA32 pages).
void WhitenPage(SDL_Surface* page) {
    if (SDL_MUSTLOCK(page)) SDL_LockSurface(page);
    for (int y = 0; y < page->h; ++y) {
        auto* row = static_cast<Uint8*>(page->pixels) + y * page->pitch;
        for (int x = 0; x < page->w; ++x) row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 255;
    }
    if (SDL_MUSTLOCK(page)) SDL_UnlockSurface(page);
}

}  // namespace

SdlRenderer::GeometryTexture* SdlRenderer::GeometryTextureFor(const std::string& name) {
    auto it = _geometryTextures.find(name);
    if (it != _geometryTextures.end()) return &it->second;
    GeometryTexture entry;
    SDL_Surface* page = nullptr;
    if (RuntimeTextures::IsRuntimeName(name)) {
        const RuntimeTexture* recipe = RuntimeTextures::Find(name);
        if (recipe == nullptr || recipe->width <= 0 || recipe->height <= 0) {
            WarnOnce("runtime texture", name, "not live");
            return nullptr;  // not cached: released names are never drawn again
        }
        page = SDL_CreateRGBSurfaceWithFormat(0, recipe->width, recipe->height, 32, SDL_PIXELFORMAT_RGBA32);
        if (page != nullptr) {
            SDL_FillRect(page, nullptr, SDL_MapRGBA(page->format, 0, 0, 0, 0));
            std::unordered_map<std::string, SDL_Surface*> sources;
            for (const auto& copy : recipe->copies) {
                auto [src, fresh] = sources.emplace(copy.file, nullptr);
                if (fresh) {
                    src->second = ImgLoad(copy.file.c_str());
                    if (src->second == nullptr) WarnOnce("texture", copy.file, IMG_GetError());
                    else SDL_SetSurfaceBlendMode(src->second, SDL_BLENDMODE_NONE);
                }
                if (src->second == nullptr) continue;
                SDL_Rect from{copy.sx, copy.sy, copy.width, copy.height};
                SDL_Rect to{copy.dx, copy.dy, copy.width, copy.height};
                SDL_BlitSurface(src->second, &from, page, &to);
            }
            for (auto& [file, surface] : sources)
                if (surface != nullptr) SDL_FreeSurface(surface);
        }
    } else {
        SDL_Surface* loaded = ImgLoad(name.c_str());
        if (loaded == nullptr) {
            WarnOnce("texture", name, IMG_GetError());
        } else {
            page = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    if (page != nullptr) {
        // The same format either way (the page's own), so the same pixels are drawn.
        if (_software) entry.texture = CompactRaster::StreamingCopy(_renderer, page);
        entry.readable = entry.texture != nullptr;
        if (entry.texture == nullptr) entry.texture = SDL_CreateTextureFromSurface(_renderer, page);
        if (!entry.readable) {
            WhitenPage(page);
            entry.white = SDL_CreateTextureFromSurface(_renderer, page);
        }
        SDL_FreeSurface(page);
    }
    return &_geometryTextures.emplace(name, entry).first->second;
}

SDL_Texture* SdlRenderer::WhiteCopy(GeometryTexture& entry) {
    entry.whiteUsed = _frame;
    if (entry.white != nullptr || !entry.readable) return entry.white;
    Uint32 format = 0;
    int w = 0, h = 0;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_QueryTexture(entry.texture, &format, nullptr, &w, &h) != 0 ||
        SDL_LockTexture(entry.texture, nullptr, &pixels, &pitch) != 0)
        return nullptr;
    SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    if (page != nullptr) {
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<Uint8*>(page->pixels) + static_cast<ptrdiff_t>(page->pitch) * y,
                        static_cast<const Uint8*>(pixels) + static_cast<ptrdiff_t>(pitch) * y,
                        static_cast<size_t>(w) * 4);
    }
    SDL_UnlockTexture(entry.texture);  // unchanged
    if (page == nullptr) return nullptr;
    WhitenPage(page);
    entry.white = CompactRaster::StreamingCopy(_renderer, page);  // readable like the texture
    if (entry.white == nullptr) entry.white = SDL_CreateTextureFromSurface(_renderer, page);
    SDL_FreeSurface(page);
    return entry.white;
}

void SdlRenderer::DrawTriangles(const DrawCommand& cmd) {
    if (cmd.vertices.empty() || cmd.indices.size() < 3) return;
    GeometryTexture* tex = nullptr;
    if (!cmd.texture.empty()) {
        tex = GeometryTextureFor(cmd.texture);
        if (tex == nullptr || tex->texture == nullptr) return;
        tex->lastUsed = _frame;
    }
    const SDL_BlendMode mode = cmd.blend == GeometryBlend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    const float height = static_cast<float>(_outputHeight);
    _geometryVertices.resize(cmd.vertices.size());
    for (size_t i = 0; i < cmd.vertices.size(); ++i) {
        const Vertex2D& v = cmd.vertices[i];
        SDL_Vertex& out = _geometryVertices[i];
        out.position = {v.position.x, height - v.position.y};
        out.color = {Channel(v.color.r), Channel(v.color.g), Channel(v.color.b), Channel(v.color.a)};
        out.tex_coord = {v.uv.x, v.uv.y};
    }
    const int vertexCount = static_cast<int>(_geometryVertices.size());
    const int indexCount = static_cast<int>(cmd.indices.size() / 3 * 3);
    for (int index : cmd.indices)
        if (index < 0 || index >= vertexCount) return;  // a malformed batch draws nothing
    auto draw = [&](SDL_Texture* texture) {
        Op op;
        op.kind = Op::Kind::Geometry;
        op.texture = texture;
        op.blend = mode;
        op.vertexCount = static_cast<size_t>(vertexCount);
        op.indexCount = static_cast<size_t>(indexCount);
        Record(op, _geometryVertices.data(), cmd.indices.data());
    };
    draw(tex != nullptr ? tex->texture : nullptr);
    const float phase = std::clamp(cmd.fillPhase, 0.f, 1.f);
    if (phase <= 0) return;
    // The flash: white with the drawn alpha times the phase over the drawn colour, which
    // for opaque pixels is exactly the mix toward white.
    for (size_t i = 0; i < cmd.vertices.size(); ++i) {
        SDL_Vertex& out = _geometryVertices[i];
        out.color = {255, 255, 255, Channel(cmd.vertices[i].color.a * phase)};
    }
    SDL_Texture* white = nullptr;
    if (tex != nullptr) {
        white = WhiteCopy(*tex);
        if (white == nullptr) return;  // not a plain white batch: no flash rather than a wrong one
    }
    draw(white);
}

std::optional<Color> SdlRenderer::ReadPixel(Vec2i position) {
    AwaitTarget();
    Vec2i size = OutputSize();
    if (position.x < 0 || position.y < 0 || position.x >= size.x || position.y >= size.y) return std::nullopt;
    SDL_Rect r{position.x, size.y - 1 - position.y, 1, 1};
    Uint8 px[4] = {0, 0, 0, 0};
    if (SDL_RenderReadPixels(_renderer, &r, SDL_PIXELFORMAT_RGBA32, px, 4) != 0) return std::nullopt;
    return Color{px[0] / 255.f, px[1] / 255.f, px[2] / 255.f, 1.f};
}

bool SdlRenderer::SavePng(const std::string& pngPath) {
    AwaitTarget();
    Vec2i size = OutputSize();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 24, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) {
        Log::Error("screenshot " + pngPath + ": " + SDL_GetError());
        return false;
    }
    bool ok = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGB24, surface->pixels, surface->pitch) == 0;
    if (!ok) {
        Log::Error("screenshot " + pngPath + ": cannot read the frame: " + SDL_GetError());
    } else if (ImgSavePng(surface, pngPath.c_str()) != 0) {
        Log::Error("screenshot " + pngPath + ": cannot write: " + IMG_GetError());
        ok = false;
    }
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace engine
