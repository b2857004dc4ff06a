// Blended fills done on the software target directly give SDL's own pixels: the blend
// against SDL_RenderFillRect over every alpha, colour value and target value, and whole
// frames of fills (whole-pixel and fractional edges, clips, the target's borders) drawn
// both ways.
#include "engine/backend/sdl/SoftwareBlend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/backend/sdl/SdlRenderer.h"

using namespace engine;

namespace {

struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Target(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    ~Target() {
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (surface != nullptr) SDL_FreeSurface(surface);
    }
    uint32_t& At(int x, int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch)[x];
    }
};

}  // namespace

TEST(SoftwareBlendTest, EveryAlphaColourAndTargetValueGivesSdlsPixel) {
    ASSERT_EQ(SDL_Init(0), 0);
    // Rows: one colour each; columns: every target value in each channel, and a set
    // unused byte on odd columns; the fill leaves column 0 and the last one alone.
    constexpr int kW = 259, kH = 256;
    Target sdl(kW, kH), direct(kW, kH);
    ASSERT_NE(sdl.renderer, nullptr);
    long differing = 0;
    for (int a = 0; a < 256; ++a) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t v = static_cast<uint32_t>((x % 256) << 16 | ((x * 7) % 256) << 8 | (255 - x % 256)) |
                                   ((x & 1) != 0 ? 0xab000000u : 0u);
                sdl.At(x, y) = v;
                direct.At(x, y) = v;
            }
        SDL_SetRenderDrawBlendMode(sdl.renderer, SDL_BLENDMODE_BLEND);
        for (int y = 0; y < kH; ++y) {
            const SDL_Color c{static_cast<Uint8>(y), static_cast<Uint8>(255 - y), static_cast<Uint8>((y * 13) % 256),
                              static_cast<Uint8>(a)};
            SDL_SetRenderDrawColor(sdl.renderer, c.r, c.g, c.b, c.a);
            const SDL_FRect rect{1, static_cast<float>(y), kW - 2, 1};
            SDL_RenderFillRectF(sdl.renderer, &rect);
            BlendFillRgb888(direct.surface, SDL_Rect{1, y, kW - 2, 1}, c);
        }
        SDL_RenderFlush(sdl.renderer);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (sdl.At(x, y) != direct.At(x, y) && ++differing <= 3)
                    ADD_FAILURE() << "alpha " << a << " row " << y << " column " << x << ": SDL " << std::hex
                                  << sdl.At(x, y) << ", direct " << direct.At(x, y);
    }
    EXPECT_EQ(differing, 0);
    SDL_Quit();
}

TEST(SoftwareBlendTest, FramesOfFillsAreTheSameDrawnDirectlyOrThroughSdl) {
    ASSERT_EQ(SDL_Init(0), 0);
    constexpr int kW = 97, kH = 61;
    Target viaSdl(kW, kH), direct(kW, kH);
    {
        SdlRenderer plain(viaSdl.renderer), fast(direct.renderer);
        plain.SetAsyncLoading(false);
        fast.SetAsyncLoading(false);
        fast.SetSoftwareSurface(direct.surface);
        auto fill = [](Rect rect, Color colour) {
            DrawCommand c;
            c.kind = DrawCommand::Kind::Image;
            c.rect = rect;
            c.color = colour;
            return c;
        };
        DrawList list;
        list.clearColor = Color::Hex(0x203040);
        list.commands = {
            fill({-40, -30, 200, 150}, Color{0.1f, 0.05f, 0.2f, 0.8f}),  // a mask past every edge
            fill({10, 10, 30, 20}, Color{1, 0.5f, 0.25f, 0.5f}),
            fill({12.5f, 3.25f, 20.5f, 9.75f}, Color{0.2f, 0.9f, 0.4f, 0.3f}),  // fractional edges: SDL's
            fill({60, 5, 30, 50}, Color{1, 1, 1, 1}),                           // opaque
            fill({90, 50, 40, 40}, Color{0, 0, 1, 0.7f}),                       // cut by the border
        };
        DrawCommand clip;
        clip.kind = DrawCommand::Kind::PushClip;
        clip.rect = {20, 20, 30, 25};
        list.commands.push_back(clip);
        list.commands.push_back(fill({0, 0, 97, 61}, Color{0.9f, 0.1f, 0.1f, 0.6f}));  // only inside the clip
        DrawCommand pop;
        pop.kind = DrawCommand::Kind::PopClip;
        list.commands.push_back(pop);
        for (DrawList* frame : {&list, &list}) {  // the second frame is drawn in part
            plain.Draw(*frame);
            fast.Draw(*frame);
            SDL_RenderFlush(viaSdl.renderer);
            SDL_RenderFlush(direct.renderer);
            long differing = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) differing += viaSdl.At(x, y) != direct.At(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0);
        }
        EXPECT_NE(viaSdl.At(30, 30), viaSdl.At(5, 30)) << "the clipped fill shows";
    }
    SDL_Quit();
}
