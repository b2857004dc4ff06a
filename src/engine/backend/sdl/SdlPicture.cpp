/*
 * Draws a draw list on a temporary software surface and encodes the result as PNG straight into
 * the caller's string. The pixels go from the surface through an RGB24 copy to SDL_image, whose
 * writes reach the string through a small write-only SDL_RWops. Failures come back as text with
 * the string left empty. Teardown order matters: the drawing object goes before its SDL renderer,
 * that before its surface, and SDL_ttf stops last.
 */
#include "engine/backend/sdl/SdlPicture.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

#include "engine/backend/sdl/SdlImage.h"
#include "engine/backend/sdl/SdlRenderer.h"

namespace engine {

namespace {

// An SDL_RWops that appends what is written to a string (IMG_SavePNG_RW's output).
size_t AppendToString(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
    out->append(static_cast<const char*>(data), size * count);
    // The result counts objects, not bytes: size 4 and count 10 append 40 bytes and return 10.
    return count;
}

Sint64 StringSize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
}

Sint64 NoSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    // Only "where am I" is answered: the end of what was written.
    if (offset == 0 && whence == RW_SEEK_CUR) return StringSize(rw);
    return SDL_SetError("the PNG buffer cannot seek");
}

size_t NoRead(SDL_RWops*, void*, size_t, size_t) {
    SDL_SetError("the PNG buffer cannot be read");
    return 0;
}

int CloseStringRw(SDL_RWops* rw) {
    // Frees only the stream object; the string belongs to the caller and keeps the bytes.
    SDL_FreeRW(rw);
    return 0;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

}  // namespace

std::optional<std::string> RenderPictureWithSdl(const DrawList& list, Vec2i size, std::string& png) {
    png.clear();
    if (size.x <= 0 || size.y <= 0 || size.x > kMaxPictureSide || size.y > kMaxPictureSide)
        return "a picture of " + std::to_string(size.x) + "x" + std::to_string(size.y) + " pixels cannot be drawn";
    // SDL_ttf is stopped below only if this call started it, so a running backend keeps its fonts.
    const bool ownTtf = TTF_WasInit() == 0;
    if (ownTtf && TTF_Init() != 0) return std::string("cannot start SDL_ttf: ") + TTF_GetError();
    std::optional<std::string> error;
    {
        std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
            SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGB888));
        std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(surface ? SDL_CreateSoftwareRenderer(surface.get())
                                                                        : nullptr);
        if (!renderer) {
            error = std::string("cannot make a picture surface: ") + SDL_GetError();
        } else {
            {
                // The inner scope destroys this while the renderer is still alive, since its
                // destructor frees textures and closes fonts.
                SdlRenderer draw(renderer.get());
                draw.SetAsyncLoading(false);
                draw.SetSoftwareSurface(surface.get());
                draw.Draw(list);
                // SDL may queue draw commands; without the flush the conversion below could read
                // unfinished pixels.
                SDL_RenderFlush(renderer.get());
            }
            // The software renderer draws straight into the surface: its pixels are the picture.
            std::unique_ptr<SDL_Surface, SurfaceDeleter> rgb(
                SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGB24, 0));
            SDL_RWops* out = rgb ? SDL_AllocRW() : nullptr;
            if (!out) {
                error = std::string("cannot read the picture: ") + SDL_GetError();
            } else {
                out->type = SDL_RWOPS_UNKNOWN;
                out->hidden.unknown.data1 = &png;
                out->size = StringSize;
                out->seek = NoSeek;
                out->read = NoRead;
                out->write = AppendToString;
                out->close = CloseStringRw;
                // The 1 hands the stream over: it is closed on success and failure alike, so it
                // must not be touched afterwards.
                if (ImgSavePngRw(rgb.get(), out, 1) != 0) {
                    error = std::string("cannot encode the picture as PNG: ") + IMG_GetError();
                    // A failed encode may already have appended some bytes.
                    png.clear();
                }
            }
        }
    }
    if (ownTtf) TTF_Quit();
    return error;
}

}  // namespace engine
