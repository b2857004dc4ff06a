// HeadlessAudioDevice: an audio device that plays nothing and records every request.
//
// Clips load when the file can be opened; their length comes from the WAV header when it
// is readable, else 0.1 s. A voice ends after its clip's length of the owner's clock
// (paused time does not count); looping voices play until stopped. Tests read Records().
//
// The record is bounded, so a long automated run (thousands of taps, each a click) does not
// grow without end: beyond kMaxRecords the oldest half is dropped (DroppedRecords counts
// them). Ended voices are forgotten at a later Play, once their number has doubled.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"

namespace engine {

struct HeadlessAudioRecord {
    enum class Op { Load, Unload, Play, Stop, SetVolume, Pause, Resume } op = Op::Play;
    std::string file;  // the clip's file
    float volume = 1;
    bool loop = false;
};

class HeadlessAudioDevice final : public IAudioDevice {
public:
    // `clock` gives seconds of the backend's clock; it must outlive the device.
    explicit HeadlessAudioDevice(std::function<double()> clock);

    [[nodiscard]] bool IsSilent() const override { return false; }
    [[nodiscard]] ClipId LoadClip(const std::string& file) override;
    void UnloadClip(ClipId clip) override;
    [[nodiscard]] float ClipLength(ClipId clip) const override;
    VoiceId Play(ClipId clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetPaused(VoiceId voice, bool paused) override;
    [[nodiscard]] bool IsPlaying(VoiceId voice) const override;

    static constexpr size_t kMaxRecords = 4096;

    // The latest requests, oldest first (at most kMaxRecords).
    [[nodiscard]] const std::vector<HeadlessAudioRecord>& Records() const { return _records; }
    // Requests dropped from the front of Records() to bound it, ever.
    [[nodiscard]] size_t DroppedRecords() const { return _droppedRecords; }
    // Files of every Play still in Records(), in order.
    [[nodiscard]] std::vector<std::string> PlayedFiles() const;
    [[nodiscard]] int PlayingCount() const;
    void ClearRecords() { _records.clear(); }

private:
    struct Clip {
        std::string file;
        float length = 0.1f;
    };
    struct Voice {
        ClipId clip = 0;
        float volume = 1;
        bool loop = false;
        bool paused = false;
        bool stopped = false;
        double played = 0;     // seconds played before the last resume
        double resumedAt = 0;  // clock at the last start or resume
    };
    [[nodiscard]] double Elapsed(const Voice& v) const;
    void Record(HeadlessAudioRecord record);

    std::function<double()> _clock;
    std::map<ClipId, Clip> _clips;
    std::map<VoiceId, Voice> _voices;
    size_t _voicesAfterSweep = 0;
    std::vector<HeadlessAudioRecord> _records;
    size_t _droppedRecords = 0;
    ClipId _nextClip = 1;
    VoiceId _nextVoice = 1;
};

}  // namespace engine
