/*
 * Simulates playback by arithmetic on the owner's clock: no thread or timer ends a voice, and
 * whether it still plays is worked out when asked. Play stores the start time, SetPaused moves
 * elapsed time into a running total, and IsPlaying compares that total with the clip's length.
 * Requests that take effect also go through Record into one bounded log. Voices refer to clips by
 * id, so unloading a clip stops its voices first.
 */
#include "engine/backend/headless/HeadlessAudioDevice.h"

#include <algorithm>
#include <fstream>

#include "engine/backend/BackendUtil.h"

namespace engine {

HeadlessAudioDevice::HeadlessAudioDevice(std::function<double()> clock) : _clock(std::move(clock)) {}

// The size is checked before adding, so the log never exceeds kMaxRecords. With 4096 entries, the
// next request drops the oldest 2048 and leaves 2049.
void HeadlessAudioDevice::Record(HeadlessAudioRecord record) {
    if (_records.size() >= kMaxRecords) {
        // Half at once, so that bounding costs a copy per kMaxRecords / 2 requests.
        const auto drop = static_cast<std::ptrdiff_t>(kMaxRecords / 2);
        _records.erase(_records.begin(), _records.begin() + drop);
        _droppedRecords += static_cast<size_t>(drop);
    }
    _records.push_back(std::move(record));
}

ClipId HeadlessAudioDevice::LoadClip(const std::string& file) {
    if (!std::ifstream(file, std::ios::binary)) return 0;
    Clip clip;
    clip.file = file;
    // An unreadable header leaves the default length of Clip in place.
    if (auto length = WavDurationSeconds(file)) clip.length = static_cast<float>(*length);
    // Ids start at 1, which leaves 0 free to mean failure here and in Play.
    ClipId id = _nextClip++;
    _clips[id] = clip;
    Record({HeadlessAudioRecord::Op::Load, file, 1, false});
    return id;
}

void HeadlessAudioDevice::UnloadClip(ClipId clip) {
    auto it = _clips.find(clip);
    if (it == _clips.end()) return;
    // The voices stay in the map, only marked as stopped, until a later sweep in Play removes
    // them.
    for (auto& [id, voice] : _voices) {
        if (voice.clip == clip) voice.stopped = true;
    }
    // The file name is read through `it`, so this must come before the erase.
    Record({HeadlessAudioRecord::Op::Unload, it->second.file, 1, false});
    _clips.erase(it);
}

float HeadlessAudioDevice::ClipLength(ClipId clip) const {
    auto it = _clips.find(clip);
    return it == _clips.end() ? 0.f : it->second.length;
}

VoiceId HeadlessAudioDevice::Play(ClipId clip, float volume, bool loop) {
    auto it = _clips.find(clip);
    if (it == _clips.end()) return 0;
    // Ended voices answer IsPlaying false whether kept or not; dropping them bounds the map.
    // Only once it has doubled since the last sweep: thousands of clicks may be playing at
    // once, and sweeping them at every play would cost each play all of them.
    if (_voices.size() >= std::max<size_t>(64, 2 * _voicesAfterSweep)) {
        // If 50 voices survive a sweep, the next one waits until the map holds 100; with few
        // survivors the threshold is 64.
        std::erase_if(_voices, [this](const auto& entry) { return !IsPlaying(entry.first); });
        _voicesAfterSweep = _voices.size();
    }
    Voice v;
    v.clip = clip;
    v.volume = volume;
    v.loop = loop;
    v.resumedAt = _clock();
    VoiceId id = _nextVoice++;
    _voices[id] = v;
    Record({HeadlessAudioRecord::Op::Play, it->second.file, volume, loop});
    return id;
}

void HeadlessAudioDevice::Stop(VoiceId voice) {
    auto it = _voices.find(voice);
    // Stopping an unknown or already stopped voice leaves no record.
    if (it == _voices.end() || it->second.stopped) return;
    it->second.stopped = true;
    auto clip = _clips.find(it->second.clip);
    Record({HeadlessAudioRecord::Op::Stop, clip == _clips.end() ? "" : clip->second.file, it->second.volume,
            it->second.loop});
}

void HeadlessAudioDevice::SetVolume(VoiceId voice, float volume) {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return;
    it->second.volume = volume;
    // A voice can outlast its clip in the map; the request is then recorded with an empty file
    // name.
    auto clip = _clips.find(it->second.clip);
    Record(
        {HeadlessAudioRecord::Op::SetVolume, clip == _clips.end() ? "" : clip->second.file, volume, it->second.loop});
}

// Only a change of state counts, since pausing twice would add the same stretch to `played` again.
// A voice started at 10 s and paused at 12 s has played 2 s; resumed at 20 s, it has played 3 s at
// 21 s.
void HeadlessAudioDevice::SetPaused(VoiceId voice, bool paused) {
    auto it = _voices.find(voice);
    if (it == _voices.end() || it->second.paused == paused) return;
    Voice& v = it->second;
    double now = _clock();
    if (paused) {
        v.played += now - v.resumedAt;
    } else {
        v.resumedAt = now;
    }
    v.paused = paused;
    auto clip = _clips.find(v.clip);
    Record({paused ? HeadlessAudioRecord::Op::Pause : HeadlessAudioRecord::Op::Resume,
            clip == _clips.end() ? "" : clip->second.file, v.volume, v.loop});
}

// While paused, `resumedAt` is out of date and only the stored total counts.
double HeadlessAudioDevice::Elapsed(const Voice& v) const {
    return v.played + (v.paused ? 0.0 : _clock() - v.resumedAt);
}

// A paused voice that has not reached its end still counts as playing, and a looping one does
// until it is stopped or its clip is unloaded.
bool HeadlessAudioDevice::IsPlaying(VoiceId voice) const {
    auto it = _voices.find(voice);
    if (it == _voices.end() || it->second.stopped) return false;
    const Voice& v = it->second;
    if (v.loop) return true;
    return Elapsed(v) < ClipLength(v.clip);
}

std::vector<std::string> HeadlessAudioDevice::PlayedFiles() const {
    std::vector<std::string> out;
    for (const auto& r : _records) {
        if (r.op == HeadlessAudioRecord::Op::Play) out.push_back(r.file);
    }
    return out;
}

int HeadlessAudioDevice::PlayingCount() const {
    int n = 0;
    for (const auto& [id, v] : _voices) n += IsPlaying(id) ? 1 : 0;
    return n;
}

}  // namespace engine
