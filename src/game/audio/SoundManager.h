// SoundManager: every sound of the game, on three tracks (background, effects, voice),
// each with its own volume (0..1) and mute, through a pool of reusable players over the
// engine's audio device.
//
// Sounds are `Sound` records looked up by name. The game registers nothing in advance:
// it plays by resource path (Play(localPath, track, loop, delay)); the clip is loaded on
// first use, registered under its path with the track and loop of that first play, and
// forgotten by CheckUnload once idle for 60 s (checked every 10 s of game time).
//
// Class-wide state, one manager per run: Create() makes it (with the device to play on),
// Reset() forgets everything (tests, a fresh app). Before Create, plays do nothing.
// Times are seconds of scaled game time (engine::Time::Now unless a clock is injected).
//
// Players: a player is busy from its play until its voice ends (or its delayed start is
// still pending). Two plays in quick succession get two players; the pool grows without
// limit and never shrinks. A record restarted while it plays points at the newer player
// and stands twice in the playing list; the earlier player plays out on its own. A play
// takes the first free player; within one moment of game time it looks only past the
// players the previous play found busy (a burst of taps in one frame would otherwise look
// at every busy player each time), so a voice that the device ends in the middle of a
// frame is reused from the next frame on.
//
// Device: null or silent (IsSilent) → one warning at Create and the game plays on; every
// call still runs its bookkeeping. Failure to load a clip by path plays nothing and logs
// nothing. Names and tracks that match nothing log the warnings quoted below.
//
// Not acted on (recorded only): fades, 3D placement, event triggers, streamed sounds
// (no URL audio on this engine: AddStreamSound records plays as pending forever).
//
// Main thread only.
//
// [SECTION] index: enums and Sound · manager set-up · play · mute/volume · frame step and
// unload · lookups and removal · test access
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"

namespace game {

// A sound's track.
enum class soundTrack { BackgroundSound = 0, EffectSound = 1, VoiceSound = 2 };
// A track selector.
enum class track { BackgroundSound = 0, EffectSound = 1, VoiceSound = 2, All = 3 };
enum class soundEventType { OnStart = 0, OnEnd = 1 };

[[nodiscard]] const char* ToString(soundTrack t);
[[nodiscard]] const char* ToString(track t);

// One registered sound. Owned by the manager's lists through shared_ptr, so a playing
// entry keeps its record alive even after it was removed from the lookup list.
struct Sound {
    engine::ClipId clip = 0;  // the sound data; 0 = none
    std::string name;         // lookup name; for sounds played by path, the path
    soundTrack track = soundTrack::EffectSound;
    bool loop = false;
    bool fadeIn = false;
    float timeToFadeIn = 0;
    float controllerFadeIn = 0;
    bool fadeOut = false;
    float timeToFadeOut = 0;
    bool _3D = false;
    engine::Vec3 v3Target;
    bool trigger = false;
    bool stream = false;
    std::string functionForTrigger;
    float timeToTrigger = 0;
    std::string language = "All";
    std::string URL;
    std::string nameInResourceFolder;
    bool isStreamSound = false;
    bool isResourceSound = false;
    int currentSource = -1;    // index of the player that plays it now or last; -1 none
    bool pauseEffect = false;  // exempt from the per-frame clean-up
    bool canShootEvent = false;
    float stopAt = 0;  // seconds after which the player stops; 0 = to the end
    float delayToPlay = 0;
    std::optional<double> lastPlayTime;  // game time of the last play by path
    bool ownsClip = false;               // loaded by path: the manager unloads it with the record

    void Stop();
    void Pause(bool value);
    Sound& SetEventTrigger(soundEventType type, std::string func);
    Sound& SetEventTriggerCustom(std::string func, float seconds);
};
using SoundPtr = std::shared_ptr<Sound>;

class SoundManager {
public:
    // Resolves a resource path ("Sound/Click/Click") to a file; none when missing.
    using FileResolver = std::function<std::optional<std::string>(const std::string& path)>;
    using Clock = std::function<double()>;
    // Runs `fn` every `seconds` of game time for the rest of the run (the frame service's
    // DelayLoop once it is wired; unset: the manager's own frame step keeps the period).
    using RepeatScheduler = std::function<void(float seconds, std::function<void()> fn)>;

    struct Setup {
        float bkgVolume = 1, efxVolume = 1, voiVolume = 1;
        bool useMultiLanguage = false;
        std::string startingLanguage;
        std::vector<std::string> allLanguages;
        int fpsInitial = 60;
    };

    // ---- [SECTION] set-up ---------------------------------------------------------------

    // Creation of the manager. `device` is not owned and must outlive the manager (or the
    // next Reset); null or silent logs one warning and plays nothing.
    static void Create(engine::IAudioDevice* device, const Setup& setup);
    static void Create(engine::IAudioDevice* device);
    [[nodiscard]] static bool IsCreated() { return _s.created; }
    static void Reset();

    static void SetFileResolver(FileResolver resolver);  // default: engine::Resources
    static void SetClock(Clock clock);                   // default: engine::Time::Now
    static void SetRepeatScheduler(RepeatScheduler scheduler);
    static void SetRandomSeed(uint32_t seed) { _s.rng.seed(seed); }

    // ---- [SECTION] play -----------------------------------------------------------------

    // Play by resource path, the game's only way to play. A missing resource: nothing.
    static SoundPtr Play(const std::string& localPath, soundTrack trackOfSound, bool loop, float delay);
    // Play a registered sound by name (from 0 s, to the end).
    static SoundPtr Play(const std::string& name, float delay = 0);
    static SoundPtr Play(const std::string& name, float delay, float playAt, float stopAt = -1);
    // Stops the player of every playing entry with that name.
    static void Stop(const std::string& name);
    static void Stop(soundTrack trackOfSound);
    static void StopAllSounds();
    static void PlayAllSounds();
    // Pauses or resumes every playing sound of `t` where it is (an advert over the game
    // holds the music and lets it go on afterwards).
    static void PauseTrack(soundTrack t, bool paused);

    // ---- [SECTION] mute and volume ------------------------------------------------------

    [[nodiscard]] static bool bkgMuted() { return _s.bkgMuted; }
    [[nodiscard]] static bool efxMuted() { return _s.efxMuted; }
    [[nodiscard]] static bool voiceMuted() { return _s.voiceMuted; }
    [[nodiscard]] static bool allMuted() { return _s.allMuted; }
    static void bkgMuted(bool value) { Mute(value, track::BackgroundSound); }
    static void efxMuted(bool value) { Mute(value, track::EffectSound); }
    static void voiceMuted(bool value) { Mute(value, track::VoiceSound); }
    static void allMuted(bool value) { Mute(value, track::All); }
    static void Mute(bool mute, track t);

    [[nodiscard]] static float backgroundVolume() { return _s.bkgVolumeHold; }
    [[nodiscard]] static float effectsVolume() { return _s.efxVolumeHold; }
    [[nodiscard]] static float voiceVolume() { return _s.voiceVolumeHold; }
    [[nodiscard]] static float allVolume() { return _s.allVolumeHold; }
    static void backgroundVolume(float v) { Volume(v, track::BackgroundSound); }
    static void effectsVolume(float v) { Volume(v, track::EffectSound); }
    static void voiceVolume(float v) { Volume(v, track::VoiceSound); }
    static void allVolume(float v) { Volume(v, track::All); }
    // Clamps to 0..1, stores the hold (All: every hold), then InternalVolume.
    static void Volume(float volume, track t);
    // Sets the volume of the players of the playing entries of a track (All: every one).
    static void InternalVolume(float volume, track t);

    [[nodiscard]] static const std::string& language() { return _s.currentLanguage; }
    // Accepts only a known language name; else the warning "Couldn't find …".
    static void language(const std::string& name);
    [[nodiscard]] static int fps() { return _s.fps; }
    static void fps(int value) { _s.fps = value < 2 ? 1 : value; }

    // ---- [SECTION] frame step and unload ------------------------------------------------

    // The per-frame clean-up (after every frame). The first call registers CheckUnload
    // every 10 s.
    static void LateUpdate();
    // Forgets every record whose player is idle and whose last play lies 60 s or more
    // back; records never played by path go at the first check once idle.
    static void CheckUnload();

    // ---- [SECTION] registration, lookups and removal ------------------------------------

    static SoundPtr AddSound(engine::ClipId clip, const std::string& name, soundTrack trackOfSound,
                             const std::string& lang = "All", bool loop = false, bool fadeIn = false,
                             float timeToFadeIn = 0, bool fadeOut = false, float timeToFadeOut = 0, bool is3D = false,
                             engine::Vec3 posFor3D = {}, bool isTrigger = false, float triggerTime = 0,
                             const std::string& functionForTrigger = {});
    static SoundPtr AddStreamSound(const std::string& url, const std::string& name, soundTrack trackOfSound,
                                   bool loop = false);
    static SoundPtr AddResourceSound(const std::string& resourcePath, const std::string& name, soundTrack trackOfSound,
                                     bool loop = false);
    static void RemoveSoundByName(const std::string& name);
    static void RemoveAllNormalSounds();
    static void RemoveAllStreamSounds();
    static void RemoveAllResourceSounds();
    static void RemoveAllSounds();

    [[nodiscard]] static SoundPtr GetSound(const std::string& clipName);
    [[nodiscard]] static std::vector<SoundPtr> GetSounds(const std::string& clipName);
    [[nodiscard]] static std::vector<SoundPtr> GetSounds(track t);
    [[nodiscard]] static std::vector<SoundPtr> GetSoundPlaying(const std::string& clipName);
    [[nodiscard]] static std::vector<SoundPtr> GetSoundPlaying(track t);

    // ---- [SECTION] test access ----------------------------------------------------------

    [[nodiscard]] static size_t PoolSize() { return _s.pool.size(); }
    [[nodiscard]] static size_t RegisteredCount() { return _s.allSounds.size(); }
    [[nodiscard]] static size_t PlayingCount() { return _s.allPlaying.size(); }
    // The voice of a player; 0 when it has none (yet).
    [[nodiscard]] static engine::VoiceId VoiceOf(int player);
    [[nodiscard]] static int CurrentPlaying() { return _s.currentPlaying; }

private:
    friend struct Sound;
    struct Player {
        engine::VoiceId voice = 0;
        engine::ClipId clip = 0;
        float volume = 1;
        bool loop = false;
        bool pending = false;  // start scheduled but not yet due
        double startAt = 0;
        double startedAt = 0;
        float playAt = 0;
    };

    static void DestroyRecord(const SoundPtr& sound);
    static void RemoveWhere(const std::function<bool(const Sound&)>& match);
    static bool IsBusy(const Player& player);
    static void StartPlayer(Player& player);
    static void StopPlayer(int index);
    static bool Muted(soundTrack t);
    static float Hold(soundTrack t);
    static double Now();
    static engine::IAudioDevice* Device() { return _s.device; }

    // The manager's whole class-wide state: Reset assigns a fresh one, so a field added
    // here can never outlive a reset.
    struct State {
        bool created = false;
        engine::IAudioDevice* device = nullptr;
        std::vector<SoundPtr> allSounds;
        std::vector<SoundPtr> allPlaying;
        std::vector<Player> pool;
        // Every player before freeFrom was busy at game time freeFromAt (see Players).
        size_t freeFrom = 0;
        double freeFromAt = -1;
        float bkgVolumeHold = 1, efxVolumeHold = 1, voiceVolumeHold = 1, allVolumeHold = 1;
        bool bkgMuted = false, efxMuted = false, voiceMuted = false, allMuted = false;
        int currentPlaying = -1;
        int fps = 60;
        bool useMultiLanguage = false;
        std::string currentLanguage;
        std::vector<std::string> allLanguages;
        bool unloadRegistered = false;
        double nextUnloadCheck = 0;
        bool ownUnloadTimer = false;
        FileResolver resolver;
        Clock clock;
        RepeatScheduler scheduler;
        std::mt19937 rng{12345u};
    };
    static State _s;
};

inline SoundManager::State SoundManager::_s;

}  // namespace game
