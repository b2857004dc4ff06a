// SdlRenderer's triangle batches on a software target: textures from files and from
// runtime recipes, additive blending, the fill-phase flash, and runtime textures freed
// once released.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/assets/RuntimeTextures.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

class SdlGeometryTest : public ::testing::Test {
protected:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    pbtest::TempDir dir;
    std::string halves;  // 8 x 4: left half red, right half blue

    void SetUp() override {
        RuntimeTextures::Reset();
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr);
        renderer = std::make_unique<SdlRenderer>(sdl);
        SDL_Surface* art = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Rect left{0, 0, 4, 4}, right{4, 0, 4, 4};
        SDL_FillRect(art, &left, SDL_MapRGBA(art->format, 255, 0, 0, 255));
        SDL_FillRect(art, &right, SDL_MapRGBA(art->format, 0, 0, 255, 255));
        halves = dir.File("halves.bmp");
        ASSERT_EQ(SDL_SaveBMP(art, halves.c_str()), 0);
        SDL_FreeSurface(art);
    }
    void TearDown() override {
        renderer.reset();
        if (sdl != nullptr) SDL_DestroyRenderer(sdl);
        if (surface != nullptr) SDL_FreeSurface(surface);
        RuntimeTextures::Reset();
    }
    std::string Pixel(Vec2i at) {
        auto c = renderer->ReadPixel(at);
        if (!c) return "none";
        auto ch = [](float v) { return std::to_string(static_cast<int>(std::lround(v * 255))); };
        return ch(c->r) + "," + ch(c->g) + "," + ch(c->b);
    }
    // A quad over the whole 64 x 64 target showing uv (u0..u1) × (0..1) of `texture`.
    static DrawCommand Quad(const std::string& texture, float u0, float u1, Color color = Color::White()) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Triangles;
        c.texture = texture;
        c.color = color;
        c.vertices = {
            {{0, 0}, {u0, 1}, color}, {{64, 0}, {u1, 1}, color}, {{64, 64}, {u1, 0}, color}, {{0, 64}, {u0, 0}, color}};
        c.indices = {0, 1, 2, 0, 2, 3};
        return c;
    }
    void Frame(std::vector<DrawCommand> commands, Color clear = Color::Black()) {
        DrawList list;
        list.clearColor = clear;
        list.commands = std::move(commands);
        renderer->Draw(list);
    }
};

}  // namespace

TEST_F(SdlGeometryTest, AFileTextureIsSampledAtTheVertexUvs) {
    Frame({Quad(halves, 0, 1)});
    EXPECT_EQ(Pixel({8, 32}), "255,0,0");
    EXPECT_EQ(Pixel({56, 32}), "0,0,255");
    // Only the right half, tinted half-transparent over green.
    Frame({Quad(halves, 0.5f, 1, {1, 1, 1, 0.5f})}, {0, 1, 0, 1});
    // Alpha 128 of 255: blue 255 × 128/255, green 255 × 127/255.
    EXPECT_EQ(Pixel({8, 32}), "0,127,128");
}

TEST_F(SdlGeometryTest, ARuntimeTextureIsComposedFromItsRecipe) {
    RuntimeTexture page;
    page.width = 8;
    page.height = 4;
    // The blue half copied to the left, the red one to the right: mirrored halves.
    page.copies = {{halves, 4, 0, 4, 4, 0, 0}, {halves, 0, 0, 4, 4, 4, 0}};
    std::string name = RuntimeTextures::Create(page);
    Frame({Quad(name, 0, 1)});
    EXPECT_EQ(Pixel({8, 32}), "0,0,255");
    EXPECT_EQ(Pixel({56, 32}), "255,0,0");
}

TEST_F(SdlGeometryTest, TheFillPhaseMixesTowardWhiteAndAdditiveAdds) {
    DrawCommand flash = Quad(halves, 0, 0.5f);
    flash.fillPhase = 0.5f;
    Frame({flash});
    EXPECT_EQ(Pixel({32, 32}), "255,128,128");
    flash.fillPhase = 1;
    Frame({flash});
    EXPECT_EQ(Pixel({32, 32}), "255,255,255");
    DrawCommand add = Quad(halves, 0.5f, 1);
    add.blend = GeometryBlend::Additive;
    Frame({add}, {1, 0, 0, 1});
    EXPECT_EQ(Pixel({32, 32}), "255,0,255");
}

// Most skeletons never flash: the white copy for the fill phase is made the first time one
// is drawn, from the texture's own pixels, and goes again once no flash has been drawn for
// a while, while the texture stays. Made again, it flashes the same.
TEST_F(SdlGeometryTest, TheWhiteCopyIsMadeForTheFirstFlashAndReleasedWhenNoneIsDrawn) {
    const DrawCommand plain = Quad(halves, 0, 0.5f);
    DrawCommand flash = plain;
    flash.fillPhase = 0.5f;
    for (int i = 0; i < 3; ++i) Frame({plain});
    EXPECT_EQ(renderer->GetStats().geometryTextures, 1u);
    EXPECT_EQ(renderer->GetStats().geometryWhites, 0u);
    EXPECT_EQ(Pixel({32, 32}), "255,0,0");
    Frame({flash});
    EXPECT_EQ(renderer->GetStats().geometryWhites, 1u);
    EXPECT_EQ(Pixel({32, 32}), "255,128,128");
    for (Uint32 i = 0; i < SdlRenderer::kUnusedDraws + SdlRenderer::kSweepEvery; ++i) Frame({plain});
    EXPECT_EQ(renderer->GetStats().geometryTextures, 1u);
    EXPECT_EQ(renderer->GetStats().geometryWhites, 0u);
    EXPECT_EQ(Pixel({32, 32}), "255,0,0");
    Frame({flash});
    EXPECT_EQ(renderer->GetStats().geometryWhites, 1u);
    EXPECT_EQ(Pixel({32, 32}), "255,128,128");
}

TEST_F(SdlGeometryTest, ReleasedRuntimeTexturesAreFreedSoTheCountStaysFlat) {
    RuntimeTexture page{"", 8, 4, {{halves, 0, 0, 8, 4, 0, 0}}};
    std::string previous;
    for (int step = 0; step < 100; ++step) {
        std::string name = RuntimeTextures::Create(page);
        if (!previous.empty()) {
            EXPECT_TRUE(RuntimeTextures::Release(previous));
        }
        previous = name;
        Frame({Quad(name, 0, 1)});
        EXPECT_EQ(renderer->GetStats().geometryTextures, 1u) << "step " << step;
    }
    EXPECT_EQ(RuntimeTextures::LiveCount(), 1u);
    // A released name draws nothing (and is not kept).
    EXPECT_TRUE(RuntimeTextures::Release(previous));
    LogCapture log;
    Frame({Quad(previous, 0, 1)}, {0, 1, 0, 1});
    EXPECT_EQ(log.Count(LogLevel::Warning, "runtime texture not loaded: " + previous + " (not live)"), 1);
    EXPECT_EQ(Pixel({32, 32}), "0,255,0");
    EXPECT_EQ(renderer->GetStats().geometryTextures, 0u);
    // Malformed indices draw nothing rather than read outside the vertices.
    DrawCommand bad = Quad(halves, 0, 1);
    bad.indices = {0, 1, 7};
    Frame({bad}, {0, 1, 0, 1});
    EXPECT_EQ(Pixel({32, 32}), "0,255,0");
}
