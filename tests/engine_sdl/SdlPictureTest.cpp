// Pictures drawn apart from the screen: a draw list becomes a PNG of exactly the asked
// size, the same picture the frames would show (y up), in the headless driver too when it
// is given the SDL picture renderer; impossible sizes are refused.
#include "engine/backend/sdl/SdlPicture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"

using namespace engine;

namespace {

const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

uint32_t BigEndian(const std::string& bytes, size_t at) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The red, green and blue of a pixel of a decoded PNG, counted from the top-left.
std::string PixelOf(SDL_Surface* image, int x, int yFromTop) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGB24, 0);
    const auto* p = static_cast<const unsigned char*>(rgb->pixels) + yFromTop * rgb->pitch + x * 3;
    const std::string out = std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    SDL_FreeSurface(rgb);
    return out;
}

DrawList RedTopOnBlue() {
    DrawList list;
    list.clearColor = Color::Hex(0x0000ff);
    DrawCommand quad;
    quad.rect = {0, 30, 64, 10};  // y up: the top ten rows
    quad.color = Color::Hex(0xff0000);
    list.commands.push_back(quad);
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.rect = {0, 0, 64, 30};
    text.font = kFont;
    text.fontSize = 20;
    text.runs = {{"珠", Color::Hex(0xffffff)}};
    list.commands.push_back(text);
    return list;
}

TEST(SdlPicture, ADrawListBecomesAPngOfTheAskedSize) {
    std::string png;
    ASSERT_EQ(RenderPictureWithSdl(RedTopOnBlue(), {64, 40}, png), std::nullopt);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), 64u);
    EXPECT_EQ(BigEndian(png, 20), 40u);
    SDL_Surface* image = IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
    ASSERT_NE(image, nullptr) << IMG_GetError();
    EXPECT_EQ(PixelOf(image, 5, 2), "255,0,0") << "the top rows, y up";
    EXPECT_EQ(PixelOf(image, 2, 38), "0,0,255") << "the clear colour";
    // The glyph is drawn in the lower part, white somewhere.
    bool white = false;
    for (int y = 12; y < 40 && !white; ++y)
        for (int x = 0; x < 64 && !white; ++x) white = PixelOf(image, x, y) == "255,255,255";
    EXPECT_TRUE(white) << "the text is drawn with the font";
    SDL_FreeSurface(image);
}

TEST(SdlPicture, ImpossibleSizesAreRefused) {
    std::string png = "old";
    for (Vec2i size : {Vec2i{0, 10}, Vec2i{10, -1}, Vec2i{kMaxPictureSide + 1, 10}}) {
        auto error = RenderPictureWithSdl(RedTopOnBlue(), size, png);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(std::to_string(size.x) + "x" + std::to_string(size.y)), std::string::npos) << *error;
        EXPECT_TRUE(png.empty());
    }
}

TEST(SdlPicture, TheHeadlessDriverDrawsPicturesWithTheRendererItIsGiven) {
    HeadlessBackend headless;
    std::string png;
    EXPECT_EQ(headless.RenderPicture(RedTopOnBlue(), {64, 40}, png), "the headless driver has no picture renderer");
    headless.SetPictureRenderer(RenderPictureWithSdl);
    ASSERT_EQ(headless.RenderPicture(RedTopOnBlue(), {64, 40}, png), std::nullopt);
    EXPECT_EQ(BigEndian(png, 16), 64u);
    ASSERT_EQ(headless.Pictures().size(), 2u);
    EXPECT_EQ(headless.Pictures()[1].size, (Vec2i{64, 40}));
    EXPECT_EQ(headless.Pictures()[1].list, RedTopOnBlue());
}

}  // namespace
