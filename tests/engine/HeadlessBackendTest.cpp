/*
 * Exercises text wrapping and UTF-8 decoding, then the headless backend's text measuring, audio,
 * frame presentation and signal handling. Where a test needs a running game, it hands the backend
 * to an Engine and keeps a raw pointer to drive frames with Step; that pointer is good only while
 * the Engine lives. Voices, the clock and the present count all follow the stepped frames, so the
 * expected values come from adding up the steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/backend/BackendUtil.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "support/SignalQuit.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// A PCM WAV whose data chunk lasts `seconds` at 8 kHz mono 8-bit (8000 bytes a second).
std::string Wav(double seconds) {
    uint32_t data = static_cast<uint32_t>(seconds * 8000);
    // Puts the low byte first, as WAV requires: 8000 is 0x1F40 and becomes 40 1f 00 00.
    auto u32 = [](uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    std::string s = "RIFF" + u32(36 + data) + "WAVE";
    // The length 2 lets a reader step over "xy"; one that expected "fmt " straight after "WAVE"
    // would fail on this file.
    s += "LIST" + u32(2) + "xy";  // an unrelated chunk first
    s += "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
    // One byte per sample, so Wav(0.5) carries 4000 of them, all at the midpoint of unsigned 8-bit
    // sound, which is silence.
    s += "data" + u32(data) + std::string(data, '\x80');
    return s;
}

std::vector<std::string> Lines(const std::string& text, float width, float charWidth) {
    std::vector<std::string> out;
    // Counts code points, not bytes: 功 takes three bytes but adds one charWidth. The loop ends
    // because DecodeUtf8 moves pos forward on each call.
    auto measure = [&](std::string_view piece) {
        float w = 0;
        size_t pos = 0;
        while (pos < piece.size()) {
            (void)DecodeUtf8(piece, pos);
            w += charWidth;
        }
        return w;
    };
    // The ranges are byte offsets with an exclusive end, hence e - b as the length.
    for (auto [b, e] : WrapLines(text, width, measure)) out.push_back(text.substr(b, e - b));
    return out;
}

}  // namespace

TEST(WrapLines, BreaksAtSpacesBetweenCjkAndInsideLongWords) {
    using V = std::vector<std::string>;
    // Width 11 keeps "world again" whole, so a line may fill the width exactly, and spaces at a
    // break are dropped. Width 0 turns wrapping off and leaves only newlines to split. In 确认后，这个账号
    // at width 3, 后 moves down with its comma so that the comma does not start a line, but a run
    // of closing marks wider than the line is split all the same. An empty text still gives one
    // empty line.
    const struct {
        const char* text;
        float width;  // in characters of width 1
        V lines;
    } cases[] = {
        {"hello world", 20, {"hello world"}},
        {"hello world", 8, {"hello", "world"}},
        {"hello   world again", 11, {"hello", "world again"}},
        {"功德无量福寿", 4, {"功德无量", "福寿"}},
        {"功德 +1234", 5, {"功德", "+1234"}},
        {"功德 +1234", 4, {"功德", "+123", "4"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        // Closing marks stay with the text before them, opening marks with the text after.
        {"请仔细阅读《隐私政策》，了解", 5, {"请仔细阅读", "《隐私政", "策》，了解"}},
        {"您选择了“我已成年”：您已", 6, {"您选择了“我", "已成年”：您", "已"}},
        {"确认后，这个账号", 3, {"确认", "后，这", "个账号"}},
        {"好。。。。。", 3, {"好。。", "。。。"}},
        {"one\ntwo three", 0, {"one", "two three"}},
        {"a\n\nb", 10, {"a", "", "b"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(c.text, c.width, 1), c.lines) << c.text;
}

TEST(DecodeUtf8, MalformedBytesBecomeReplacementOneByteAtATime) {
    std::string text = "a\xe5\x8a\x9f\xff\xe5\x8a";
    size_t pos = 0;
    std::vector<char32_t> cps;
    while (pos < text.size()) cps.push_back(DecodeUtf8(text, pos));
    // Seven bytes give five code points: one for 'a', one for the valid three-byte sequence, one
    // for ff, and two for the cut-off e5 8a at the end.
    EXPECT_EQ(cps, (std::vector<char32_t>{'a', 0x529f, 0xFFFD, 0xFFFD, 0xFFFD}));
}

TEST(HeadlessBackend, MeasureTextEstimatesCjkAndAscii) {
    HeadlessBackend b;
    Vec2 cjk = b.MeasureText("f", 100, "功德", 0);
    // A CJK character counts as wide as the font size, so two at size 100 give 200. A wrap width
    // of 0 means no wrapping.
    EXPECT_FLOAT_EQ(cjk.x, 200);
    EXPECT_FLOAT_EQ(cjk.y, 120);
    Vec2 ascii = b.MeasureText("f", 100, "ab", 0);
    // ASCII counts 0.55 of the font size: 2 * 55.
    EXPECT_FLOAT_EQ(ascii.x, 110);
    Vec2 wrapped = b.MeasureText("f", 10, "功德无量", 25);
    // Each character is 10 wide, so 25 holds two and the text takes two lines. The width is that
    // of the widest line, the height two lines of 12.
    EXPECT_FLOAT_EQ(wrapped.x, 20);
    EXPECT_FLOAT_EQ(wrapped.y, 24);
}

TEST(HeadlessAudio, ClipLengthFromWavAndVoicesEndOnTheBackendClock) {
    pbtest::TempDir dir;
    pbtest::WriteFile(dir.File("a.wav"), Wav(0.5));
    pbtest::WriteFile(dir.File("b.ogg"), "not really ogg");
    auto backend = std::make_unique<HeadlessBackend>();
    HeadlessBackend* b = backend.get();
    Engine engine(std::move(backend));
    IAudioDevice& audio = b->Audio();
    EXPECT_FALSE(audio.IsSilent());
    // Id 0 means failure, for clips here and for voices further down.
    EXPECT_EQ(audio.LoadClip(dir.File("missing.wav")), 0u);
    ClipId wav = audio.LoadClip(dir.File("a.wav"));
    ClipId ogg = audio.LoadClip(dir.File("b.ogg"));
    ASSERT_NE(wav, 0u);
    EXPECT_FLOAT_EQ(audio.ClipLength(wav), 0.5f);
    // No length can be read from this content, yet the clip loads and gets 0.1 s.
    EXPECT_FLOAT_EQ(audio.ClipLength(ogg), 0.1f);

    VoiceId once = audio.Play(wav, 0.8f, false);
    VoiceId looped = audio.Play(ogg, 1.0f, true);
    b->Step(20, 0.01);  // 0.2 s
    EXPECT_TRUE(audio.IsPlaying(once));
    audio.SetPaused(once, true);
    b->Step(50, 0.01);  // paused time does not count
    audio.SetPaused(once, false);
    EXPECT_TRUE(audio.IsPlaying(once));
    // 0.2 s before the pause and 0.31 s now pass the clip's 0.5 s.
    b->Step(31, 0.01);  // 0.51 s played
    EXPECT_FALSE(audio.IsPlaying(once));
    EXPECT_TRUE(audio.IsPlaying(looped));
    // Unloading stops even a looping voice, and the old id can no longer be played.
    audio.UnloadClip(ogg);
    EXPECT_FALSE(audio.IsPlaying(looped));
    EXPECT_EQ(audio.Play(ogg, 1, false), 0u);

    EXPECT_EQ(b->HeadlessAudio().PlayedFiles(), (std::vector<std::string>{dir.File("a.wav"), dir.File("b.ogg")}));
    // Records 0 and 1 are the two loads that worked; the missing file left none, so the first Play
    // is at index 2.
    const auto& first = b->HeadlessAudio().Records()[2];
    EXPECT_EQ(first.op, HeadlessAudioRecord::Op::Play);
    EXPECT_FLOAT_EQ(first.volume, 0.8f);
    EXPECT_FALSE(first.loop);
}

// Thousands of clicks in an automated run: memory stays bounded, the latest requests stay
// readable in order and the voices that ended are not kept.
TEST(HeadlessAudio, RecordIsBoundedAndKeepsTheLatestRequests) {
    pbtest::TempDir dir;
    pbtest::WriteFile(dir.File("click.wav"), Wav(0.05));
    double now = 0;
    // The device asks this callback for the time, so raising now is what ends voices. The variable
    // must outlive the device.
    HeadlessAudioDevice audio([&now] { return now; });
    ClipId click = audio.LoadClip(dir.File("click.wav"));
    ASSERT_NE(click, 0u);
    constexpr int kPlays = 3 * static_cast<int>(HeadlessAudioDevice::kMaxRecords);
    for (int i = 0; i < kPlays; ++i) {
        audio.Play(click, static_cast<float>(i % 100) / 100.f, false);
        now += 0.1;  // each click has ended before the next
    }
    const auto& records = audio.Records();
    EXPECT_LE(records.size(), HeadlessAudioDevice::kMaxRecords);
    // The lower bound leaves room for dropping old records in blocks, but of no more than half.
    EXPECT_GE(records.size(), HeadlessAudioDevice::kMaxRecords / 2);
    EXPECT_EQ(audio.DroppedRecords() + records.size(), static_cast<size_t>(kPlays) + 1);  // + the load
    EXPECT_FLOAT_EQ(records.back().volume, static_cast<float>((kPlays - 1) % 100) / 100.f);
    EXPECT_FLOAT_EQ(records[records.size() - 2].volume, static_cast<float>((kPlays - 2) % 100) / 100.f);
    EXPECT_EQ(audio.PlayingCount(), 0);
}

TEST(HeadlessBackend, RecordsWhatTheGameAskedAndKeepsTheLastFrame) {
    auto backend = std::make_unique<HeadlessBackend>();
    HeadlessBackend* b = backend.get();
    Engine engine(std::move(backend));
    // The hook holds x by reference, so setting it later changes the next frame's draw list and
    // forces a new present.
    float x = 1;
    engine.AddRenderHook([&x](DrawList& list) {
        DrawCommand c;
        c.rect = {x, 2, 3, 4};
        list.commands.push_back(c);
    });
    b->StartTextInput();
    b->StopTextInput();
    b->Step(3);
    // An unchanged frame is presented once and never again, however long it stays; an
    // exposed window is presented again once.
    EXPECT_EQ(b->PresentCount(), 1);
    x = 5;
    b->Step(1);
    EXPECT_EQ(b->PresentCount(), 2);
    b->Step(59);
    EXPECT_EQ(b->PresentCount(), 2);
    b->Step(2);
    EXPECT_EQ(b->PresentCount(), 2);
    b->ExposeWindow();
    EXPECT_TRUE(b->NeedsRedraw());
    b->Step(2);
    EXPECT_EQ(b->PresentCount(), 3);
    EXPECT_EQ(engine.PresentCount(), 3);
    EXPECT_FALSE(b->NeedsRedraw());
    ASSERT_EQ(b->LastDrawList().commands.size(), 1u);
    EXPECT_EQ(b->LastDrawList().commands[0].rect, (Rect{5, 2, 3, 4}));
    EXPECT_FALSE(b->TextInputActive());
    EXPECT_EQ(b->TextInputStarts(), 1);
    // 3 + 1 + 59 + 2 + 2 steps make 67 frames of the default 1/60 s; frames that were not
    // presented still advance the clock.
    EXPECT_NEAR(b->NowSeconds(), 67.0 / 60, 1e-9);
    EXPECT_FALSE(b->ReadPixel({0, 0}));
    LogCapture log;
    EXPECT_FALSE(b->SaveScreenshot("x.png"));
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(HeadlessBackend, TerminationSignalsQuitThroughTheQuitPath) {
    pbtest::ExpectSignalsQuitThroughTheQuitPath([] { return std::make_unique<HeadlessBackend>(); });
}

TEST(HeadlessBackend, SignalsAreLeftAloneUnlessAsked) {
    struct sigaction before {};
    // A null new action only reads the current handler, so the test itself changes nothing.
    sigaction(SIGTERM, nullptr, &before);
    HeadlessBackend backend;
    ASSERT_TRUE(backend.Init(BackendConfig{}));
    struct sigaction during {};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_EQ(during.sa_handler, before.sa_handler);
}
