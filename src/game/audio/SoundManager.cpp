// [SECTION] index: Sound · set-up and Reset · play · mute and volume · frame step and
// unload · registration, lookups and removal
#include "game/audio/SoundManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"

namespace game {

namespace {
constexpr float UnloadCheckSeconds = 10.f;
constexpr double IdleSecondsBeforeUnload = 60.0;

float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// Compares the numeric values, so the three tracks must have the same numbers in both enums.
// ToString(track) and Mute cast between them on the same condition.
bool TrackMatches(soundTrack of, track selector) {
    return selector == track::All || static_cast<int>(of) == static_cast<int>(selector);
}
}  // namespace

const char* ToString(soundTrack t) {
    switch (t) {
        case soundTrack::BackgroundSound: return "BackgroundSound";
        case soundTrack::EffectSound: return "EffectSound";
        case soundTrack::VoiceSound: return "VoiceSound";
    }
    return "?";
}

const char* ToString(track t) {
    if (t == track::All) return "All";
    return ToString(static_cast<soundTrack>(t));
}

// ---- Sound --------------------------------------------------------------------------------

void Sound::Stop() {
    if (currentSource >= 0) SoundManager::StopPlayer(currentSource);
}

void Sound::Pause(bool value) {
    if (currentSource < 0 || currentSource >= static_cast<int>(SoundManager::_s.pool.size())) return;
    auto& player = SoundManager::_s.pool[static_cast<size_t>(currentSource)];
    if (player.voice != 0 && SoundManager::_s.device) SoundManager::_s.device->SetPaused(player.voice, value);
}

Sound& Sound::SetEventTrigger(soundEventType type, std::string func) {
    functionForTrigger = std::move(func);
    canShootEvent = true;
    timeToTrigger = 0;
    // The end of a clip is known only once it is loaded; a sound without a clip, or another event
    // type, keeps 0.
    if (type == soundEventType::OnEnd && SoundManager::_s.device && clip != 0)
        timeToTrigger = SoundManager::_s.device->ClipLength(clip);
    return *this;
}

Sound& Sound::SetEventTriggerCustom(std::string func, float seconds) {
    functionForTrigger = std::move(func);
    canShootEvent = true;
    timeToTrigger = seconds;
    return *this;
}

// ---- set-up -------------------------------------------------------------------------------

void SoundManager::Create(engine::IAudioDevice* device, const Setup& setup) {
    _s.device = device;
    _s.created = true;
    // A missing device is no failure: the manager counts as created, and plays simply get no
    // voice.
    if (!device || device->IsSilent()) engine::Log::Warning("No audio device: the game runs without sound");
    _s.allPlaying.clear();
    _s.currentPlaying = -1;
    // The list of playing sounds was emptied above, so these calls set only the held levels that
    // later plays start with.
    Volume(setup.bkgVolume, track::BackgroundSound);
    Volume(setup.efxVolume, track::EffectSound);
    Volume(setup.voiVolume, track::VoiceSound);
    _s.useMultiLanguage = setup.useMultiLanguage;
    _s.allLanguages = setup.allLanguages;
    // A language chosen earlier is kept; the starting one fills in only when none is set.
    if (_s.useMultiLanguage && _s.currentLanguage.empty()) _s.currentLanguage = setup.startingLanguage;
    fps(setup.fpsInitial);
}

void SoundManager::Create(engine::IAudioDevice* device) { Create(device, Setup{}); }

void SoundManager::Reset() {
    // Voices stop before their clips are unloaded, and only clips marked as owned are unloaded,
    // leaving a clip handed in by a caller to that caller. The fresh State afterwards is not
    // created, so Play returns null until Create runs again.
    if (_s.device) {
        for (auto& player : _s.pool)
            if (player.voice != 0) _s.device->Stop(player.voice);
        for (auto& sound : _s.allSounds)
            if (sound->ownsClip && sound->clip != 0) _s.device->UnloadClip(sound->clip);
    }
    _s = State{};
}

void SoundManager::SetFileResolver(FileResolver resolver) { _s.resolver = std::move(resolver); }
void SoundManager::SetClock(Clock clock) { _s.clock = std::move(clock); }
void SoundManager::SetRepeatScheduler(RepeatScheduler scheduler) { _s.scheduler = std::move(scheduler); }

double SoundManager::Now() { return _s.clock ? _s.clock() : engine::Time::Now(); }

// ---- play ---------------------------------------------------------------------------------

SoundPtr SoundManager::Play(const std::string& localPath, soundTrack trackOfSound, bool loop, float delay) {
    // The path doubles as the record's name. The first play loads and registers the clip; later
    // ones find that record and keep its track and loop setting, whatever they pass, until
    // CheckUnload removes it.
    if (!_s.created) return nullptr;
    SoundPtr sound = GetSound(localPath);
    if (!sound) {
        if (!_s.device) return nullptr;
        std::optional<std::string> file =
            _s.resolver ? _s.resolver(localPath) : engine::Resources::FindFile(localPath, {".wav", ".ogg"});
        if (!file) return nullptr;
        engine::ClipId clip = _s.device->LoadClip(*file);
        if (clip == 0) return nullptr;
        // With no language chosen the record is marked "All", which passes the language test under
        // any later choice.
        sound = AddSound(clip, localPath, trackOfSound, _s.currentLanguage.empty() ? "All" : _s.currentLanguage, loop);
        // Loaded here, so DestroyRecord and Reset are the ones to unload it.
        sound->ownsClip = true;
    }
    Play(localPath, delay);
    // CheckUnload measures idle time from this moment, the start of the latest play by path, not
    // from its end.
    sound->lastPlayTime = Now();
    return sound;
}

SoundPtr SoundManager::Play(const std::string& name, float delay) { return Play(name, delay, 0.f, -1.f); }

SoundPtr SoundManager::Play(const std::string& name, float delay, float playAt, float stopAt) {
    if (!_s.created) return nullptr;
    // Several records may share one name and act as variants of the same sound, so all of them are
    // collected before one is picked.
    std::vector<SoundPtr> found;
    for (auto& s : _s.allSounds)
        if (s->name == name) found.push_back(s);
    if (found.empty()) {
        engine::Log::Warning("You sent the wrong name, there's none : " + name + " Sound");
        return nullptr;
    }

    auto languageOk = [](const Sound& s) { return s.language == _s.currentLanguage || s.language == "All"; };
    SoundPtr sound;
    if (found.size() > 1) {
        std::uniform_int_distribution<size_t> pick(0, found.size() - 1);
        size_t start = pick(_s.rng);
        if (_s.useMultiLanguage) {
            if (_s.allLanguages.empty())
                engine::Log::Warning("You are using Multi Language Feature, but you have no language created.");
            // Walks the variants in a ring from a random start and takes the first in a fitting
            // language. With three variants and start 2 the order is 2, 0, 1, so each is looked at
            // once.
            for (size_t i = 0; i < found.size(); ++i) {
                const SoundPtr& candidate = found[(start + i) % found.size()];
                if (languageOk(*candidate)) {
                    sound = candidate;
                    break;
                }
            }
            if (!sound) return nullptr;
        } else {
            sound = found[start];
        }
    } else {
        sound = found.front();
        // A lone record gets the same language test as a variant and is not played when it fails.
        if (_s.useMultiLanguage && !languageOk(*sound)) return nullptr;
    }

    engine::ClipId clip = sound->clip;
    // A resource sound is registered without a clip and loads it on its first play. If the load
    // fails the clip stays 0, so the next play tries again.
    if (sound->isResourceSound && clip == 0 && _s.device) {
        std::optional<std::string> file =
            _s.resolver ? _s.resolver(sound->nameInResourceFolder)
                        : engine::Resources::FindFile(sound->nameInResourceFolder, {".wav", ".ogg"});
        if (file) {
            clip = _s.device->LoadClip(*file);
            sound->clip = clip;
            sound->ownsClip = clip != 0;
        }
    }

    // freeFrom spares repeated plays at one clock reading from scanning the busy front of the pool
    // again. Once the time has moved on, voices may have ended by themselves, so the scan starts
    // over at 0.
    if (const double now = Now(); now != _s.freeFromAt) {
        _s.freeFrom = 0;
        _s.freeFromAt = now;
    }
    size_t free = _s.freeFrom;
    while (free < _s.pool.size() && IsBusy(_s.pool[free])) ++free;
    // The pool grows when every player is busy; no running sound is cut off to make room.
    if (free == _s.pool.size()) _s.pool.emplace_back();
    _s.freeFrom = free + 1;  // back to `free` below if this play leaves it idle after all
    const int index = static_cast<int>(free);
    Player& player = _s.pool[free];
    // A muted track still starts its voice, at volume 0, so that unmuting halfway through makes
    // the sound audible.
    player.volume = Muted(sound->track) ? 0.f : Hold(sound->track);
    if (sound->fadeIn) player.volume = 0.f;

    const float length = (_s.device && clip != 0) ? _s.device->ClipLength(clip) : 0.f;
    player.loop = sound->loop;
    // Zero means no early stop. With a clip of 3 s, a stopAt of 2 is kept, while 3, 5 or the
    // default -1 become 0; without a clip the length is 0, so nothing is kept.
    sound->stopAt = (stopAt > 0.f && stopAt < length) ? stopAt : 0.f;
    player.clip = clip;
    sound->currentSource = index;
    _s.currentPlaying = index;

    // A trigger time of -1 stands for the clip's end. For a clip of 2.5 s, -1 enables the event
    // and becomes 2.5, and -2 disables it and stays as it is.
    sound->canShootEvent = sound->timeToTrigger >= -1.f;
    if (sound->timeToTrigger == -1.f) sound->timeToTrigger = length;

    _s.allPlaying.push_back(sound);

    if (sound->isStreamSound) {
        // No streamed data ever arrives on this engine: the player waits, busy, forever.
        player.pending = true;
        // A start time that LateUpdate's comparison with the clock does not reach, so only a stop
        // releases the player.
        player.startAt = 1e300;
        return sound;
    }
    player.playAt = playAt;
    // A negative delay counts as none.
    player.startAt = Now() + std::max(0.f, delay);
    player.pending = true;
    // An undelayed sound starts within the call; a delayed one is left pending for LateUpdate,
    // which starts it on the first frame at or after startAt.
    if (delay <= 0.f) StartPlayer(player);
    if (!IsBusy(player)) _s.freeFrom = free;  // no voice (no device or clip): free at once
    return sound;
}

// Without a device or clip the voice is 0, and as pending is cleared too, IsBusy then reports the
// player as free.
void SoundManager::StartPlayer(Player& player) {
    player.pending = false;
    player.startedAt = Now();
    player.voice = (_s.device && player.clip != 0) ? _s.device->Play(player.clip, player.volume, player.loop) : 0;
}

// A player waiting out its delay has no voice yet but is already taken; without this test another
// play could claim it.
bool SoundManager::IsBusy(const Player& player) {
    if (player.pending) return true;
    return player.voice != 0 && _s.device && _s.device->IsPlaying(player.voice);
}

void SoundManager::StopPlayer(int index) {
    if (index < 0 || index >= static_cast<int>(_s.pool.size())) return;
    Player& player = _s.pool[static_cast<size_t>(index)];
    // Clearing pending cancels a sound whose delay has not run out.
    player.pending = false;
    if (player.voice != 0 && _s.device) _s.device->Stop(player.voice);
    player.voice = 0;
    // Lowers the search start so that this player can be reused at the same clock reading: with
    // freeFrom 5, stopping player 2 makes it 2. The clip is left set because PlayAllSounds
    // restarts from it.
    _s.freeFrom = std::min(_s.freeFrom, static_cast<size_t>(index));
}

// The records stay in allPlaying, so the loop is not disturbed; LateUpdate drops them once it
// finds their players idle.
void SoundManager::Stop(const std::string& name) {
    for (auto& s : _s.allPlaying)
        if (s->name == name) StopPlayer(s->currentSource);
}

void SoundManager::Stop(soundTrack trackOfSound) {
    for (auto& s : _s.allPlaying)
        if (s->track == trackOfSound) StopPlayer(s->currentSource);
}

// Busy players are stopped but keep their clip, whereas idle ones lose it. PlayAllSounds can
// therefore restart just the sounds that were running, provided it is called before LateUpdate
// clears the stopped players.
void SoundManager::StopAllSounds() {
    std::vector<SoundPtr> kept;
    for (auto& s : _s.allPlaying) {
        if (s->currentSource < 0) continue;  // no player: dropped
        Player& player = _s.pool[static_cast<size_t>(s->currentSource)];
        if (IsBusy(player)) StopPlayer(s->currentSource);
        else player.clip = 0;
        kept.push_back(s);
    }
    _s.allPlaying = std::move(kept);
}

void SoundManager::PauseTrack(soundTrack t, bool paused) {
    for (auto& s : _s.allPlaying)
        if (s->track == t) s->Pause(paused);
}

// Stops each player that still has a clip and starts it anew, so a running sound begins again and
// a delayed one starts at once.
void SoundManager::PlayAllSounds() {
    for (auto& s : _s.allPlaying) {
        if (s->currentSource < 0) continue;
        Player& player = _s.pool[static_cast<size_t>(s->currentSource)];
        if (player.clip == 0) continue;
        StopPlayer(s->currentSource);
        StartPlayer(player);
    }
}

// ---- mute and volume ----------------------------------------------------------------------

bool SoundManager::Muted(soundTrack t) {
    if (_s.allMuted) return true;
    switch (t) {
        case soundTrack::BackgroundSound: return _s.bkgMuted;
        case soundTrack::EffectSound: return _s.efxMuted;
        case soundTrack::VoiceSound: return _s.voiceMuted;
    }
    return false;
}

float SoundManager::Hold(soundTrack t) {
    switch (t) {
        case soundTrack::BackgroundSound: return _s.bkgVolumeHold;
        case soundTrack::EffectSound: return _s.efxVolumeHold;
        case soundTrack::VoiceSound: return _s.voiceVolumeHold;
    }
    return _s.allVolumeHold;
}

void SoundManager::Mute(bool mute, track t) {
    switch (t) {
        case track::BackgroundSound: _s.bkgMuted = mute; break;
        case track::EffectSound: _s.efxMuted = mute; break;
        case track::VoiceSound: _s.voiceMuted = mute; break;
        case track::All: _s.bkgMuted = _s.efxMuted = _s.voiceMuted = mute; break;
    }
    // Derived from the three switches, so muting the tracks one by one also sets it, and unmuting
    // any one of them clears it.
    _s.allMuted = _s.bkgMuted && _s.efxMuted && _s.voiceMuted;
    float volume = 0.f;
    // Muting leaves the held levels alone, which is what lets a track come back: with a hold of
    // 0.4 the players go to 0 on mute and to 0.4 again on unmute.
    if (!mute) volume = t == track::All ? _s.allVolumeHold : Hold(static_cast<soundTrack>(t));
    InternalVolume(volume, t);
}

void SoundManager::Volume(float volume, track t) {
    volume = Clamp01(volume);
    switch (t) {
        case track::BackgroundSound: _s.bkgVolumeHold = volume; break;
        case track::EffectSound: _s.efxVolumeHold = volume; break;
        case track::VoiceSound: _s.voiceVolumeHold = volume; break;
        // Setting all tracks overwrites their own holds too, so different levels set earlier are
        // not kept.
        case track::All: _s.bkgVolumeHold = _s.efxVolumeHold = _s.voiceVolumeHold = _s.allVolumeHold = volume; break;
    }
    // A muted track stays silent: the new hold is heard once it is unmuted.
    for (auto& s : _s.allPlaying) {
        if (!TrackMatches(s->track, t) || s->currentSource < 0) continue;
        Player& player = _s.pool[static_cast<size_t>(s->currentSource)];
        player.volume = Muted(s->track) ? 0.f : volume;
        if (player.voice != 0 && _s.device) _s.device->SetVolume(player.voice, player.volume);
    }
}

// Changes only what the players sound like now, not the holds. It does not look at the mute
// switches either; Mute has settled those before calling.
void SoundManager::InternalVolume(float volume, track t) {
    volume = Clamp01(volume);
    for (auto& s : _s.allPlaying) {
        if (!TrackMatches(s->track, t) || s->currentSource < 0) continue;
        Player& player = _s.pool[static_cast<size_t>(s->currentSource)];
        player.volume = volume;
        if (player.voice != 0 && _s.device) _s.device->SetVolume(player.voice, volume);
    }
}

void SoundManager::language(const std::string& name) {
    // An unlisted name changes nothing. A listed one affects the choice made by later plays, while
    // sounds already running carry on.
    if (std::find(_s.allLanguages.begin(), _s.allLanguages.end(), name) == _s.allLanguages.end()) {
        engine::Log::Warning("Couldn't find " + name + " language. Please check the typo.");
        return;
    }
    _s.currentLanguage = name;
}

// ---- frame step and unload ----------------------------------------------------------------

void SoundManager::LateUpdate() {
    if (!_s.created) return;
    // One clock reading serves the delayed starts, the stop points and the unload timer of this
    // frame.
    const double now = Now();
    // Done on the first frame, not in Create, so a scheduler may still be installed between the
    // two. Without one, the manager keeps its own timer, first due 10 s later.
    if (!_s.unloadRegistered) {
        _s.unloadRegistered = true;
        if (_s.scheduler) {
            _s.scheduler(UnloadCheckSeconds, [] { CheckUnload(); });
        } else {
            _s.ownUnloadTimer = true;
            _s.nextUnloadCheck = now + UnloadCheckSeconds;
        }
    }

    // Delayed starts come first, so a player that gets no voice is cleared by the next loop in the
    // same frame.
    for (auto& player : _s.pool)
        if (player.pending && player.startAt <= now) StartPlayer(player);

    for (auto& player : _s.pool) {
        if (!IsBusy(player) && player.clip != 0) {
            player.clip = 0;
            player.voice = 0;
        }
    }

    std::vector<SoundPtr> kept;
    kept.reserve(_s.allPlaying.size());
    for (auto& s : _s.allPlaying) {
        // Kept whatever its player is doing, so an idle player does not drop the sound from the
        // list.
        if (s->pauseEffect) {
            kept.push_back(s);
            continue;
        }
        // Without a player there is nothing to time or stop; only a looping sound keeps its place.
        if (s->currentSource < 0) {
            if (s->loop) kept.push_back(s);
            continue;
        }
        Player& player = _s.pool[static_cast<size_t>(s->currentSource)];
        // playAt counts as time already elapsed. With startedAt 10, playAt 1 and stopAt 3, the
        // stop comes at 12, as 12 - 10 + 1 = 3. The player is then idle, so the test below drops
        // the sound in the same pass.
        if (s->stopAt > 0.f && !player.pending && now - player.startedAt + player.playAt >= s->stopAt)
            StopPlayer(s->currentSource);
        if (!IsBusy(player)) {
            player.clip = 0;
            player.voice = 0;
            continue;
        }
        kept.push_back(s);
    }
    _s.allPlaying = std::move(kept);
    _s.freeFrom = 0;  // the frame's starts and stops may have freed any player

    // One check per frame at most: a long frame never runs it twice.
    if (_s.ownUnloadTimer && now >= _s.nextUnloadCheck) {
        while (_s.nextUnloadCheck <= now) _s.nextUnloadCheck += UnloadCheckSeconds;
        // The due time has already been moved past now: due at 20 with now at 47, it steps through
        // 30 and 40 to 50, and the check runs once.
        CheckUnload();
    }
}

void SoundManager::CheckUnload() {
    const double now = Now();
    // Collected first and destroyed afterwards, because DestroyRecord erases from the list being
    // walked.
    std::vector<SoundPtr> idle;
    for (auto& s : _s.allSounds) {
        bool busy = s->currentSource >= 0 && s->currentSource < static_cast<int>(_s.pool.size()) &&
                    IsBusy(_s.pool[static_cast<size_t>(s->currentSource)]);
        if (busy) continue;
        // A sound last played by path at 100 stays at a check at 155 and goes at one at 165. A
        // record without a play time goes at the first check that finds it idle.
        if (!s->lastPlayTime || now - *s->lastPlayTime >= IdleSecondsBeforeUnload) idle.push_back(s);
    }
    for (auto& s : idle) DestroyRecord(s);
}

// ---- registration, lookups and removal ----------------------------------------------------

SoundPtr SoundManager::AddSound(engine::ClipId clip, const std::string& name, soundTrack trackOfSound,
                                const std::string& lang, bool loop, bool fadeIn, float timeToFadeIn, bool fadeOut,
                                float timeToFadeOut, bool is3D, engine::Vec3 posFor3D, bool isTrigger,
                                float triggerTime, const std::string& functionForTrigger) {
    // Duplicate names are accepted: Play(name) treats them as variants to choose from. Nothing is
    // loaded or started here.
    auto s = std::make_shared<Sound>();
    s->clip = clip;
    s->name = name;
    s->track = trackOfSound;
    s->language = lang;
    s->loop = loop;
    s->fadeIn = fadeIn;
    s->timeToFadeIn = timeToFadeIn;
    s->fadeOut = fadeOut;
    s->timeToFadeOut = timeToFadeOut;
    s->_3D = is3D;
    s->v3Target = posFor3D;
    s->trigger = isTrigger;
    s->timeToTrigger = triggerTime;
    s->functionForTrigger = functionForTrigger;
    _s.allSounds.push_back(s);
    return s;
}

SoundPtr SoundManager::AddStreamSound(const std::string& url, const std::string& name, soundTrack trackOfSound,
                                      bool loop) {
    SoundPtr s = AddSound(0, name, trackOfSound, "All", loop);
    s->URL = url;
    s->isStreamSound = true;
    return s;
}

SoundPtr SoundManager::AddResourceSound(const std::string& resourcePath, const std::string& name,
                                        soundTrack trackOfSound, bool loop) {
    // The clip is 0 for now; the first play loads it from resourcePath, which may differ from the
    // name used to play it.
    SoundPtr s = AddSound(0, name, trackOfSound, "All", loop);
    s->nameInResourceFolder = resourcePath;
    s->isResourceSound = true;
    return s;
}

// Pass a pointer that is not itself an element of allSounds or allPlaying: std::erase goes on
// comparing with it while it moves the elements. The callers hold copies in a list of their own.
void SoundManager::DestroyRecord(const SoundPtr& sound) {
    if (sound->ownsClip && sound->clip != 0 && _s.device) {
        // Players let go of the clip before it is unloaded, so that a delayed start or
        // PlayAllSounds does not hand the device an unloaded id.
        for (auto& player : _s.pool)
            if (player.clip == sound->clip) player.clip = 0;
        _s.device->UnloadClip(sound->clip);
    }
    // Others may still hold the record, so it is left without a clip rather than with a stale id.
    sound->clip = 0;
    sound->ownsClip = false;
    std::erase(_s.allSounds, sound);
    std::erase(_s.allPlaying, sound);
}

// Matches are gathered before any is destroyed, since destroying one changes allSounds under the
// loop.
void SoundManager::RemoveWhere(const std::function<bool(const Sound&)>& match) {
    std::vector<SoundPtr> matching;
    for (auto& s : _s.allSounds)
        if (match(*s)) matching.push_back(s);
    for (auto& s : matching) DestroyRecord(s);
}

void SoundManager::RemoveSoundByName(const std::string& name) {
    RemoveWhere([&](const Sound& s) { return s.name == name; });
}
void SoundManager::RemoveAllNormalSounds() {
    // Sounds loaded by path count as normal here, as they carry neither flag.
    RemoveWhere([](const Sound& s) { return !s.isStreamSound && !s.isResourceSound; });
}
void SoundManager::RemoveAllStreamSounds() {
    RemoveWhere([](const Sound& s) { return s.isStreamSound; });
}
void SoundManager::RemoveAllResourceSounds() {
    RemoveWhere([](const Sound& s) { return s.isResourceSound; });
}
void SoundManager::RemoveAllSounds() {
    RemoveWhere([](const Sound&) { return true; });
    _s.allPlaying.clear();
}

// Returns the first record registered under the name. It logs nothing on a miss, because Play by
// path uses a miss as its signal to load the file.
SoundPtr SoundManager::GetSound(const std::string& clipName) {
    for (auto& s : _s.allSounds)
        if (s->name == clipName) return s;
    return nullptr;
}

namespace {
// An empty result is returned as well as logged, so callers need no null check on the list.
std::vector<SoundPtr> ByName(const std::vector<SoundPtr>& list, const std::string& name) {
    std::vector<SoundPtr> out;
    for (auto& s : list)
        if (s->name == name) out.push_back(s);
    if (out.empty()) engine::Log::Warning("There's no: " + name + " AudioClip set. Check the typo");
    return out;
}
std::vector<SoundPtr> ByTrack(const std::vector<SoundPtr>& list, track t) {
    std::vector<SoundPtr> out;
    for (auto& s : list)
        if (TrackMatches(s->track, t)) out.push_back(s);
    if (out.empty()) engine::Log::Warning(std::string("There's no: ") + ToString(t) + " Track set. Check the typo");
    return out;
}
}  // namespace

std::vector<SoundPtr> SoundManager::GetSounds(const std::string& clipName) { return ByName(_s.allSounds, clipName); }
std::vector<SoundPtr> SoundManager::GetSounds(track t) { return ByTrack(_s.allSounds, t); }
std::vector<SoundPtr> SoundManager::GetSoundPlaying(const std::string& clipName) {
    return ByName(_s.allPlaying, clipName);
}
std::vector<SoundPtr> SoundManager::GetSoundPlaying(track t) { return ByTrack(_s.allPlaying, t); }

engine::VoiceId SoundManager::VoiceOf(int player) {
    // Also 0 for a valid player that is idle or still waiting for its delay, so 0 does not prove a
    // bad index.
    if (player < 0 || player >= static_cast<int>(_s.pool.size())) return 0;
    return _s.pool[static_cast<size_t>(player)].voice;
}

}  // namespace game
