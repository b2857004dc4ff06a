/*
 * Drives SoundManager and AudioHelper against a fake audio device, a clock moved by hand and a
 * resolver that knows four files, so pooling, track volumes, delays and unloading can be checked
 * without sound or waiting. Both classes keep their state in statics, so the fixture resets them
 * before and after each test. A test starts plays, moves the clock, and lets LateUpdate do the
 * per-frame work. Results are read from the device's voices and counters and from SoundManager's
 * own counts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/Log.h"
#include "game/audio/AudioHelper.h"
#include "game/audio/FakeAudioDevice.h"
#include "game/audio/SoundManager.h"
#include "game/data/PropertyId.h"

using engine::LogCapture;
using engine::LogLevel;
using game::AudioHelper;
using game::SoundManager;
using game::soundTrack;
using game::track;

namespace {

// SoundManager is given lambdas that capture this and a pointer to the device member, so TearDown
// resets it while both are still alive.
class SoundManagerTest : public ::testing::Test {
protected:
    // Reset has to come first, because the clock, resolver and device are installed after it.
    // Calling SetUp again inside a test gives fresh managers, but _now and the device's old voices
    // carry over.
    void SetUp() override {
        SoundManager::Reset();
        AudioHelper::Reset();
        SoundManager::SetClock([this] { return _now; });
        // A path outside _files resolves to nullopt and so plays the part of a missing resource;
        // "Sound/Click/3" becomes "/assets/Sound/Click/3.wav".
        SoundManager::SetFileResolver([this](const std::string& path) -> std::optional<std::string> {
            if (!_files.count(path)) return std::nullopt;
            return "/assets/" + path + ".wav";
        });
        SoundManager::Create(&device);
    }
    void TearDown() override {
        SoundManager::Reset();
        AudioHelper::Reset();
    }

    // Runs frames of one second each until game time `to`.
    void RunUntil(double to) {
        // Time moves in whole steps, so it can pass the target: from 0.25, RunUntil(1) ends at
        // 1.25. If the target is already reached, no frame runs at all.
        while (_now < to) {
            _now += 1.0;
            SoundManager::LateUpdate();
        }
    }
    // Follows the sound's current player to its voice and reads the volume the device really got.
    // A voice unknown to the device makes at() throw, so the test fails instead of reading a
    // default.
    float VolumeOf(const game::SoundPtr& sound) {
        return device.voices.at(SoundManager::VoiceOf(sound->currentSource)).volume;
    }

    gametest::FakeAudioDevice device;
    // Game time in seconds. Tests may also change it directly to move time without running a
    // frame.
    double _now = 0;
    std::set<std::string> _files = {"Sound/Click/Click", "Sound/Click/3", "Sound/Background/Bg", "Sound/Effect/Effect"};
};

TEST_F(SoundManagerTest, QuickClicksOverlapOnTwoPlayersAndFreedPlayersAreReused) {
    // Both clicks fall at time 0, so the first is still sounding when the second looks for a
    // player, and a second player is made.
    AudioHelper::PlaySoundEffectAudio("Click");
    AudioHelper::PlaySoundEffectAudio("Click");
    EXPECT_EQ(SoundManager::PoolSize(), 2u);
    EXPECT_EQ(device.PlayingCount(), 2);
    EXPECT_EQ(device.loads, 1) << "one path is loaded once and registered once";
    EXPECT_EQ(SoundManager::RegisteredCount(), 1u);
    EXPECT_EQ(SoundManager::PlayingCount(), 2u) << "the same record stands twice while both play";

    // This ends the voices on the device alone; the records still count as playing until the frame
    // run by RunUntil(1) notices.
    device.FinishAll();
    RunUntil(1);
    EXPECT_EQ(SoundManager::PlayingCount(), 0u);
    AudioHelper::PlaySoundEffectAudio("Click");
    EXPECT_EQ(SoundManager::PoolSize(), 2u) << "a stopped player is free again; the pool never shrinks";
    // CurrentPlaying() is a player index, not a count: the new click took player 0 again.
    EXPECT_EQ(SoundManager::CurrentPlaying(), 0);
}

// In the last case no LateUpdate runs after the voices end, so the play itself has to notice that
// the clock moved and look at the players again.
TEST_F(SoundManagerTest, APlayerFreedWithinAFrameIsReusedThere) {
    const struct {
        const char* what;
        std::function<void()> free;
    } cases[] = {
        {"stopped", [] { SoundManager::Stop("Sound/Click/Click"); }},
        {"ended, then the frame step",
         [this] {
             device.FinishAll();
             SoundManager::LateUpdate();
         }},
        {"ended, then time moved on",
         [this] {
             device.FinishAll();
             _now += 0.25;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends what the previous case left sounding and runs one frame, so each case begins with
        // no busy player. The pool then stays at two through all the cases.
        device.FinishAll();
        RunUntil(_now + 1);
        AudioHelper::PlaySoundEffectAudio("Click");
        AudioHelper::PlaySoundEffectAudio("Click");
        ASSERT_EQ(device.PlayingCount(), 2);
        // Whether this frees one player or both, the third click must fit into the existing two.
        c.free();
        AudioHelper::PlaySoundEffectAudio("Click");
        EXPECT_EQ(SoundManager::PoolSize(), 2u);
    }
}

TEST_F(SoundManagerTest, ABurstOfPlaysInOneFrameAsksAboutEachBusyPlayerOnce) {
    constexpr int kPlays = 2000;
    for (int i = 0; i < kPlays; ++i) AudioHelper::PlaySoundEffectAudio("Click");
    EXPECT_EQ(SoundManager::PoolSize(), static_cast<size_t>(kPlays));
    // Asking about every busy player on each play would take 0 + 1 + ... + 1999 = 1,999,000 calls.
    // The limit here is 6,000, which can be met only if a busy answer is remembered within the
    // frame.
    EXPECT_LT(device.isPlayingCalls, 3 * kPlays) << "each play looked at every busy player again";
}

TEST_F(SoundManagerTest, PlaysThatGetNoVoiceShareOnePlayer) {
    // A silent device hands out no voice, so a player is not busy after its play and the next
    // click takes the same one. Without that rule the pool would grow with each unheard click.
    device.silent = true;
    for (int i = 0; i < 3; ++i) AudioHelper::PlaySoundEffectAudio("Click");
    EXPECT_EQ(SoundManager::PoolSize(), 1u);
}

TEST_F(SoundManagerTest, StoredSwitchesDecideTheVolumeOfNewSounds) {
    struct Case {
        int music, audio;
        float bg, effect, click;
        bool allMuted;
    };
    // The music switch governs the background track, and the audio switch governs both effects and
    // voices. allMuted is true only when both are off.
    const Case cases[] = {
        {1, 1, 1, 1, 1, false},
        {1, 0, 1, 0, 0, false},
        {0, 1, 0, 1, 1, false},
        {0, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "music " << c.music << " audio " << c.audio);
        // Clears the mutes of the previous case. Voices from earlier cases stay in the device, but
        // VolumeOf looks up the sound's current voice, so they don't disturb the result.
        SetUp();
        // The reader must be in place before InitAudio, which turns the stored switches into
        // mutes. An id other than MusicToggle gets the audio value.
        AudioHelper::SetToggleReader([&](int id) { return id == game::PropertyId::MusicToggle ? c.music : c.audio; });
        AudioHelper::InitAudio();
        EXPECT_EQ(SoundManager::allMuted(), c.allMuted);
        AudioHelper::PlayBackground("Bg");
        auto effect = SoundManager::Play("Sound/Effect/Effect", soundTrack::EffectSound, false, 0);
        auto click = SoundManager::Play("Sound/Click/Click", soundTrack::VoiceSound, false, 0);
        EXPECT_FLOAT_EQ(VolumeOf(SoundManager::GetSound("Sound/Background/Bg")), c.bg);
        EXPECT_FLOAT_EQ(VolumeOf(effect), c.effect);
        EXPECT_FLOAT_EQ(VolumeOf(click), c.click);
    }
}

TEST_F(SoundManagerTest, WithoutAReaderBothSwitchesReadOn) {
    // Starting from muted tracks proves that InitAudio switches them on, rather than leaving a
    // default untouched.
    SoundManager::Mute(true, track::All);
    AudioHelper::InitAudio();
    EXPECT_FALSE(SoundManager::bkgMuted());
    EXPECT_FALSE(SoundManager::efxMuted());
    EXPECT_FALSE(SoundManager::voiceMuted());
}

// A track's hold is the volume set for it. Muting sends 0 to the device but keeps the hold, so
// unmuting can bring it back.
TEST_F(SoundManagerTest, MutingATrackSilencesWhatPlaysAtOnceAndUnmutingRestoresItsHold) {
    AudioHelper::PlayBackground("Bg");
    auto bg = SoundManager::GetSound("Sound/Background/Bg");
    auto click = SoundManager::Play("Sound/Click/Click", soundTrack::VoiceSound, false, 0);

    // The argument is the muted state, not the switch: true silences the music and false brings it
    // back.
    AudioHelper::ChangeMusic(true);
    EXPECT_FLOAT_EQ(VolumeOf(bg), 0.f);
    EXPECT_FLOAT_EQ(VolumeOf(click), 1.f) << "other tracks keep their volume";
    AudioHelper::ChangeMusic(false);
    EXPECT_FLOAT_EQ(VolumeOf(bg), 1.f);

    // With a hold other than 1, a wrong reset to full volume on unmuting would show.
    SoundManager::backgroundVolume(0.25f);
    AudioHelper::ChangeMusic(true);
    AudioHelper::ChangeMusic(false);
    EXPECT_FLOAT_EQ(VolumeOf(bg), 0.25f);

    // One call mutes two tracks, effects and voices; the click belongs to the voice track.
    AudioHelper::ChangeEffect(true);
    EXPECT_TRUE(SoundManager::efxMuted());
    EXPECT_TRUE(SoundManager::voiceMuted());
    EXPECT_FLOAT_EQ(VolumeOf(click), 0.f);
    SoundManager::voiceVolume(0.5f);
    EXPECT_FLOAT_EQ(VolumeOf(click), 0.f) << "a new hold on a muted track is heard only after unmuting";
    AudioHelper::ChangeEffect(false);
    EXPECT_FLOAT_EQ(VolumeOf(click), 0.5f);
}

TEST_F(SoundManagerTest, VolumesAreClampedAndFpsNeverBelowOne) {
    // Each pair is the value set and the value read back: -1 becomes 0, 7 becomes 1, and values
    // from 0 to 1 pass unchanged.
    const std::pair<float, float> volumes[] = {{-1.f, 0.f}, {0.f, 0.f}, {0.4f, 0.4f}, {1.f, 1.f}, {7.f, 1.f}};
    for (auto [in, out] : volumes) {
        SoundManager::effectsVolume(in);
        EXPECT_FLOAT_EQ(SoundManager::effectsVolume(), out) << in;
    }
    SoundManager::allVolume(0.3f);
    EXPECT_FLOAT_EQ(SoundManager::backgroundVolume(), 0.3f);
    EXPECT_FLOAT_EQ(SoundManager::voiceVolume(), 0.3f);

    // The frame rate has a floor of 1, so -5 and 0 both become 1.
    const std::pair<int, int> fps[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {60, 60}};
    for (auto [in, out] : fps) {
        SoundManager::fps(in);
        EXPECT_EQ(SoundManager::fps(), out) << in;
    }
}

// The resolver is asked before anything is created, so a miss leaves no record, player or voice
// behind. This play by path stays quiet, unlike the play by registered name, which warns about an
// unknown name.
TEST_F(SoundManagerTest, AMissingResourcePlaysNothingLogsNothingAndRegistersNothing) {
    LogCapture log;
    EXPECT_EQ(SoundManager::Play("Sound/Click/404", soundTrack::VoiceSound, false, 0), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(SoundManager::RegisteredCount(), 0u);
    EXPECT_EQ(SoundManager::PoolSize(), 0u);
    EXPECT_TRUE(device.voices.empty());
}

TEST_F(SoundManagerTest, AnIdleSoundIsUnloadedAtTheTenSecondCheckAfterAMinuteAndReloadedOnNextPlay) {
    SoundManager::LateUpdate();         // first frame at 0 s: checks at 10, 20, ... s
    AudioHelper::PlayBackground("Bg");  // loops: never idle
    AudioHelper::PlaySoundEffectAudio("3");
    device.FinishAll();
    // The frame at 50 s includes a check, which shows that a check alone does not unload a sound
    // that has been idle for less than a minute.
    RunUntil(50);
    EXPECT_NE(SoundManager::GetSound("Sound/Click/3"), nullptr) << "50 s idle: still registered";
    RunUntil(59);
    EXPECT_NE(SoundManager::GetSound("Sound/Click/3"), nullptr) << "no check between 50 and 60";
    RunUntil(60);
    EXPECT_EQ(SoundManager::GetSound("Sound/Click/3"), nullptr);
    EXPECT_EQ(device.clips.size(), 1u) << "the clip is released; the playing music stays";
    EXPECT_NE(SoundManager::GetSound("Sound/Background/Bg"), nullptr);

    AudioHelper::PlaySoundEffectAudio("3");
    // Three loads: the music, the click, and the click again after its clip was released.
    EXPECT_EQ(device.loads, 3);
    EXPECT_EQ(device.PlayingCount(), 2);
}

// The scheduler must be injected before the first LateUpdate, since the check is handed over
// there. The test keeps the callback and runs it by hand.
TEST_F(SoundManagerTest, AnInjectedSchedulerReceivesTheUnloadCheckOnTheFirstFrame) {
    std::vector<float> periods;
    std::function<void()> check;
    SoundManager::SetRepeatScheduler([&](float seconds, std::function<void()> fn) {
        periods.push_back(seconds);
        check = std::move(fn);
    });
    AudioHelper::PlaySoundEffectAudio("Click");
    SoundManager::LateUpdate();
    SoundManager::LateUpdate();
    // Two frames have run but there is one entry, so the check is handed over once and not on each
    // frame.
    ASSERT_EQ(periods, std::vector<float>{10.f});
    device.FinishAll();
    // Jumps straight to the idle limit; the frame that follows would unload the click if
    // SoundManager still ran its own checks.
    _now = 60;
    SoundManager::LateUpdate();
    EXPECT_EQ(SoundManager::RegisteredCount(), 1u) << "only the scheduler runs the check";
    check();
    EXPECT_EQ(SoundManager::RegisteredCount(), 0u);
}

TEST_F(SoundManagerTest, PlayBackgroundStopsTheMusicBeforeStartingTheNext) {
    AudioHelper::PlayBackground("Bg");
    // Voices are compared rather than players, because a stopped player may be taken again for the
    // next music.
    const engine::VoiceId first = SoundManager::VoiceOf(SoundManager::CurrentPlaying());
    AudioHelper::PlayBackground("Bg");
    const engine::VoiceId second = SoundManager::VoiceOf(SoundManager::CurrentPlaying());
    EXPECT_NE(first, second);
    EXPECT_FALSE(device.IsPlaying(first));
    EXPECT_TRUE(device.IsPlaying(second));
    EXPECT_TRUE(device.voices.at(second).loop);
    ASSERT_TRUE(AudioHelper::PlayingBackground().has_value());
    EXPECT_EQ(*AudioHelper::PlayingBackground(), "Sound/Background/Bg");

    AudioHelper::StopBackground();
    EXPECT_FALSE(device.IsPlaying(second));
    EXPECT_FALSE(AudioHelper::PlayingBackground().has_value());
}

// The first play of a path creates its record. Later plays get that record back, and their track
// and loop arguments have no effect.
TEST_F(SoundManagerTest, APathKeepsTheTrackAndLoopOfItsFirstPlay) {
    SoundManager::Play("Sound/Click/Click", soundTrack::VoiceSound, false, 0);
    auto again = SoundManager::Play("Sound/Click/Click", soundTrack::BackgroundSound, true, 0);
    EXPECT_EQ(again->track, soundTrack::VoiceSound);
    EXPECT_FALSE(again->loop);
}

TEST_F(SoundManagerTest, ADelayedPlayStartsWhenItsTimeHasCome) {
    // The player is reserved at once, but its voice starts in the frame that reaches 2 s. At 1 s
    // the device therefore holds the click's voice alone.
    AudioHelper::PlayEffectAudio("Effect", false, 2.f);
    EXPECT_TRUE(device.voices.empty());
    AudioHelper::PlaySoundEffectAudio("Click");
    EXPECT_EQ(SoundManager::PoolSize(), 2u) << "a player waiting for its start is busy";
    RunUntil(1);
    EXPECT_EQ(device.voices.size(), 1u);
    RunUntil(2);
    EXPECT_EQ(device.voices.size(), 2u);
}

TEST_F(SoundManagerTest, StopAtEndsAPlayerOnceItsPositionIsReached) {
    // Registers a clip under a plain name, so the play below finds it without the file resolver.
    auto bg = SoundManager::AddSound(device.LoadClip("x"), "Drone", soundTrack::BackgroundSound, "All", true);
    SoundManager::Play("Drone", 0.f, 0.f, 1.5f);
    const engine::VoiceId voice = SoundManager::VoiceOf(bg->currentSource);
    RunUntil(1);
    EXPECT_TRUE(device.IsPlaying(voice));
    // The stop position is compared once per frame, so a stop at 1.5 takes effect in the frame at
    // 2 s.
    RunUntil(2);
    EXPECT_FALSE(device.IsPlaying(voice));

    SoundManager::Play("Drone", 0.f, 0.f, 99.f);  // beyond the clip: plays to the end
    // A stopAt of 0 means that no stop position is set.
    EXPECT_FLOAT_EQ(bg->stopAt, 0.f);
}

// Each failed lookup gives an empty result or changes nothing, and leaves one warning that names
// what was asked for.
TEST_F(SoundManagerTest, NamesAndTracksThatMatchNothingAreLoggedWithTheirFixedText) {
    LogCapture log;
    EXPECT_EQ(SoundManager::Play("Nope"), nullptr);
    EXPECT_TRUE(SoundManager::GetSounds("Nope").empty());
    EXPECT_TRUE(SoundManager::GetSoundPlaying(track::EffectSound).empty());
    SoundManager::language("Klingon");
    EXPECT_TRUE(log.Has(LogLevel::Warning, "You sent the wrong name, there's none : Nope Sound"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "There's no: Nope AudioClip set. Check the typo"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "There's no: EffectSound Track set. Check the typo"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Couldn't find Klingon language. Please check the typo."));
}

TEST_F(SoundManagerTest, WithoutADeviceOrWithASilentOneTheGameWarnsOnceAndPlaysOn) {
    for (bool silentDevice : {false, true}) {
        SCOPED_TRACE(silentDevice ? "silent device" : "no device");
        // Drops the fixture's device, so the clock and resolver are installed anew; this resolver
        // accepts every path.
        SoundManager::Reset();
        SoundManager::SetClock([this] { return _now; });
        SoundManager::SetFileResolver([](const std::string& p) { return std::optional<std::string>(p); });
        gametest::FakeAudioDevice silent;
        silent.silent = true;
        LogCapture log;
        SoundManager::Create(silentDevice ? &silent : nullptr);
        // Three rounds of 30 s carry the clock past several unload checks and the one-minute idle
        // limit, and none of them may add a log entry.
        for (int i = 0; i < 3; ++i) {
            AudioHelper::PlayBackground("Bg");
            AudioHelper::PlaySoundEffectAudio("Click");
            AudioHelper::ChangeMusic(i % 2 == 0);
            RunUntil(_now + 30);
        }
        AudioHelper::StopBackground();
        EXPECT_EQ(log.Count(LogLevel::Warning, "No audio device: the game runs without sound"), 1);
        EXPECT_EQ(log.Entries().size(), 1u);
        // The silent device goes out of scope at the end of this round, so SoundManager must let
        // go of it first.
        SoundManager::Reset();
    }
}

TEST_F(SoundManagerTest, BeforeCreationPlaysAreIgnored) {
    // Undoes the Create from SetUp. Unlike Create with a null device, this state gives no player
    // at all, and AudioHelper has to cope with the null sound it gets back.
    SoundManager::Reset();
    EXPECT_EQ(SoundManager::Play("Sound/Click/Click", soundTrack::VoiceSound, false, 0), nullptr);
    AudioHelper::PlayBackground("Bg");
    SoundManager::LateUpdate();
    EXPECT_TRUE(device.voices.empty());
}

}  // namespace
