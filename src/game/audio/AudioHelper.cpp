/*
 * Turns clip names into resource paths on fixed tracks and passes them to SoundManager,
 * remembering only the background path so that the next track can stop it.
 */
#include "game/audio/AudioHelper.h"

#include "game/audio/SoundManager.h"
#include "game/data/PropertyId.h"

namespace game {

// The old music is stopped first, since the remembered path is about to be overwritten. The path
// is kept even when Play finds no file; stopping it later then matches no sound.
void AudioHelper::PlayBackground(const std::string& clipName) {
    StopBackground();
    std::string path = "Sound/Background/" + clipName;
    SoundManager::Play(path, soundTrack::BackgroundSound, true, 0.f);
    _s.playingBackground = std::move(path);
}

void AudioHelper::StopBackground() {
    if (!_s.playingBackground) return;
    SoundManager::Stop(*_s.playingBackground);
    _s.playingBackground.reset();
}

void AudioHelper::PlayEffectAudio(const std::string& effectId, bool loop, float delay) {
    SoundManager::Play("Sound/Effect/" + effectId, soundTrack::EffectSound, loop, delay);
}

void AudioHelper::PlaySoundEffectAudio(const std::string& soundEffect, bool loop, float delay) {
    SoundManager::Play("Sound/Click/" + soundEffect, soundTrack::VoiceSound, loop, delay);
}

void AudioHelper::ChangeMusic(bool mute) { SoundManager::bkgMuted(mute); }

void AudioHelper::ChangeEffect(bool mute) {
    SoundManager::efxMuted(mute);
    SoundManager::voiceMuted(mute);
}

// The stored switches mean "on" while the track calls take "mute", hence the test for 0:
// AudioToggle 0 mutes effects and voices, and any other value leaves them audible.
void AudioHelper::InitAudio() {
    const int audio = _s.toggleReader ? _s.toggleReader(PropertyId::AudioToggle) : 1;
    const int music = _s.toggleReader ? _s.toggleReader(PropertyId::MusicToggle) : 1;
    SoundManager::bkgMuted(music == 0);
    SoundManager::efxMuted(audio == 0);
    SoundManager::voiceMuted(audio == 0);
}

void AudioHelper::SetToggleReader(ToggleReader reader) { _s.toggleReader = std::move(reader); }

void AudioHelper::Reset() { _s = State{}; }

}  // namespace game
