// SdlAudioDevice: SDL_mixer chunks on 32 channels, or a silent device when no audio
// device opens ("audio device unavailable: <reason>; running muted").
//
// A voice is one play on one channel; its id stays unique when the channel is reused,
// so a stale id answers IsPlaying false and ignores Stop/SetVolume. The silent device
// still loads clips it can read (so callers see the same ids and lengths) and starts no
// voice. Open and Close own SDL's audio subsystem.
//
// SDL_mixer (kMixerLibrary, with its dozen decoders) is opened by the first Open that
// wants a device, not when the process starts: offscreen runs never load it. When it
// cannot be loaded the device is silent ("audio device unavailable: <the library and
// why>; running muted").
#pragma once

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"

namespace engine {

inline constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

class SdlAudioDevice final : public IAudioDevice {
public:
    // `mixerLibrary`: the soname Open loads (tests name one that is missing).
    explicit SdlAudioDevice(std::string mixerLibrary = kMixerLibrary);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Tries to open the device; false = silent (with the warning logged). `forceSilent`
    // skips the device (offscreen automation).
    bool Open(bool forceSilent);
    void Close();

    [[nodiscard]] bool IsSilent() const override { return !_open; }
    [[nodiscard]] ClipId LoadClip(const std::string& file) override;
    void UnloadClip(ClipId clip) override;
    [[nodiscard]] float ClipLength(ClipId clip) const override;
    VoiceId Play(ClipId clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetPaused(VoiceId voice, bool paused) override;
    [[nodiscard]] bool IsPlaying(VoiceId voice) const override;

private:
    struct Mixer;
    struct Clip {
        Mix_Chunk* chunk = nullptr;  // null on the silent device
        float length = 0;
    };
    [[nodiscard]] int ChannelOf(VoiceId voice) const;

    static constexpr int kChannels = 32;
    std::string _mixerLibrary;
    std::unique_ptr<Mixer> _mixer;  // loaded by the first Open that wants a device
    const Mixer* _mix = nullptr;    // _mixer while the device is open
    bool _open = false;
    std::map<ClipId, Clip> _clips;
    std::vector<VoiceId> _channelVoice = std::vector<VoiceId>(kChannels, 0);
    std::vector<ClipId> _channelClip = std::vector<ClipId>(kChannels, 0);
    ClipId _nextClip = 1;
    VoiceId _nextVoice = 1;
};

}  // namespace engine
