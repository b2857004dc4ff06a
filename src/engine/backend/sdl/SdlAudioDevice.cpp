/*
 * Plays sound clips through SDL_mixer, whose functions are looked up at run time, and without a
 * device still hands out clip ids and lengths. Open sets the state that the other methods depend
 * on, and Close undoes it. Play records the voice and its clip in two tables indexed by mixer
 * channel. Later calls on a voice search those tables for its channel, so an id that has been
 * overwritten or cleared finds nothing.
 */
#include "engine/backend/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/Log.h"
#include "engine/SharedLibrary.h"
#include "engine/backend/BackendUtil.h"

namespace engine {

// The pointer types come from the header through decltype, which refers to no symbol, so the
// program needs no link to the library and still has its calls checked by type.
struct SdlAudioDevice::Mixer {
    explicit Mixer(std::string soname) : library(std::move(soname)) {
        library.Bind(openAudio, "Mix_OpenAudio");
        library.Bind(closeAudio, "Mix_CloseAudio");
        library.Bind(querySpec, "Mix_QuerySpec");
        library.Bind(allocateChannels, "Mix_AllocateChannels");
        library.Bind(loadWav, "Mix_LoadWAV");
        library.Bind(freeChunk, "Mix_FreeChunk");
        library.Bind(playChannel, "Mix_PlayChannel");
        library.Bind(haltChannel, "Mix_HaltChannel");
        library.Bind(pause, "Mix_Pause");
        library.Bind(resume, "Mix_Resume");
        library.Bind(volume, "Mix_Volume");
        library.Bind(playing, "Mix_Playing");
    }

    SharedLibrary library;
    decltype(&Mix_OpenAudio) openAudio = nullptr;
    decltype(&Mix_CloseAudio) closeAudio = nullptr;
    decltype(&Mix_QuerySpec) querySpec = nullptr;
    decltype(&Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&Mix_LoadWAV) loadWav = nullptr;
    decltype(&Mix_FreeChunk) freeChunk = nullptr;
    decltype(&Mix_PlayChannel) playChannel = nullptr;
    decltype(&Mix_HaltChannel) haltChannel = nullptr;
    decltype(&Mix_Pause) pause = nullptr;
    decltype(&Mix_Resume) resume = nullptr;
    decltype(&Mix_Volume) volume = nullptr;
    decltype(&Mix_Playing) playing = nullptr;
};

SdlAudioDevice::SdlAudioDevice(std::string mixerLibrary) : _mixerLibrary(std::move(mixerLibrary)) {}

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open(bool forceSilent) {
    // Reopening drops every loaded clip, so callers must load theirs again afterwards.
    Close();
    if (forceSilent) return false;
    // Kept across Close, so the library is loaded once; a failed load is kept too and is not tried
    // again.
    if (!_mixer) _mixer = std::make_unique<Mixer>(_mixerLibrary);
    if (!_mixer->library.Ok()) {
        Log::Warning("audio device unavailable: " + _mixer->library.Error() + "; running muted");
        return false;
    }
    const Mixer& mix = *_mixer;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio device unavailable: ") + SDL_GetError() + "; running muted");
        return false;
    }
    if (mix.openAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warning(std::string("audio device unavailable: ") + Mix_GetError() + "; running muted");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Channel numbers index the two tables, so the mixer gets exactly as many channels as they
    // have entries.
    mix.allocateChannels(kChannels);
    _mix = &mix;
    _open = true;
    return true;
}

void SdlAudioDevice::Close() {
    // Halted before the chunks are freed, so that no channel is still reading one.
    if (_open) _mix->haltChannel(-1);
    for (auto& [id, clip] : _clips) {
        // A chunk is non-null only if it was loaded while the device was open, so _mix is set
        // here.
        if (clip.chunk != nullptr) _mix->freeChunk(clip.chunk);
    }
    // The id counters are not reset: ids from before a Close match nothing loaded or played later.
    _clips.clear();
    std::fill(_channelVoice.begin(), _channelVoice.end(), 0);
    std::fill(_channelClip.begin(), _channelClip.end(), 0);
    if (_open) {
        _mix->closeAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _open = false;
        _mix = nullptr;
    }
}

ClipId SdlAudioDevice::LoadClip(const std::string& file) {
    Clip clip;
    if (_open) {
        clip.chunk = _mix->loadWav(file.c_str());
        if (clip.chunk == nullptr) return 0;
        int freq = 0, channels = 0;
        Uint16 format = 0;
        // Mix_LoadWAV converts to the device's format, so the byte count is divided by that
        // format's rate: at 44100 Hz, 2 channels and 16 bits, 88200 bytes / 176400 a second = 0.5
        // s. If the query fails, the length stays 0 and the clip can still be played.
        if (_mix->querySpec(&freq, &format, &channels) != 0 && freq > 0 && channels > 0) {
            int bytes = SDL_AUDIO_BITSIZE(format) / 8;
            clip.length =
                static_cast<float>(clip.chunk->alen) / static_cast<float>(freq * channels * std::max(1, bytes));
        }
    } else {
        // A file that opens but yields no duration still gets an id, with length 0.
        if (!std::ifstream(file, std::ios::binary)) return 0;
        clip.length = static_cast<float>(WavDurationSeconds(file).value_or(0));
    }
    ClipId id = _nextClip++;
    _clips[id] = clip;
    return id;
}

void SdlAudioDevice::UnloadClip(ClipId clip) {
    auto it = _clips.find(clip);
    if (it == _clips.end()) return;
    // One clip may sound on several channels, so the search goes on after a match.
    for (int ch = 0; ch < kChannels; ++ch) {
        if (_channelClip[ch] == clip) {
            if (_open) _mix->haltChannel(ch);
            _channelClip[ch] = 0;
            _channelVoice[ch] = 0;
        }
    }
    if (it->second.chunk != nullptr) _mix->freeChunk(it->second.chunk);
    _clips.erase(it);
}

float SdlAudioDevice::ClipLength(ClipId clip) const {
    auto it = _clips.find(clip);
    return it == _clips.end() ? 0.f : it->second.length;
}

VoiceId SdlAudioDevice::Play(ClipId clip, float volume, bool loop) {
    auto it = _clips.find(clip);
    if (!_open || it == _clips.end() || it->second.chunk == nullptr) return 0;
    // Channel -1 takes a free one; when all are busy the call fails and no running voice is cut
    // off. A loop count of -1 repeats endlessly, 0 plays once.
    int ch = _mix->playChannel(-1, it->second.chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) return 0;
    _mix->resume(ch);
    // The channel keeps its previous voice's volume, so it is set on every play. 0.5 becomes 64 of
    // 128; clamping matters because SDL_mixer takes a negative volume as a query.
    _mix->volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
    VoiceId id = _nextVoice++;
    _channelVoice[ch] = id;
    _channelClip[ch] = clip;
    return id;
}

// A match also means that the device is open, since Play fills the table only then and Close
// clears it; callers therefore use _mix unchecked.
int SdlAudioDevice::ChannelOf(VoiceId voice) const {
    // Unused channels hold 0, so searching for 0 would match one of them.
    if (voice == 0) return -1;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (_channelVoice[ch] == voice) return ch;
    }
    return -1;
}

void SdlAudioDevice::Stop(VoiceId voice) {
    int ch = ChannelOf(voice);
    if (ch < 0) return;
    _mix->haltChannel(ch);
    _channelVoice[ch] = 0;
    _channelClip[ch] = 0;
}

void SdlAudioDevice::SetVolume(VoiceId voice, float volume) {
    int ch = ChannelOf(voice);
    if (ch >= 0) _mix->volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
}

void SdlAudioDevice::SetPaused(VoiceId voice, bool paused) {
    int ch = ChannelOf(voice);
    if (ch < 0) return;
    if (paused) {
        _mix->pause(ch);
    } else {
        _mix->resume(ch);
    }
}

bool SdlAudioDevice::IsPlaying(VoiceId voice) const {
    int ch = ChannelOf(voice);
    // A voice that ran out keeps its table entry until the channel is reused, so the mixer has to
    // be asked. It counts a paused channel as playing.
    return ch >= 0 && _mix->playing(ch) != 0;
}

}  // namespace engine
