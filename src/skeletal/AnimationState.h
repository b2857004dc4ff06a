// AnimationState: what plays on a skeleton — tracks of queued animations, mixing between
// them, and listeners of their start, end, completion and events.
//
// Time: Update(dt) advances every track by dt × timeScale × the entry's timeScale
// (seconds); Apply(skeleton) poses the skeleton (setup pose, then each track in order,
// higher tracks over lower ones). Events and completions come from time alone: an event
// key at time k of an animation fires once each time the entry's time crosses k, over
// half-open windows (last, now] — the very first update includes 0 — so one update of
// 1 s and sixty of 1/60 s fire the same events, also across several loops in one update
// and on a key hit exactly. A looping entry completes each time it crosses the end of a
// loop, a non-looping one once, when it reaches its duration (it then holds its last
// pose until replaced). At most kMaxLoopsPerUpdate loops are reported per update (an
// absurdly short loop cannot stall a frame).
//
// Set (SetAnimation) replaces what plays on a track at once; Add (AddAnimation) queues
// an entry that starts when the one before it has played `delay` seconds (delay ≤ 0:
// at the end of the one before, plus delay). A replaced entry mixes out over the mix
// duration (SetMix per pair, else defaultMix; 0 ends it at once): its pose fades toward
// the new one, it fires no more events, and it ends when the mix is over.
//
// Listeners: called in the order things happened: start, event, complete, end. They may
// call Set/Add/Clear and add or remove listeners; what they cause is reported after the
// current notification, never recursively. Entries stay valid (shared_ptr) while a
// listener holds them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "skeletal/Skeleton.h"

namespace skeletal {

class TrackEntry {
public:
    [[nodiscard]] const Animation& GetAnimation() const { return *_animation; }
    [[nodiscard]] const std::string& Name() const { return _animation->name; }
    [[nodiscard]] int Track() const { return _track; }
    [[nodiscard]] bool Loop() const { return _loop; }
    // Seconds this entry has played (scaled), from its start.
    [[nodiscard]] double TrackTime() const { return _time < 0 ? 0 : _time; }
    // Time within the animation: looped, or held at the duration.
    [[nodiscard]] float AnimationTime() const;
    [[nodiscard]] float Delay() const { return _delay; }
    [[nodiscard]] float MixDuration() const { return _mixDuration; }
    [[nodiscard]] float MixTime() const { return _mixTime; }
    [[nodiscard]] bool IsComplete() const { return _completions > 0; }
    [[nodiscard]] const std::shared_ptr<TrackEntry>& MixingFrom() const { return _mixingFrom; }
    [[nodiscard]] const std::shared_ptr<TrackEntry>& Next() const { return _next; }
    float timeScale = 1;

private:
    friend class AnimationState;
    const Animation* _animation = nullptr;
    int _track = 0;
    bool _loop = false;
    float _delay = 0;
    double _time = -1;  // < 0: not yet updated since it started
    float _mixDuration = 0, _mixTime = 0;
    int _completions = 0;
    bool _ended = false;
    std::shared_ptr<TrackEntry> _mixingFrom;
    std::shared_ptr<TrackEntry> _next;
};

enum class EventType { Start, Event, Complete, End };

struct AnimationEvent {
    EventType type = EventType::Start;
    std::shared_ptr<TrackEntry> entry;
    const EventData* data = nullptr;  // Event only
    const EventKey* key = nullptr;    // Event only: the key's values
};

class AnimationState {
public:
    using Listener = std::function<void(const AnimationEvent&)>;
    static constexpr int kMaxLoopsPerUpdate = 1000;
    static constexpr int kMaxTracks = 16;

    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    float timeScale = 1;
    float defaultMix = 0;
    // Mix duration (seconds) from one animation to another, by name.
    void SetMix(const std::string& from, const std::string& to, float duration);
    [[nodiscard]] float GetMix(const std::string& from, const std::string& to) const;

    // Null when the animation is unknown or the track out of 0..kMaxTracks-1 (nothing
    // changes).
    std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
    std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
    void ClearTrack(int track);
    void ClearTracks();
    [[nodiscard]] std::shared_ptr<TrackEntry> GetCurrent(int track) const;

    void Update(float dt);
    void Apply(Skeleton& skeleton) const;

    int AddListener(Listener listener);
    void RemoveListener(int id);
    [[nodiscard]] size_t ListenerCount() const { return _listeners.size(); }

private:
    void SetCurrent(int track, std::shared_ptr<TrackEntry> entry);
    void UpdateEntry(const std::shared_ptr<TrackEntry>& entry, double dt);
    // Reports events and completions of `entry` for its time window (from, to].
    void Crossings(const std::shared_ptr<TrackEntry>& entry, double from, double to);
    void EndEntry(const std::shared_ptr<TrackEntry>& entry);
    void Queue(AnimationEvent event);
    void Drain();

    std::shared_ptr<const SkeletonData> _data;
    std::vector<std::shared_ptr<TrackEntry>> _tracks;
    std::map<std::pair<std::string, std::string>, float> _mixes;
    std::vector<std::pair<int, Listener>> _listeners;
    int _nextListener = 1;
    std::vector<AnimationEvent> _queue;
    bool _draining = false;
};

}  // namespace skeletal
