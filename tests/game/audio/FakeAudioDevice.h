// An audio device for tests: clips are the files it was asked to load, voices play until
// the test ends them (Finish) or stops them, and every call is recorded.
#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/backend/Backend.h"

namespace gametest {

class FakeAudioDevice : public engine::IAudioDevice {
public:
    struct Voice {
        engine::ClipId clip = 0;
        float volume = 0;
        bool loop = false;
        bool playing = true;
        bool paused = false;
    };

    bool silent = false;
    float clipLength = 2.f;
    std::map<engine::ClipId, std::string> clips;  // loaded, not yet unloaded
    std::map<engine::VoiceId, Voice> voices;
    int loads = 0;
    mutable int isPlayingCalls = 0;

    bool IsSilent() const override { return silent; }
    engine::ClipId LoadClip(const std::string& file) override {
        ++loads;
        clips[_nextClip] = file;
        return _nextClip++;
    }
    void UnloadClip(engine::ClipId clip) override {
        clips.erase(clip);
        for (auto& [id, v] : voices)
            if (v.clip == clip) v.playing = false;
    }
    float ClipLength(engine::ClipId) const override { return clipLength; }
    engine::VoiceId Play(engine::ClipId clip, float volume, bool loop) override {
        voices[_nextVoice] = Voice{clip, volume, loop, !silent, false};
        return _nextVoice++;
    }
    void Stop(engine::VoiceId voice) override {
        if (auto it = voices.find(voice); it != voices.end()) it->second.playing = false;
    }
    void SetVolume(engine::VoiceId voice, float volume) override {
        if (auto it = voices.find(voice); it != voices.end()) it->second.volume = volume;
    }
    void SetPaused(engine::VoiceId voice, bool paused) override {
        if (auto it = voices.find(voice); it != voices.end()) it->second.paused = paused;
    }
    bool IsPlaying(engine::VoiceId voice) const override {
        ++isPlayingCalls;
        auto it = voices.find(voice);
        return it != voices.end() && it->second.playing;
    }

    // Ends every voice as if its clip had played out.
    void FinishAll() {
        for (auto& [id, v] : voices)
            if (!v.loop) v.playing = false;
    }
    [[nodiscard]] int PlayingCount() const {
        int n = 0;
        for (auto& [id, v] : voices) n += v.playing ? 1 : 0;
        return n;
    }

private:
    engine::ClipId _nextClip = 1;
    engine::VoiceId _nextVoice = 1;
};

}  // namespace gametest
