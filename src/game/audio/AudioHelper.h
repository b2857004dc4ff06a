// AudioHelper: the game's one way to play sound. It fixes the resource folder and the
// track of each kind of sound and maps the two sound switches of the settings onto the
// track mutes of the SoundManager.
//
//   PlayBackground("Bg")          "Sound/Background/Bg", background track, looping
//   PlayEffectAudio("Effect")     "Sound/Effect/Effect", effect track
//   PlaySoundEffectAudio("Click") "Sound/Click/Click", voice track
//
// A missing sound file plays nothing. The switches are read through a seam
// (SetToggleReader) so the helper does not depend on the data store's library; unset, both
// switches read 1 (on). Install() is the composition root's wiring (engine audio device,
// frame step, data-store hook); tests never call it.
//
// Main thread only. Reset() forgets the remembered background path and the reader.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace game {

class AudioHelper {
public:
    // Reads an int element of the data store by id (PropertyId::AudioToggle, MusicToggle).
    using ToggleReader = std::function<int(int id)>;

    static void PlayBackground(const std::string& clipName);
    static void StopBackground();
    static void PlayEffectAudio(const std::string& effectId, bool loop = false, float delay = 0);
    static void PlaySoundEffectAudio(const std::string& soundEffect, bool loop = false, float delay = 0);
    // Music muted when `mute`.
    static void ChangeMusic(bool mute);
    // Effect and voice tracks muted when `mute`.
    static void ChangeEffect(bool mute);
    // Applies the stored switches: music muted when MusicToggle is 0; effects and voices
    // muted when AudioToggle is 0.
    static void InitAudio();

    static void SetToggleReader(ToggleReader reader);
    // The path of the background music now playing; none when stopped.
    [[nodiscard]] static const std::optional<std::string>& PlayingBackground() { return _s.playingBackground; }

    // Creates the SoundManager on the engine's audio device, runs its frame step after
    // every frame, and hands InitAudio and the switches of DataMgr their seams.
    static void Install(engine::Engine& engine);

    static void Reset();

private:
    struct State {
        std::optional<std::string> playingBackground;
        ToggleReader toggleReader;
    };
    static State _s;
};

inline AudioHelper::State AudioHelper::_s;

}  // namespace game
