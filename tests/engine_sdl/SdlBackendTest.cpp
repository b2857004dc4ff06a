// The SDL driver on the offscreen software renderer (no display needed) and on the dummy
// video driver. Pixels are read back and compared by value, never PNG bytes.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Log.h"
#include "engine/backend/sdl/SdlAudioDevice.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlImage.h"
#include "engine/backend/sdl/SdlTtf.h"
#include "support/SignalQuit.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// The tests that draw or measure text need this font installed; one of them checks for the file
// first.
const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// No texture is set, so the quad is drawn as plain colour; a test that wants a picture fills in
// the texture afterwards, and the colour then acts as a tint.
DrawCommand Quad(Rect rect, Color color) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Image;
    c.rect = rect;
    c.color = color;
    return c;
}

// Has to be matched by a Pop later in the same list, or what follows stays clipped.
DrawCommand Clip(Rect rect) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::PushClip;
    c.rect = rect;
    return c;
}

DrawCommand Pop() {
    DrawCommand c;
    c.kind = DrawCommand::Kind::PopClip;
    return c;
}

// A pixel that could not be read counts as not near. Alpha is not compared. The default tolerance
// of 0.02 is about 5 steps of a 0 to 255 channel, which leaves room for rounding in the renderer.
bool Near(std::optional<Color> got, Color want, float tolerance = 0.02f) {
    return got && std::abs(got->r - want.r) <= tolerance && std::abs(got->g - want.g) <= tolerance &&
           std::abs(got->b - want.b) <= tolerance;
}

std::string Describe(std::optional<Color> c) {
    if (!c) return "none";
    return std::to_string(c->r) + "," + std::to_string(c->g) + "," + std::to_string(c->b);
}

// Builds a silent mono WAV of 16-bit samples in memory. The cast cuts to whole samples before
// doubling, so the byte count stays even: 0.05 s gives 1102 samples and 2204 bytes, a hair under
// the length asked for, which is why the tests compare clip lengths with a tolerance.
std::string Wav(double seconds) {
    uint32_t rate = 22050;
    uint32_t data = static_cast<uint32_t>(seconds * rate) * 2;
    auto u32 = [](uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    // 36 is what follows the size field besides the samples: 4 bytes of "WAVE", 24 of the format
    // chunk and 8 of the data header. The helpers return std::string and not C strings, so the
    // zero bytes in these numbers survive the joining.
    return "RIFF" + u32(36 + data) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) +
           u16(16) + "data" + u32(data) + std::string(data, '\0');
}

// Starts the backend in its constructor, where gtest's ASSERT macros cannot be used, so a failed
// start is recorded and the test runs on. A test that swaps a library name must do it before
// creating one of these.
struct Offscreen {
    SdlBackend backend;
    explicit Offscreen(Vec2i size = {64, 64}) {
        BackendConfig config;
        config.size = size;
        config.renderOffscreen = true;
        EXPECT_TRUE(backend.Init(config));
    }
};

}  // namespace

TEST(SdlOffscreen, DrawsQuadsClipsFillsAndImages) {
    pbtest::TempDir dir;
    Offscreen o;
    ASSERT_TRUE(o.backend.IsOffscreen());
    EXPECT_EQ(o.backend.ScreenSize(), (Vec2i{64, 64}));
    EXPECT_FALSE(o.backend.ReadPixel({0, 0}));  // nothing presented yet

    // A two-colour picture saved as PNG becomes the texture of the next frame.
    DrawList first;
    // The first frame is green on the left and blue on the right; as atlas.png it lets the second
    // frame tell which part of a texture was taken.
    first.clearColor = Color::Hex(0x00ff00);
    first.commands.push_back(Quad({32, 0, 32, 64}, Color::Hex(0x0000ff)));
    o.backend.Present(first);
    ASSERT_TRUE(o.backend.SaveScreenshot(dir.File("atlas.png")));
    pbtest::WriteFile(dir.File("square.svg"),
                      "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                      "<rect width='8' height='8' fill='#ff00ff'/></svg>");

    DrawList list;
    list.clearColor = Color::Black();
    list.commands.push_back(Quad({0, 0, 16, 16}, Color::Hex(0xff0000)));  // bottom-left, y up
    DrawCommand atlas = Quad({16, 0, 16, 16}, Color::White());
    atlas.texture = dir.File("atlas.png");
    atlas.source = {32, 0, 32, 64};  // the blue half
    list.commands.push_back(atlas);
    DrawCommand tinted = atlas;
    tinted.rect = {16, 16, 16, 16};
    // An empty source means the whole texture, so both colours show, each squeezed into 8 of the
    // 16 pixels.
    tinted.source = {};
    tinted.color = {1, 1, 1, 1};
    // The tint multiplies each channel: green (0, 1, 0) becomes (0, 0.5, 0), while blue has no
    // green to lose and stays as it is.
    tinted.color.g = 0.5f;  // left half green x 0.5
    list.commands.push_back(tinted);
    DrawCommand svg = Quad({32, 32, 32, 32}, Color::White());
    svg.texture = dir.File("square.svg");
    list.commands.push_back(svg);
    // Clipped: only x < 8 of this band is drawn.
    list.commands.push_back(Clip({0, 48, 8, 16}));
    // The second clip alone would reach to x = 40. Cut with the first it leaves x below 8, so the
    // probe at (20, 52) is black only if the two are combined.
    list.commands.push_back(Clip({0, 40, 40, 24}));  // nested: intersected
    list.commands.push_back(Quad({0, 48, 32, 16}, Color::White()));
    // Both clips have to go before the next quads, which lie outside them.
    list.commands.push_back(Pop());
    list.commands.push_back(Pop());
    // Filled halfway from the left.
    DrawCommand filled = Quad({0, 32, 32, 8}, Color::Hex(0xffff00));
    filled.imageType = ImageType::Filled;
    // Half of 32 pixels: x from 0 to 15 is yellow, the rest keeps the clear colour.
    filled.fillAmount = 0.5f;
    list.commands.push_back(filled);
    // A bar 2 px high and 20 wide, turned 90 degrees about its centre, stands upright.
    DrawCommand bar = Quad({38, 19, 20, 2}, Color::Hex(0x00ffff));
    // Before the turn the bar covers x 38 to 58 and y 19 to 21; afterwards it covers x 47 to 49
    // and y 10 to 30. So (48, 27) must be cyan and (56, 20), which lay in the flat bar, must be
    // black.
    bar.rotationDegrees = 90;
    bar.pivot = {48, 20};
    list.commands.push_back(bar);
    o.backend.Present(list);

    // Positions have y pointing up, like the quads, and most lie well inside an area so that edge
    // filtering does not affect them.
    const struct {
        Vec2i at;
        Color want;
        const char* what;
    } probes[] = {
        {{4, 4}, Color::Hex(0xff0000), "plain quad"},
        {{20, 4}, Color::Hex(0x0000ff), "atlas sub-rectangle"},
        {{20, 20}, Color{0, 0.5f, 0, 1}, "tinted texture, left half"},
        {{28, 20}, Color{0, 0, 1, 1}, "tinted texture, right half"},
        {{48, 48}, Color::Hex(0xff00ff), "svg"},
        {{4, 52}, Color::White(), "inside the clip"},
        {{20, 52}, Color::Black(), "outside the clip"},
        {{4, 36}, Color::Hex(0xffff00), "filled part"},
        {{28, 36}, Color::Black(), "unfilled part"},
        {{48, 27}, Color::Hex(0x00ffff), "rotated bar, upper end"},
        {{56, 20}, Color::Black(), "rotated bar no longer spans x"},
    };
    for (const auto& p : probes) {
        auto got = o.backend.ReadPixel(p.at);
        EXPECT_TRUE(Near(got, p.want, 0.03f)) << p.what << ": " << Describe(got);
    }
    // Valid columns are 0 to 63, so x = 64 is just outside and gives no value.
    EXPECT_FALSE(o.backend.ReadPixel({64, 0}));
}

TEST(SdlOffscreen, DrawsChineseTextAndMeasuresIt) {
    Offscreen o({128, 64});
    ASSERT_TRUE(std::filesystem::exists(kFont));
    DrawList list;
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.rect = {0, 0, 128, 64};
    text.font = kFont;
    text.fontSize = 40;
    text.runs = {{"功", Color::Hex(0xff0000)}, {"德", Color::Hex(0x00ff00)}};
    text.align = TextAlign::MiddleCenter;
    list.commands.push_back(text);
    o.backend.Present(list);

    // Each run keeps its colour: reddish pixels on the left half, greenish on the right.
    int red = 0, green = 0, misplaced = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            auto c = o.backend.ReadPixel({x, y});
            ASSERT_TRUE(c);
            // A pixel counts when one channel is strong and the other weak, so the dim edges left
            // by antialiasing belong to neither colour.
            bool isRed = c->r > 0.5f && c->g<0.2f, isGreen = c->g> 0.5f && c->r < 0.2f;
            if (isRed) ++red;
            if (isGreen) ++green;
            if ((isRed && x >= 64) || (isGreen && x < 64)) ++misplaced;
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
    EXPECT_EQ(misplaced, 0);

    // A wrap width of 0 means no wrapping: both characters stay on one line, about 2 x 40 wide.
    Vec2 one = o.backend.MeasureText(kFont, 40, "功德", 0);
    EXPECT_NEAR(one.x, 80, 8);
    // 50 pixels hold one character but not two, so the text breaks into two lines: half as wide
    // and exactly twice as high.
    Vec2 wrapped = o.backend.MeasureText(kFont, 40, "功德", 50);
    EXPECT_NEAR(wrapped.x, 40, 4);
    EXPECT_FLOAT_EQ(wrapped.y, 2 * one.y);
}

TEST(SdlOffscreen, MissingFilesWarnOncePerPathAndDrawNothing) {
    Offscreen o;
    DrawList list;
    DrawCommand img = Quad({0, 0, 64, 64}, Color::White());
    img.texture = "/nonexistent/bead.png";
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.rect = {0, 0, 64, 64};
    text.font = "/nonexistent/font.ttf";
    text.runs = {{"x", Color::White()}};
    // Over two frames the picture and the font are each asked for four times but may warn once.
    // The unmatched Pop is a fault of the list and not of a file, so it warns in both frames.
    list.commands = {img, img, text, text, Pop()};
    LogCapture log;
    o.backend.Present(list);
    o.backend.Present(list);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "texture not loaded: /nonexistent/bead.png"), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "font not loaded: /nonexistent/font.ttf"), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "PopClip without PushClip"), 2);
    // The quad's colour is white, so black here shows that a missing picture is left out and not
    // replaced by a plain quad.
    EXPECT_TRUE(Near(o.backend.ReadPixel({10, 10}), Color::Black()));
    // A font that cannot be opened falls back to the default one: its text still shows.
    EXPECT_EQ(o.backend.MeasureText("/nonexistent/font.ttf", 20, "x", 0),
              o.backend.MeasureText("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 20, "x", 0));
}

// SDL_ttf opens on a thread of its own: without it the driver still starts and draws,
// texts are left out and measure nothing, and one error names the library.
TEST(SdlOffscreen, AnSdlTtfThatCannotBeLoadedLeavesTheTextsOutAndNamesIt) {
    // The library name outlives the test, so a destructor puts it back even when an ASSERT returns
    // early. Being declared before the backend, it runs after the backend is gone.
    struct Restore {
        ~Restore() { SetSdlTtfLibraryForTesting(kSdlTtfLibrary); }
    } restore;
    SetSdlTtfLibraryForTesting("libSDL2_ttf-missing.so.0");
    LogCapture log;
    Offscreen o({128, 64});
    DrawList list;
    list.clearColor = Color::Black();
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.rect = {0, 0, 64, 64};
    text.font = kFont;
    text.fontSize = 40;
    text.runs = {{"功德", Color::White()}};
    text.align = TextAlign::MiddleCenter;
    // The plain quad on the right half shows that the rest of the frame is still drawn.
    list.commands = {text, Quad({64, 0, 64, 64}, Color::Hex(0x0000ff))};
    o.backend.Present(list);
    o.backend.Present(list);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "SDL_ttf cannot be loaded (libSDL2_ttf-missing.so.0"), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "SDL_ttf unavailable: libSDL2_ttf-missing.so.0"), 1);
    // Samples a grid of 16 x 16 points over the text's area, close enough together for strokes 40
    // pixels high to be hit.
    for (int x = 0; x < 64; x += 4)
        for (int y = 0; y < 64; y += 4) ASSERT_TRUE(Near(o.backend.ReadPixel({x, y}), Color::Black())) << x << "," << y;
    EXPECT_TRUE(Near(o.backend.ReadPixel({100, 10}), Color::Hex(0x0000ff)));
    EXPECT_EQ(o.backend.MeasureText(kFont, 40, "功德", 0), Vec2(0, 0));
}

TEST(SdlOffscreen, ScreenshotWithoutAFrameOrToABadPathFails) {
    pbtest::TempDir dir;
    Offscreen o;
    LogCapture log;
    // No frame has been presented yet, so there is nothing to save. The count of one below means
    // this failure does not log "cannot write"; that message belongs to the bad path.
    EXPECT_FALSE(o.backend.SaveScreenshot(dir.File("none.png")));
    o.backend.Present(DrawList{});
    EXPECT_FALSE(o.backend.SaveScreenshot(dir.File("missing/dir/shot.png")));
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "cannot write"), 1);
    // The failed attempt must not use up the frame: the same one can still be saved.
    EXPECT_TRUE(o.backend.SaveScreenshot(dir.File("shot.png")));
    EXPECT_GT(std::filesystem::file_size(dir.File("shot.png")), 0u);
}

// Without SDL_image the driver still runs: a picture is a file that does not load (its
// warning says why), the rest of the frame is drawn, a screenshot fails with the reason,
// and one error names the library.
TEST(SdlOffscreen, WithoutSdlImagePicturesAreMissingAndTheLogNamesTheLibrary) {
    pbtest::TempDir dir;
    {
        // The picture has to be written while the real library is in use, and this backend is gone
        // before the name changes. What fails later is therefore the loading and not the file.
        Offscreen o;
        o.backend.Present(DrawList{});
        ASSERT_TRUE(o.backend.SaveScreenshot(dir.File("picture.png")));  // with the library
    }
    // Declared before the second backend so that the real name comes back after that backend is
    // destroyed, also on an early return.
    struct Restore {
        ~Restore() { SetSdlImageLibraryForTesting(kSdlImageLibrary); }
    } restore;
    SetSdlImageLibraryForTesting("libSDL2_image-missing.so.0");
    LogCapture log;
    Offscreen o;
    DrawList list;
    list.clearColor = Color::Black();
    DrawCommand picture = Quad({0, 0, 32, 64}, Color::White());
    picture.texture = dir.File("picture.png");
    list.commands = {picture, Quad({32, 0, 32, 64}, Color::Hex(0x0000ff))};
    o.backend.Present(list);
    o.backend.Present(list);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "SDL_image cannot be loaded (libSDL2_image-missing.so.0"), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "texture not loaded: " + dir.File("picture.png")), 1);
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "SDL_image unavailable: libSDL2_image-missing.so.0"), 1);
    EXPECT_TRUE(Near(o.backend.ReadPixel({10, 10}), Color::Black()));
    EXPECT_TRUE(Near(o.backend.ReadPixel({40, 10}), Color::Hex(0x0000ff)));
    // Writing a PNG needs the same library as reading one, so the screenshot fails although a
    // frame was presented.
    EXPECT_FALSE(o.backend.SaveScreenshot(dir.File("shot.png")));
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "cannot write: SDL_image unavailable"), 1);
}

// Offscreen runs have no sound: SDL_mixer and the decoders it pulls in are never loaded.
TEST(SdlOffscreen, LoadsNoMixer) {
    // With RTLD_NOLOAD dlopen loads nothing and returns a handle only if the library is already in
    // the process. In that case the test could prove nothing, so it is skipped.
    if (dlopen(kMixerLibrary, RTLD_LAZY | RTLD_NOLOAD) != nullptr)
        GTEST_SKIP() << "an earlier test of this process loaded it";
    Offscreen o;
    // Asking for the audio device comes before the second look, so a mixer loaded on first use
    // would be noticed too.
    EXPECT_TRUE(o.backend.Audio().IsSilent());
    EXPECT_EQ(dlopen(kMixerLibrary, RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

TEST(SdlAudio, AMixerThatCannotBeLoadedGivesASilentDeviceNamingIt) {
    pbtest::TempDir dir;
    pbtest::WriteFile(dir.File("tick.wav"), Wav(0.05));
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because setenv may invalidate the pointer from getenv; after that, old
    // is used just to tell whether the variable was set.
    std::string saved = old ? old : "";
    // The dummy driver would open, so the missing mixer is the one reason left for the failure.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Starts events and not audio, so that the check at the end of the block sees what the device
    // itself left running.
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    {
        // Lives in a block of its own so that it is destroyed before SDL_Quit.
        SdlAudioDevice audio("libSDL2_mixer-missing.so.0");
        LogCapture log;
        EXPECT_FALSE(audio.Open(false));
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, "audio device unavailable: libSDL2_mixer-missing.so.0"), 1);
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, "; running muted"), 1);
        EXPECT_TRUE(audio.IsSilent());
        // A silent device still loads clips and knows their length, so code that waits for a sound
        // to end keeps its timing; Play answers 0, which stands for no voice.
        ClipId clip = audio.LoadClip(dir.File("tick.wav"));
        EXPECT_NE(clip, 0u);
        EXPECT_NEAR(audio.ClipLength(clip), 0.05f, 0.001f);
        EXPECT_EQ(audio.Play(clip, 1, false), 0u);
        audio.UnloadClip(clip);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no audio subsystem is left started";
    }
    SDL_Quit();
    if (old) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        // A variable that was not set is removed again, since an empty value is not the same as
        // none.
        unsetenv("SDL_AUDIODRIVER");
    }
}

TEST(SdlAudio, BogusDriverGivesASilentDeviceThatStillWorks) {
    pbtest::TempDir dir;
    pbtest::WriteFile(dir.File("tick.wav"), Wav(0.05));
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    // SDL has no driver of this name, so here the mixer's library is not what fails, but the
    // opening of the device.
    setenv("SDL_AUDIODRIVER", "bogus", 1);
    {
        SdlBackend backend;
        BackendConfig config;
        config.size = {32, 32};
        LogCapture log;
        ASSERT_TRUE(backend.Init(config));  // window on the dummy video driver
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, "audio device unavailable: "), 1);
        EXPECT_EQ(log.CountContaining(LogLevel::Warning, "; running muted"), 1);
        IAudioDevice& audio = backend.Audio();
        EXPECT_TRUE(audio.IsSilent());
        ClipId clip = audio.LoadClip(dir.File("tick.wav"));
        EXPECT_NE(clip, 0u);
        EXPECT_NEAR(audio.ClipLength(clip), 0.05f, 0.001f);
        // Being silent does not hide a missing file: its id is 0, unlike that of the clip that
        // loaded.
        EXPECT_EQ(audio.LoadClip(dir.File("none.wav")), 0u);
        VoiceId voice = audio.Play(clip, 1, false);
        EXPECT_EQ(voice, 0u);
        EXPECT_FALSE(audio.IsPlaying(voice));
        // Callers need not check for a muted device: the calls must also accept the voice 0 that
        // Play returned.
        audio.SetVolume(voice, 0.5f);
        audio.Stop(voice);
        audio.UnloadClip(clip);
    }
    if (old) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

TEST(SdlAudio, DummyDriverPlaysVoicesOnChannels) {
    pbtest::TempDir dir;
    pbtest::WriteFile(dir.File("tone.wav"), Wav(0.2));
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        SdlBackend backend;
        BackendConfig config;
        config.size = {32, 32};
        // This config does not ask for offscreen rendering, so the backend opens an audio device,
        // here SDL's dummy one, which needs no hardware.
        ASSERT_TRUE(backend.Init(config));
        IAudioDevice& audio = backend.Audio();
        ASSERT_FALSE(audio.IsSilent());
        ClipId clip = audio.LoadClip(dir.File("tone.wav"));
        ASSERT_NE(clip, 0u);
        EXPECT_NEAR(audio.ClipLength(clip), 0.2f, 0.01f);
        // Two voices of the same clip get ids of their own, so stopping the first, even while it
        // is paused, must leave the second playing.
        VoiceId a = audio.Play(clip, 0.5f, true);
        VoiceId b = audio.Play(clip, 1, false);
        EXPECT_NE(a, b);
        EXPECT_TRUE(audio.IsPlaying(a));
        audio.SetPaused(a, true);
        audio.Stop(a);
        EXPECT_FALSE(audio.IsPlaying(a));
        EXPECT_TRUE(audio.IsPlaying(b));
        audio.UnloadClip(clip);  // stops what plays it
        EXPECT_FALSE(audio.IsPlaying(b));
    }
    if (old) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

TEST(SdlWindow, DummyVideoWindowPresentsAndReadsBack) {
    SdlBackend backend;
    BackendConfig config;
    config.size = {48, 32};
    ASSERT_TRUE(backend.Init(config));
    EXPECT_FALSE(backend.IsOffscreen());
    EXPECT_EQ(backend.ScreenSize(), (Vec2i{48, 32}));
    DrawList list;
    list.clearColor = Color::Hex(0x336699);
    backend.Present(list);
    EXPECT_TRUE(Near(backend.ReadPixel({1, 1}), Color::Hex(0x336699)));
    std::vector<InputEvent> events;
    backend.PumpEvents(events, 0.001);  // returns on its own with nothing pending
}

TEST(SdlOffscreen, TerminationSignalsQuitThroughTheQuitPath) {
    // Hands over a factory and not a finished backend, so the helper decides when one is created.
    pbtest::ExpectSignalsQuitThroughTheQuitPath([] { return std::make_unique<SdlBackend>(); });
}

// The dummy video driver has one 1024 x 768 display and no title bars.
TEST(SdlWindow, APlayersWindowFitsTheDisplayOrComesBackWhereItWas) {
    {
        SdlBackend backend;
        BackendConfig config;
        config.fitToDisplay = true;
        ASSERT_TRUE(backend.Init(config));
        // 768 * 9 / 16 = 432: the full height of the display sets the width.
        EXPECT_EQ(backend.ScreenSize(), (Vec2i{432, 768})) << "the usable height at 9:16, not 540 x 960";
        ASSERT_TRUE(backend.GetWindowBounds().has_value());
        EXPECT_EQ(backend.GetWindowBounds()->w, 432);
        // Centred on the display: (1024 - 432) / 2 = 296.
        EXPECT_EQ(backend.GetWindowBounds()->x, 296);
    }
    {
        SdlBackend backend;
        BackendConfig config;
        config.fitToDisplay = true;
        // These bounds lie wholly on the 1024 x 768 display, so position and size are taken over
        // as they are, although 400 x 700 is not 9:16.
        config.restore = WindowBounds{40, 20, 400, 700};
        ASSERT_TRUE(backend.Init(config));
        EXPECT_EQ(backend.ScreenSize(), (Vec2i{400, 700}));
        EXPECT_EQ(backend.GetWindowBounds(), (WindowBounds{40, 20, 400, 700}));
    }
    {
        SdlBackend backend;
        BackendConfig config;
        config.fitToDisplay = true;
        config.restore = WindowBounds{5000, 20, 400, 700};  // on a monitor unplugged since
        ASSERT_TRUE(backend.Init(config));
        // x = 5000 is far to the right of the display, so the saved size is dropped together with
        // the position and the window is fitted afresh.
        EXPECT_EQ(backend.ScreenSize(), (Vec2i{432, 768}));
    }
}

// "No browser opened it" is told to the caller: xdg-open missing, or exiting with a failure.
TEST(SdlOffscreen, AnAddressNoBrowserTookIsReportedAsFailed) {
    pbtest::TempDir bin;
    pbtest::WriteFile(bin.File("xdg-open"), "#!/bin/sh\nexit 3\n");  // its "no tool found"
    // A file written by the test is not executable by itself; without this the case would fail to
    // start the script instead of seeing its exit code.
    std::filesystem::permissions(bin.File("xdg-open"), std::filesystem::perms::owner_all);
    pbtest::TempDir empty;
    // Copied before setenv changes the variable, since the pointer from getenv may not survive
    // that.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {{"no xdg-open at all", empty.Path()}, {"xdg-open fails", bin.Path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SdlBackend backend;
        BackendConfig config;
        config.size = {32, 32};
        config.renderOffscreen = true;
        ASSERT_TRUE(backend.Init(config));
        // PATH is replaced as a whole, so an xdg-open installed on the machine cannot be found,
        // and it is put back right after the call. The script still runs, because /bin/sh is an
        // absolute path and exit is built into the shell.
        setenv("PATH", c.path.c_str(), 1);
        int failed = 0;
        engine::LogCapture log;
        backend.OpenUrl("https://example.invalid/policy", [&failed] { ++failed; });
        setenv("PATH", savedPath.c_str(), 1);
        std::vector<InputEvent> events;
        // The child ends on its own; pump until its end has been seen (bounded, not timed).
        for (int i = 0; i < 500 && failed == 0; ++i) backend.PumpEvents(events, 0.01);
        EXPECT_EQ(failed, 1);
        // Pumps a few more times after the answer, so that a second report of the same failure
        // would push the count past 1.
        for (int i = 0; i < 5; ++i) backend.PumpEvents(events, 0);
        EXPECT_EQ(failed, 1) << "answered once";
    }
}
