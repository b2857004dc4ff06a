#include "engine/backend/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/Log.h"
#include "engine/backend/BackendUtil.h"

namespace engine {

bool SdlAudioDevice::Open(bool forceSilent) {
    Close();
    if (forceSilent) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio device unavailable: ") + SDL_GetError() + "; running muted");
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warning(std::string("audio device unavailable: ") + Mix_GetError() + "; running muted");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    _open = true;
    return true;
}

void SdlAudioDevice::Close() {
    if (_open) Mix_HaltChannel(-1);
    for (auto& [id, clip] : _clips) {
        if (clip.chunk != nullptr) Mix_FreeChunk(clip.chunk);
    }
    _clips.clear();
    std::fill(_channelVoice.begin(), _channelVoice.end(), 0);
    std::fill(_channelClip.begin(), _channelClip.end(), 0);
    if (_open) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _open = false;
    }
}

ClipId SdlAudioDevice::LoadClip(const std::string& file) {
    Clip clip;
    if (_open) {
        clip.chunk = Mix_LoadWAV(file.c_str());
        if (clip.chunk == nullptr) return 0;
        int freq = 0, channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&freq, &format, &channels) != 0 && freq > 0 && channels > 0) {
            int bytes = SDL_AUDIO_BITSIZE(format) / 8;
            clip.length =
                static_cast<float>(clip.chunk->alen) / static_cast<float>(freq * channels * std::max(1, bytes));
        }
    } else {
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
    for (int ch = 0; ch < kChannels; ++ch) {
        if (_channelClip[ch] == clip) {
            if (_open) Mix_HaltChannel(ch);
            _channelClip[ch] = 0;
            _channelVoice[ch] = 0;
        }
    }
    if (it->second.chunk != nullptr) Mix_FreeChunk(it->second.chunk);
    _clips.erase(it);
}

float SdlAudioDevice::ClipLength(ClipId clip) const {
    auto it = _clips.find(clip);
    return it == _clips.end() ? 0.f : it->second.length;
}

VoiceId SdlAudioDevice::Play(ClipId clip, float volume, bool loop) {
    auto it = _clips.find(clip);
    if (!_open || it == _clips.end() || it->second.chunk == nullptr) return 0;
    int ch = Mix_PlayChannel(-1, it->second.chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) return 0;
    Mix_Resume(ch);
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
    VoiceId id = _nextVoice++;
    _channelVoice[ch] = id;
    _channelClip[ch] = clip;
    return id;
}

int SdlAudioDevice::ChannelOf(VoiceId voice) const {
    if (voice == 0) return -1;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (_channelVoice[ch] == voice) return ch;
    }
    return -1;
}

void SdlAudioDevice::Stop(VoiceId voice) {
    int ch = ChannelOf(voice);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    _channelVoice[ch] = 0;
    _channelClip[ch] = 0;
}

void SdlAudioDevice::SetVolume(VoiceId voice, float volume) {
    int ch = ChannelOf(voice);
    if (ch >= 0) Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
}

void SdlAudioDevice::SetPaused(VoiceId voice, bool paused) {
    int ch = ChannelOf(voice);
    if (ch < 0) return;
    if (paused) {
        Mix_Pause(ch);
    } else {
        Mix_Resume(ch);
    }
}

bool SdlAudioDevice::IsPlaying(VoiceId voice) const {
    int ch = ChannelOf(voice);
    return ch >= 0 && Mix_Playing(ch) != 0;
}

}  // namespace engine
