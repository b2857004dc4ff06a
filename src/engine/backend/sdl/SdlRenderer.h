// SdlRenderer: draws the engine's DrawList with an SDL_Renderer (window or software
// surface) and measures text with SDL_ttf.
//
// Caches: bitmaps by file; vector art (SVG) only as rasters at the sizes it is drawn
// (rounded up to 16 px, or exact, see below), never at its own size unless drawn so; fonts
// per (file, pixel size, outline), rendered text per (font, text) with LRU eviction bounded
// in count and bytes (kMaxTextEntries, kMaxTextBytes), text widths per (font, text). Plain
// text is rendered white once and tinted per draw, so colours share entries; outlined text
// is composed once with its outline in their colours and drawn in one blit (its alpha
// still per draw). A missing texture or font logs one warning per path and draws nothing.
// The renderer does not own the SDL_Renderer; it must be destroyed before it.
//
// SVG rasters have exactly the requested size: the document's root is stretched to it
// (SvgResize), so art drawn at another aspect ratio than its own is not rasterised square
// and stretched on every draw. A raster of at least kAsyncPixels pixels is rasterised on
// the tasks worker, which compresses it and frees it (CompactRaster): the texture is
// expanded from that copy, which is kept (so the texture goes a few frames after its last
// draw and comes back in milliseconds). Until it arrives the image draws an already held
// raster of the same file, or nothing (no frame waits for a background). HasNewArt() tells that a raster has
// arrived since the last Draw, so a frame with an unchanged draw list is worth drawing
// again; the renderer pushes an SDL event (of SDL_RegisterEvents) when one arrives, so a
// loop asleep in SDL_WaitEvent wakes for it. FinishLoads() waits for every raster in flight
// (screenshots and read-back show the finished picture).
//
// On a software renderer (offscreen, or a window without acceleration) frames are made
// cheap without changing a pixel: opaque plain quads and opaque textures drawn at full
// alpha are copied instead of blended, and an SVG drawn unrotated at the same whole-pixel
// size in kSettledFrames consecutive frames is rasterised at exactly that size, so it is copied
// unscaled from then on (a size that changes every frame, as in a tween, keeps using the
// 16 px steps and is never rasterised per frame). The clear is skipped when the first
// drawing is an opaque image covering the whole target, and nothing under the last such
// image (outside clips, its raster already known opaque) is drawn. Sized rasters are evicted least
// recently used beyond kMaxSizedTextures entries or kMaxSizedBytes of pixels, never one
// drawn in the current frame. On the offscreen RGB888 surface (SetSoftwareSurface),
// blended fills, tinted or fading copies of streaming textures (rendered texts and
// 32-bit rasters are streaming there), untinted copies of ABGR8888 ones (SVG rasters) and
// textured triangle batches (skeletons) are drawn on the surface directly with SDL's own
// arithmetic (SoftwareBlend.h): SDL has no SIMD code for those. Accelerated renderers
// draw as before.
//
// Backgrounds from their compressed copy: on a software renderer that keeps the still part
// of frames (below), an opaque raster held compressed, at least half the target's size
// and drawn exactly as it is (unscaled, unrotated, untinted, at full alpha, on whole
// pixels), is drawn from its bands (CompactRaster) through a texture of one band rather
// than expanded into a texture of its own: such a picture is drawn again only where the
// still part is, so its 8 MB (at 1080 x 1920) would only be held twice. The pixels are the
// same (the same copies, a band at a time).
//
// A frame drawn whole whose first call fills the target with an opaque colour and which,
// after a few small things, blends a colour over the whole target (a panel's dimming over
// a background still rasterising, as in the first frames of a run) is drawn as the two
// colours blended once, filled everywhere, and drawn call by call only where those
// things are: the same pixels, in one pass over the target instead of three.
//
// Partial redraw (software renderers only, whose target keeps its pixels between frames):
// a frame is first recorded as the SDL calls it needs (Op: a clear, fill, copy or triangle
// batch with its texture, colours, blend mode, rectangles and clip), then run. When the
// last frame is still on the target, the recorded calls are compared with the last
// frame's (DirtyRegion) and only the rectangles where they differ are drawn again, each
// under its own clip; the clear becomes a fill of the rectangle. A call is the same as
// last frame's when every recorded value and the texture are the same; a texture freed
// since is never the same (its address may be reused), and textures released while a
// frame is recorded live until it has run; a blended call at alpha 0 changes no pixel and
// is not recorded. The whole frame is drawn on the first frame,
// after Invalidate (the target lost its pixels), when the target's size changed, on
// accelerated renderers, and when the changed rectangles cover over half the target.
// Both ways run the same calls, so a partly redrawn frame equals the whole one.
//
// The underlay: most frames change only their last calls (a ring over a still background
// and glow, texts over a panel and its mask). The calls before the first place that
// changed in at least half of the last 16 frames are kept drawn in a texture of the
// target's own format (only RGB888, see SetTargetFormat; 8 MB at 1080 x 1920), itself
// redrawn only where those calls changed, so the same blitters give the same pixels
// there; each redrawn rectangle of the target starts with one unblended copy from it and
// draws only the later calls, and a whole frame (after an exposure) is that copy and the
// later calls. A texture it drew that is freed has it drawn anew. It is not made in the
// first two frames of a run (the start-up's, which would draw everything twice).
//
// Sliced images: the nine pieces are placed on whole-pixel edges (x0, x0 + left,
// x1 - right, x1 and likewise for y, each rounded once), so neighbours share their edges
// and tile the rectangle without a gap or an overlap at any scale; borders wider than the
// rectangle shrink proportionally. A sliced image drawn with the same texture, source,
// borders and whole-pixel size in kSettledFrames consecutive frames (counted while its
// pieces' raster is still on the worker) is composed once,
// untinted, into a target texture of that size and blitted from then on (tinted per
// draw, so colours share entries): one copy instead of nine scaled ones. With a software
// surface the composed picture is read back into a streaming texture (the same pixels),
// so its tinted draws are blended on the surface directly. Composed textures are evicted
// like sized rasters (kMaxSlicedTextures, kMaxSlicedBytes) and go kOwnSizeUnusedDraws
// frames after their last draw (a closed panel's card is as large as the panel); drawn
// again, an image composed before is composed at once, so a reopened panel shows the
// pixels it had. Without render-target support the pieces are drawn directly, on the
// same edges.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/DirtyRegion.h"
#include "engine/backend/sdl/CompactRaster.h"

namespace engine {

class SdlRenderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Draws `list` into the current target (does not present): the whole frame, or on a
    // software renderer only where it differs from the last one drawn (see above).
    void Draw(const DrawList& list);
    // The target no longer shows the last frame (exposed, resized, restored, reset): the
    // next Draw draws the whole frame.
    void Invalidate() { _frameKept = false; }
    // Off: every frame is drawn whole from its commands, nothing of an earlier frame is
    // reused (reference pictures in tests). On by default.
    void SetFrameReuse(bool on) { _reuse = on; }
    // The pixel format of the target; the still part of frames is kept in a texture of it
    // only when it is SDL_PIXELFORMAT_RGB888 (drawn there exactly as on the target).
    void SetTargetFormat(Uint32 format) { _underlayFormat = format; }
    // The RGB888 surface a software renderer draws on (offscreen): blended fills with
    // whole-pixel edges that go to it are done there directly (SoftwareBlend.h), with
    // SDL's own arithmetic and several times faster. Null: all through SDL.
    void SetSoftwareSurface(SDL_Surface* surface) { _softwareSurface = surface; }
    // The target's pixels are not ready to be written yet (their pages are still being
    // made resident elsewhere): `await` is called once, before anything first writes or
    // reads them. A frame is recorded before that, so the wait overlaps its recording.
    void SetTargetPending(std::function<void()> await) { _targetPending = std::move(await); }
    [[nodiscard]] Vec2 MeasureText(const std::string& font, float fontSize, const std::string& text, float wrapWidth);
    // Reads back the current target; window pixels, y up.
    [[nodiscard]] std::optional<Color> ReadPixel(Vec2i position);
    [[nodiscard]] bool SavePng(const std::string& pngPath);

    [[nodiscard]] size_t CachedTextCount() const { return _textLru.size(); }
    [[nodiscard]] size_t CachedTextBytes() const { return _textBytes; }

    // Rasterises `file` (SVG) at `size` ahead of its first draw, on the worker when large,
    // where it is also compressed: a large preload is held compressed only (no texture,
    // no surface) and its first draw expands it in milliseconds. Large preloads go to the
    // worker one at a time, once the screen has stopped making art and holds no large
    // panel (see StartPreloads). A bitmap or an unreadable file is ignored here (its draw
    // reports it).
    void Preload(const std::string& file, Vec2i size);
    // A raster arrived from the worker since the last Draw.
    [[nodiscard]] bool HasNewArt() const;
    // Blocks until every raster in flight has arrived; true when any did since the last
    // Draw (the last frame lacks it and is worth drawing again).
    bool FinishLoads();
    // Rasters in flight on the worker.
    [[nodiscard]] size_t LoadsInFlight() const;
    // Off: every raster is made on the calling thread at once (tests of exact pictures).
    void SetAsyncLoading(bool on) { _async = on; }
    // Forgets the composed sliced images; call on SDL_RENDER_TARGETS_RESET or
    // SDL_RENDER_DEVICE_RESET, when the driver has lost the pixels of target textures.
    void DropRenderTargets();

    // Whole-pixel edges of one axis of a sliced image: start, start + lo, start + length -
    // hi, start + length, each rounded once and never decreasing. `lo` and `hi` are the
    // border widths in destination pixels; when they exceed `length` together they shrink
    // in proportion.
    struct SliceEdges {
        int e[4] = {0, 0, 0, 0};
    };
    [[nodiscard]] static SliceEdges SnapSliceAxis(float start, float length, float lo, float hi);

    // What the caches hold and have done, for tests and tuning.
    struct Stats {
        size_t svgRasters = 0;        // SVG rasterisations at a drawn size, ever
        size_t sizedTextures = 0;     // sized rasters held now
        size_t sizedBytes = 0;        // their pixels, bytes
        size_t textWidths = 0;        // cached text widths held now
        size_t textMeasurements = 0;  // TTF width measurements, ever
        size_t opaqueTextures = 0;    // textures found opaque (copied, not blended), ever
        size_t slicedComposes = 0;    // sliced images composed into a texture, ever
        size_t slicedTextures = 0;    // composed sliced images held now
        size_t slicedBytes = 0;       // their pixels, bytes
        size_t geometryTextures = 0;  // textures of triangle batches held now (files and runtime)
        size_t geometryWhites = 0;    // white copies of those held now (see GeometryTexture)
        size_t ownSizeRasters = 0;    // SVGs' own-size rasters held now (see SweepShortLived)
        size_t asyncRasters = 0;      // rasters made on the worker, ever
        size_t sizeMismatches = 0;    // rasters that came back at another size than asked, ever
        size_t coveredCommands = 0;   // commands not drawn, under an opaque full cover, ever
        size_t clears = 0;            // frames' clears drawn (not left out under a cover), ever
        size_t aheadRasters = 0;      // rasters started on the worker before their frame drew them, ever
        size_t fullFrames = 0;        // frames drawn whole, ever
        size_t partialFrames = 0;     // frames drawn only where they changed (none: nothing did), ever
        size_t redrawnPixels = 0;     // target pixels drawn again by partial frames, ever
        size_t underlayFrames = 0;    // frames drawn over the kept picture of their still part, ever
        size_t underlayPixels = 0;    // pixels drawn again into that picture, ever
        size_t compactRasters = 0;    // rasters held compressed now (see Preload)
        size_t compactBytes = 0;      // their bytes
        size_t expandedRasters = 0;   // textures made from a compressed raster, ever
        size_t directBlits = 0;       // copies and triangles drawn on the software surface directly, ever
        size_t compactCopies = 0;     // copies drawn from a compressed raster's bands, ever
        size_t foldedFrames = 0;      // whole frames drawn with their first colours blended once, ever
    };
    [[nodiscard]] Stats GetStats() const;
    [[nodiscard]] bool IsSoftware() const { return _software; }

    static constexpr size_t kMaxSizedTextures = 256;
    static constexpr size_t kMaxSizedBytes = size_t{24} << 20;
    static constexpr size_t kMaxTextWidths = 4096;
    static constexpr Uint32 kSettledFrames = 8;
    static constexpr size_t kMaxSlicedTextures = 128;
    static constexpr size_t kMaxSlicedBytes = size_t{8} << 20;
    // Compressed rasters held (a full-screen background is about 0.2 MB of them).
    static constexpr size_t kMaxCompactBytes = size_t{16} << 20;
    static constexpr int kAsyncPixels = 256 * 256;
    static constexpr Uint32 kPreloadQuietFrames = 24;
    static constexpr Uint32 kPreloadMaxWait = 600;
    // Preloads wait while panels hold more than 1 / kPanelShare of the target's pixels
    // (at most kPreloadMaxWait frames).
    static constexpr size_t kPanelShare = 4;
    // Sized rasters, composed sliced images and skeleton textures not drawn in the last
    // kUnusedDraws frames are released (looked at every kSweepEvery frames): what a closed
    // screen drew does not stay.
    static constexpr Uint32 kUnusedDraws = 300;
    static constexpr Uint32 kSweepEvery = 60;
    // An SVG's own-size raster (the pieces of its sliced images, composed once settled)
    // not drawn in this many frames is released, and so are a sized raster also held
    // compressed and a composed sliced image (looked at every kSettledFrames frames).
    static constexpr Uint32 kOwnSizeUnusedDraws = 2 * kSettledFrames;
    // A rendered text not drawn in this many frames is released (a counter's old values,
    // a text that rose and faded); made again, it is the same picture.
    static constexpr Uint32 kTextUnusedDraws = 60;
    // Rendered texts held: at most this many, and at most this many bytes of pixels (the
    // latest one always stays, whatever its size).
    static constexpr size_t kMaxTextEntries = 512;
    static constexpr size_t kMaxTextBytes = size_t{4} << 20;

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool opaque = false;     // every pixel has alpha 255
        bool streaming = false;  // its pixels can be written over (see ExpandCompact)
        Uint32 format = 0;       // SDL_PixelFormatEnum, when streaming
        Uint32 lastUsed = 0;     // frame number (sized rasters)
    };
    // One image file. A bitmap's pixels are `natural`; an SVG keeps its text and makes
    // `natural` only when it is drawn at its own pixels (sliced, or a part of the file).
    struct FileEntry {
        std::string path;
        Texture natural;
        int w = 0, h = 0;  // natural size; 0 when the file cannot be read
        bool svg = false;
        bool naturalPending = false;     // the natural raster is on the worker
        Uint32 rasterisedInFrame = ~0u;  // the last frame that rasterised it on this thread
        std::shared_ptr<const std::string> svgText;
    };
    // A raster of one file at one size; `file` is stable (files are never forgotten).
    struct SizedKey {
        const FileEntry* file = nullptr;
        int w = 0, h = 0;
        bool operator==(const SizedKey&) const = default;
    };
    struct SizedKeyHash {
        size_t operator()(const SizedKey& k) const {
            return std::hash<const void*>()(k.file) ^ (static_cast<size_t>(k.w) * 0x9E3779B1u) ^
                   (static_cast<size_t>(k.h) << 20);
        }
    };
    using SizedMap = std::unordered_map<SizedKey, Texture, SizedKeyHash>;
    // Rasters coming back from the worker; shared with the jobs, which may outlive us.
    struct LoadQueue;
    // A small raster of a start-up frame started on the worker before the frame draws it
    // (see StartAhead); shared with its job.
    struct AheadRaster;
    // A composed sliced image: the texture, its whole-pixel source edges and the piece
    // edges relative to the destination's corner (the last of each is the size).
    struct SliceKey {
        const Texture* base = nullptr;
        int sx[4] = {0, 0, 0, 0}, sy[4] = {0, 0, 0, 0};
        int dx[3] = {0, 0, 0}, dy[3] = {0, 0, 0};
        bool operator==(const SliceKey&) const = default;
    };
    struct SliceKeyHash {
        size_t operator()(const SliceKey& k) const {
            size_t h = std::hash<const void*>()(k.base);
            auto mix = [&h](int v) { h = (h ^ static_cast<size_t>(static_cast<unsigned>(v))) * 0x100000001B3ull; };
            for (int v : k.sx) mix(v);
            for (int v : k.sy) mix(v);
            for (int v : k.dx) mix(v);
            for (int v : k.dy) mix(v);
            return h;
        }
    };
    struct TextEntry {
        std::string key;
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        Uint32 lastUsed = 0;  // frame number
    };
    // What a text texture shows: white text (tinted per draw), or, with an outline font,
    // the outline and the text composed once in their colours (one blit per draw).
    struct TextLook {
        TTF_Font* font = nullptr;
        TTF_Font* outlineFont = nullptr;  // null: no outline
        int outline = 0;                  // pixels
        SDL_Color fill{255, 255, 255, 255};
        SDL_Color outlineColour{0, 0, 0, 0};
    };

    [[nodiscard]] Vec2i OutputSize() const;
    // The file's entry (read on first use); null when it cannot be read.
    FileEntry* LoadFile(const std::string& file);
    // The file at its own pixels; null while its raster is on the worker.
    Texture* NaturalTexture(FileEntry& file);
    // The texture to draw a whole `file` at `drawSize`; with `exact`, an SVG is wanted at
    // exactly `drawSize` (see the header comment). Null when nothing can be drawn yet.
    Texture* SizedTexture(FileEntry& file, Vec2i drawSize, bool exact);
    // The raster of `file` at w x h, made now or (large) on the worker: null until it is.
    Texture* Raster(FileEntry& file, int w, int h);
    bool HoldsRaster(const FileEntry& file) const;  // at some size, drawable now
    void StartRaster(FileEntry& file, int w, int h, bool natural, bool preload = false);
    // In the first frames of a run, the small rasters the frame will make on this thread
    // start on the worker before it draws (the drawing waits for each where it is needed,
    // or makes it itself when no worker has taken it yet): the login's first frame
    // rasterises its art while this thread renders its texts.
    void StartAhead(const DrawList& list, size_t first);
    // In the same frames, after StartAhead: every text of the frame is rendered (into the
    // text cache) before its first image is drawn, so this thread renders texts while the
    // worker makes the rasters the images will wait for.
    void RenderTextsAhead(const DrawList& list, size_t first);
    // The surface of the raster started ahead at `key` (the caller owns it; null when it
    // failed), or false when none was.
    bool TakeAhead(const SizedKey& key, SDL_Surface*& surface);
    void DropAhead();
    // Starts the next queued preload when none is on the worker and the screen has made
    // no art for kPreloadQuietFrames (or its preloads have waited kPreloadMaxWait); `now`:
    // when none is on the worker.
    void StartPreloads(bool now);
    // Pixels of composed sliced images and SVGs' own-size rasters held now: what an open
    // panel holds (see StartPreloads).
    [[nodiscard]] size_t PanelBytes() const;
    void NoteNewArt();
    void TakeArrivals();
    void NoteRasterSize(const FileEntry& file, int w, int h, int madeW, int madeH);
    void EvictSized();
    void EvictCompact();
    void SweepUnused();
    // With every sweep (about once a second while frames are drawn): the memory freed
    // since goes back to the system (see the definition).
    static void ReturnFreedMemory();
    // Every kSettledFrames frames: what is made again cheaply and goes soon (own-size and
    // compressed-backed rasters, rendered texts).
    void SweepShortLived();
    void ReleaseComposedFrom();
    // Releases a held sized raster (and what was composed from it); the next entry.
    SizedMap::iterator DropSized(SizedMap::iterator it);
    void DropSlicesOf(const Texture* base);
    // `opaque` when already known (else the pixels are looked at).
    [[nodiscard]] Texture MakeTexture(SDL_Surface* surface, std::optional<bool> opaque = std::nullopt);
    // A texture straight from a compressed raster; no texture when it cannot be made. A
    // large streaming raster of the same size and format not drawn in this frame is
    // written over in place (then TextureRewritten) instead of a new one allocated.
    [[nodiscard]] Texture ExpandCompact(const CompactRaster& raster);
    // `texture` keeps its address but shows other pixels from now on.
    void TextureRewritten(SDL_Texture* texture);
    [[nodiscard]] float TextWidth(TTF_Font* font, std::string_view text);
    TTF_Font* LoadFont(const std::string& file, int pixels, int outline);
    const TextEntry* RenderText(const TextLook& look, const std::string& text);
    [[nodiscard]] SDL_Surface* ComposeOutlined(const TextLook& look, const std::string& text);
    void WarnOnce(const std::string& what, const std::string& path, const char* reason);

    void DrawImage(const DrawCommand& cmd);
    void DrawPlain(const DrawCommand& cmd);
    // `whole`: the command's source is the whole file.
    void DrawSliced(const DrawCommand& cmd, FileEntry& file, bool whole);
    // The composed texture for `key` once it has settled; null to draw the pieces of `tex`.
    Texture* SlicedTexture(const SliceKey& key, Texture* tex);
    // Counts `key` asked for in this frame; true once asked for in kSettledFrames
    // consecutive frames.
    bool SliceSettled(const SliceKey& key);
    void EvictSliced();
    // The current target (a w x h ARGB8888 texture) read into a streaming texture; null
    // when it cannot be.
    SDL_Texture* ReadBackStreaming(int w, int h);
    // Releases a composed sliced image (remembered as composed before); the next entry.
    std::unordered_map<SliceKey, Texture, SliceKeyHash>::iterator ReleaseSliced(
        std::unordered_map<SliceKey, Texture, SliceKeyHash>::iterator it);
    void DrawRadial(const DrawCommand& cmd, Texture* tex, SDL_FRect src, Vec2i texSize);
    void DrawText(const DrawCommand& cmd);
    // Lays `cmd` out and renders its pieces (or finds them cached), passing each piece's
    // texture, where it goes and its tint to `place`.
    void LayOutText(const DrawCommand& cmd,
                    const std::function<void(const TextEntry& piece, const SDL_FRect& dst, Color tint)>& place);

    // Triangle batches (skeletons) keep their own textures: by file or runtime name, each
    // with a white copy (same alpha) drawn over it for the fill phase. Runtime ones are
    // composed from their recipe on first use and dropped once released. On a software
    // renderer the white copy is made from the texture's own pixels the first time a fill
    // phase is drawn (most skeletons never flash), and released when not drawn for
    // kUnusedDraws frames; elsewhere it is made with the texture.
    struct GeometryTexture {
        SDL_Texture* texture = nullptr;
        SDL_Texture* white = nullptr;
        bool readable = false;  // `texture` is streaming: its pixels can be read back
        Uint32 lastUsed = 0;    // frame number
        Uint32 whiteUsed = 0;   // frame number
    };
    void DrawTriangles(const DrawCommand& cmd);
    GeometryTexture* GeometryTextureFor(const std::string& name);
    // The white copy of `entry`, made now when it can be; null when there is none.
    SDL_Texture* WhiteCopy(GeometryTexture& entry);
    void SweepRuntimeTextures();
    std::unordered_map<std::string, GeometryTexture> _geometryTextures;
    uint64_t _runtimeVersion = 0;
    std::vector<SDL_Vertex> _geometryVertices;

    // One SDL call of a frame, as recorded (see the header comment). Triangles keep their
    // vertices and indices in the frame's arrays.
    struct Op {
        // Compact: a copy from the bands of the compressed raster at `compactKey` (one of
        // `serial`), opaque, unscaled, the whole raster at dst.
        enum class Kind : Uint8 { Clear, Fill, Copy, Geometry, Compact } kind = Kind::Fill;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_Color colour{255, 255, 255, 255};  // fill colour, or texture colour and alpha mod
        bool clipped = false;
        SDL_Rect clip{0, 0, 0, 0};
        SDL_Texture* texture = nullptr;
        SDL_Rect src{0, 0, 0, 0};
        SDL_FRect dst{0, 0, 0, 0};
        double angle = 0;  // Copy: degrees clockwise around `centre` (relative to dst)
        SDL_FPoint centre{0, 0};
        size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        SizedKey compactKey{};
        uint64_t serial = 0;
    };
    struct Frame {
        std::vector<Op> ops;
        std::vector<DrawnItem> items;  // one per op
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        void Clear() {
            ops.clear();
            items.clear();
            vertices.clear();
            indices.clear();
        }
    };
    void Record(Op op, const SDL_Vertex* vertices = nullptr, const int* indices = nullptr);
    [[nodiscard]] static bool SameOp(const Frame& first, size_t i, const Frame& second, size_t j);
    // The current frame's op `cur` is the last frame's `prev`.
    [[nodiscard]] bool SameAsLast(size_t prev, size_t cur) const;
    // How many of this frame's first ops the underlay shows (see the header comment), from
    // what changed since the last frame.
    [[nodiscard]] size_t UnderlayEnd(const ItemMatch& match);
    // Brings the underlay to this frame's first `end` ops; false when it cannot be kept.
    bool UpdateUnderlay(size_t end, const PixelRect& target);
    void DrawUnderlay(const SDL_Rect* area);
    void DropUnderlay();
    void Run(const Op& op, const Frame& frame, const SDL_Rect* area);
    void RunFrame();
    // Frees `texture` now, or once the frame being recorded has run; either way no later
    // op with its address is taken for an earlier one.
    void ReleaseTexture(SDL_Texture* texture);

    void PushClip(const Rect& rect);
    void PopClip();
    [[nodiscard]] SDL_FRect ToSdl(const Rect& r) const;
    void Copy(SDL_Texture* tex, const SDL_FRect& src, const SDL_FRect& dst, const DrawCommand& cmd, Color tint,
              Texture* state = nullptr);
    void FlushClear();
    // An unclipped, unrotated, opaque command over every target pixel (its texture's own
    // opacity is the caller's to check).
    [[nodiscard]] bool CoversTarget(const DrawCommand& cmd) const;
    // The index of the last command under which nothing shows (see Draw); 0 for none.
    [[nodiscard]] size_t CoveredUpTo(const DrawList& list) const;

    SDL_Renderer* _renderer;
    bool _software = false;
    int _outputHeight = 0;
    Uint32 _frame = 0;
    Color _clearColor;
    bool _clearPending = false;
    size_t _svgRasters = 0;
    size_t _sizedBytes = 0;
    size_t _textMeasurements = 0;
    size_t _opaqueTextures = 0;
    std::unordered_map<std::string, FileEntry> _files;
    // SVG rasters; an entry with no texture is on the worker (never evicted).
    SizedMap _sizedTextures;
    std::shared_ptr<LoadQueue> _loads;
    std::unordered_map<SizedKey, std::shared_ptr<AheadRaster>, SizedKeyHash> _ahead;  // this frame's
    // Rasters of the worker kept compressed (see CompactRaster), least recently used
    // dropped beyond kMaxCompactBytes; and the preloads still on the worker.
    struct HeldCompact {
        CompactRaster raster;
        Uint32 lastUsed = 0;
        uint64_t serial = 0;  // tells this raster from any held before under its key
    };
    uint64_t _compactSerial = 0;
    // A raster too large to hold twice, drawn from its bands (not expanded when it
    // arrives): an opaque one of at least half the target, while the still part of frames
    // is kept (see the header comment).
    [[nodiscard]] bool DrawnFromBands(const CompactRaster& raster) const;
    // The compressed raster `cmd`, a simple whole image of `file` asked for at exactly
    // `drawSize`, is drawn from (see the header comment); null when it is drawn from a
    // texture.
    [[nodiscard]] HeldCompact* CompactToDraw(const DrawCommand& cmd, const FileEntry& file, Vec2i drawSize);
    void RunCompact(const Op& op, const SDL_Rect* clip);
    // Draws the frame's ops whole as described in the header comment; false (nothing
    // drawn) when it does not start that way.
    bool RunFolded();
    size_t _foldedFrames = 0;
    static constexpr size_t kMaxFoldedOps = 32;  // small things between the two colours
    SDL_Texture* _band = nullptr;                // one band's pixels, for RunCompact
    std::vector<uint8_t> _bandPixels;
    int _bandWidth = 0;
    Uint32 _bandFormat = 0;
    size_t _compactCopies = 0;
    std::unordered_map<SizedKey, HeldCompact, SizedKeyHash> _compact;
    size_t _compactBytes = 0;
    std::unordered_set<SizedKey, SizedKeyHash> _compactPending;
    // Preloads wait here while one is on the worker (one full-screen raster at a time), and
    // while the screen is still making art (see StartPreloads).
    std::vector<SizedKey> _preloadQueue;
    Uint32 _preloadsWaitingSince = 0;  // frame the first queued preload began to wait
    size_t _drawnRastersInFlight = 0;  // rasters a frame asked for, on the worker now
    Uint32 _newArtFrame = 0;           // the last frame that rasterised or composed art
    bool _anyNewArt = false;
    std::vector<FileEntry*> _composedFrom;  // SVGs a sliced image was composed from this frame
    size_t _expandedRasters = 0;
    bool _async = true;
    bool _newArt = false;  // a raster arrived since the last Draw
    size_t _asyncRasters = 0;
    size_t _sizeMismatches = 0;
    size_t _coveredCommands = 0;
    size_t _clears = 0;
    size_t _aheadRasters = 0;
    // Whole-pixel sizes asked for per file, with the frame they were last asked in.
    struct ExactRequest {
        Uint32 since = 0, last = 0;  // frames: start of the unbroken run, latest
    };
    std::unordered_map<SizedKey, ExactRequest, SizedKeyHash> _exactRequests;
    // Composed sliced images (texture null: composing failed, draw the pieces) and the
    // frames each was asked for.
    std::unordered_map<SliceKey, Texture, SliceKeyHash> _slicedTextures;
    std::unordered_map<SliceKey, ExactRequest, SliceKeyHash> _sliceRequests;
    // Sliced images composed and released since: composed again at their first draw.
    std::unordered_set<SliceKey, SliceKeyHash> _composedBefore;
    size_t _slicedBytes = 0;
    size_t _slicedComposes = 0;
    bool _targets = false;  // the renderer can draw into textures
    // Widths by font, then text (looked up by string_view, no string built per lookup).
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<TTF_Font*, std::unordered_map<std::string, float, TextHash, std::equal_to<>>> _textWidths;
    size_t _textWidthCount = 0;
    std::unordered_map<std::string, TTF_Font*> _fonts;  // "file|px|outline"; null: failed
    std::list<TextEntry> _textLru;                      // most recent first
    size_t _textBytes = 0;                              // their pixels
    std::unordered_map<std::string, std::list<TextEntry>::iterator> _textIndex;
    std::unordered_set<std::string> _warned;
    std::vector<SDL_Rect> _clips;
    bool _clipEmpty = false;

    Frame _frameOps, _lastFrameOps;
    bool _frameKept = false;  // the target shows _lastFrameOps
    Vec2i _lastOutput{0, 0};
    bool _recording = false;
    std::vector<SDL_Texture*> _dyingTextures;         // released while recording
    std::unordered_set<SDL_Texture*> _freedTextures;  // freed since the last comparison
    size_t _fullFrames = 0, _partialFrames = 0, _redrawnPixels = 0;
    bool _reuse = true;
    // The picture of a frame's first ops in a texture of the target's format, the ops it
    // shows (with the vertices they index) and the textures they draw (freeing one has it
    // drawn anew).
    struct Underlay {
        SDL_Texture* texture = nullptr;
        Vec2i size{0, 0};
        Frame ops;
        std::unordered_set<SDL_Texture*> textures;
    };
    Underlay _underlay;
    Frame _underlayNext;
    Uint32 _underlayFormat = SDL_PIXELFORMAT_UNKNOWN;
    SDL_Surface* _softwareSurface = nullptr;
    std::function<void()> _targetPending;  // see SetTargetPending
    void AwaitTarget();
    // _softwareSurface when SDL draws on it as it is (no target texture, no scale or
    // offset), else null.
    [[nodiscard]] SDL_Surface* DirectTarget() const;
    // A blended fill done on _softwareSurface; false when it has to go through SDL.
    bool BlendFillDirectly(const Op& op, const SDL_Rect* clip);
    // A modulated, blended, unscaled copy of a streaming texture done there; false when
    // it has to go through SDL.
    bool CopyDirectly(const Op& op, const SDL_Rect* clip);
    // A textured batch done there, triangle by triangle (the rectangles SDL makes of
    // pairs, and triangles it would read outside its texture for, through SDL); false
    // when it has to go through SDL.
    bool GeometryDirectly(const Op& op, const Frame& frame, const SDL_Rect* clip);
    size_t _directBlits = 0;
    std::vector<uint16_t> _changes;  // per op place: the frames it changed in, newest lowest
    size_t _underlayFrames = 0, _underlayPixels = 0;
    static constexpr size_t kFramesWithoutUnderlay = 2;  // the first frames of a run, see RunFrame
    static constexpr Uint32 kAheadFrames = 3;            // the first frames of a run, see StartAhead
    size_t _framesRun = 0;
};

}  // namespace engine
