/*
 * Keeps each track's current entry moving through time, blends it over the entry it replaced, and
 * tells listeners what happened. Update walks the tracks and only queues notifications while doing
 * so; Drain then hands them out once every track has moved, so no listener runs in the middle of
 * the walk. Setting or clearing a track goes through the same queue. Posing is separate: Apply
 * reads the times and mix progress that Update left behind and changes nothing in the state, so it
 * can be called at any moment, or repeatedly for several skeletons.
 */
#include "skeletal/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "skeletal/Apply.h"

namespace skeletal {

// With a duration of 2, a looping entry at track time 5 gives 1, and at 4 it gives 2 rather than
// 0. Only a track time of 0 itself maps to 0. A zero duration returns early, since fmod by 0 would
// yield NaN.
float TrackEntry::AnimationTime() const {
    const double d = _animation->duration;
    const double t = TrackTime();
    if (d <= 0) return 0;
    if (!_loop) return static_cast<float>(std::min(t, d));
    double local = std::fmod(t, d);
    // The end of a loop shows the last pose, not the first of the next one.
    if (local == 0 && t > 0) local = d;
    return static_cast<float>(local);
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : _data(std::move(data)) {}

// The pair is ordered: a mix from A to B says nothing about B to A. Negative durations are stored
// as 0, which means a hard cut.
void AnimationState::SetMix(const std::string& from, const std::string& to, float duration) {
    _mixes[{from, to}] = std::max(0.f, duration);
}

float AnimationState::GetMix(const std::string& from, const std::string& to) const {
    auto it = _mixes.find({from, to});
    return it == _mixes.end() ? defaultMix : it->second;
}

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
    return track >= 0 && track < static_cast<int>(_tracks.size()) ? _tracks[track] : nullptr;
}

// The name and track are checked before anything is touched, so a failed call leaves the playing
// entry alone. The resize has to come before SetCurrent, which indexes _tracks without a bounds
// check.
std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
    const Animation* animation = _data->FindAnimation(name);
    if (!animation || track < 0 || track >= kMaxTracks) return nullptr;
    auto entry = std::make_shared<TrackEntry>();
    entry->_animation = animation;
    entry->_track = track;
    entry->_loop = loop;
    if (track >= static_cast<int>(_tracks.size())) _tracks.resize(track + 1);
    SetCurrent(track, entry);
    Drain();
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
    const Animation* animation = _data->FindAnimation(name);
    if (!animation || track < 0 || track >= kMaxTracks) return nullptr;
    std::shared_ptr<TrackEntry> last = GetCurrent(track);
    if (!last) return SetAnimation(track, name, loop);
    while (last->_next) last = last->_next;
    auto entry = std::make_shared<TrackEntry>();
    entry->_animation = animation;
    entry->_track = track;
    entry->_loop = loop;
    // The delay counts on the previous entry's track time, which does not wrap when it loops.
    // After an animation of 2 s, a delay of -0.5 becomes 1.5, 0 becomes 2, and -3 is held at 0.
    entry->_delay = delay > 0 ? delay : std::max(0.f, last->_animation->duration + delay);
    last->_next = entry;
    return entry;
}

void AnimationState::SetCurrent(int track, std::shared_ptr<TrackEntry> entry) {
    std::shared_ptr<TrackEntry> previous = _tracks[track];
    _tracks[track] = entry;
    if (previous) {
        // What was queued after the replaced entry goes with it.
        previous->_next = nullptr;
        // Only one entry mixes out at a time. If the replaced entry was itself still mixing in,
        // its own source ends here, which also keeps the _mixingFrom links from growing into a
        // chain.
        if (previous->_mixingFrom) {
            EndEntry(previous->_mixingFrom);
            previous->_mixingFrom = nullptr;
        }
        // The duration is read once, at the switch, so a later SetMix does not alter a mix already
        // running.
        entry->_mixDuration = GetMix(previous->Name(), entry->Name());
        if (entry->_mixDuration > 0) {
            entry->_mixingFrom = previous;
        } else {
            EndEntry(previous);
        }
    }
    Queue({EventType::Start, entry, nullptr, nullptr});
}

// An entry can be ended from a switch, a finished mix or a cleared track; the flag makes sure its
// End is queued no more than once.
void AnimationState::EndEntry(const std::shared_ptr<TrackEntry>& entry) {
    if (entry->_ended) return;
    entry->_ended = true;
    Queue({EventType::End, entry, nullptr, nullptr});
}

// A source still mixing out ends before the current entry. Entries waiting in the queue never
// started, so they are dropped without an End.
void AnimationState::ClearTrack(int track) {
    auto entry = GetCurrent(track);
    if (!entry) return;
    _tracks[track] = nullptr;
    if (entry->_mixingFrom) EndEntry(entry->_mixingFrom);
    entry->_mixingFrom = nullptr;
    entry->_next = nullptr;
    EndEntry(entry);
    Drain();
}

void AnimationState::ClearTracks() {
    for (int i = 0; i < static_cast<int>(_tracks.size()); ++i) ClearTrack(i);
}

void AnimationState::Update(float dt) {
    const double scaled = static_cast<double>(dt) * timeScale;
    if (!(scaled >= 0)) {
        Drain();
        return;  // negative or NaN deltas do not run time backwards
    }
    for (int i = 0; i < static_cast<int>(_tracks.size()); ++i) {
        std::shared_ptr<TrackEntry> entry = _tracks[i];
        if (!entry) continue;
        UpdateEntry(entry, scaled * entry->timeScale);
    }
    Drain();
}

void AnimationState::UpdateEntry(const std::shared_ptr<TrackEntry>& entry, double dt) {
    const double last = entry->_time;
    // The -1 marker of a fresh entry counts as 0 here, but `last` itself goes to Crossings
    // unchanged, because that is how the first window knows to include time 0.
    double now = std::max(0.0, last) + dt;
    const auto& next = entry->_next;
    if (next && now >= next->_delay) {
        // The queued entry takes over inside this update.
        Crossings(entry, last, next->_delay);
        // With time 1.9, a delay of 2 and dt 0.25, the old entry stops at 2 and 0.15 is passed on.
        // If it becomes the mix source, the nested UpdateEntry adds that 0.15 to it, so storing
        // `now` here would count it twice.
        entry->_time = next->_delay;
        double overshoot = now - next->_delay;
        // `next` is a reference to entry->_next, which SetCurrent sets to null. The copy keeps the
        // new entry reachable for the call after it.
        std::shared_ptr<TrackEntry> following = next;
        SetCurrent(entry->_track, following);
        // The rest of the update belongs to the new entry (it may hand over again).
        UpdateEntry(following, overshoot);
        return;
    }
    Crossings(entry, last, now);
    entry->_time = now;
    // The source's time is moved directly, without Crossings, which is what keeps a replaced entry
    // from firing events. `from` refers to _mixingFrom itself, so EndEntry must run before that
    // pointer is reset.
    if (const auto& from = entry->_mixingFrom) {
        from->_time = std::max(0.0, from->_time) + dt;
        entry->_mixTime += static_cast<float>(dt);
        if (entry->_mixTime >= entry->_mixDuration) {
            EndEntry(from);
            entry->_mixingFrom = nullptr;
        }
    }
}

void AnimationState::Crossings(const std::shared_ptr<TrackEntry>& entry, double from, double to) {
    const Animation& anim = *entry->_animation;
    const double d = anim.duration;
    const bool first = from < 0;
    // A key at 0.5 fires for the window 0.4 to 0.5 and not for 0.5 to 0.6, so adjoining windows
    // neither miss nor repeat it.
    auto inWindow = [&](double t) { return (first ? t >= 0 : t > from) && t <= to; };
    if (to < 0 || (!first && to <= from)) return;
    // Looping animations of zero duration also come this way, which keeps d out of the divisions
    // below; they complete once, in their first window.
    if (!entry->_loop || d <= 0) {
        for (const EventKey& k : anim.events)
            if (inWindow(k.time)) Queue({EventType::Event, entry, &_data->events[k.event], &k});
        if (inWindow(d) && entry->_completions == 0) {
            ++entry->_completions;
            Queue({EventType::Complete, entry, nullptr, nullptr});
        }
        return;
    }
    // For d = 1 and a window from 0.75 to 2.25, loops 0 to 2 are visited. A key at 0.5 fires once,
    // at 1.5, and completions fall at 1 and 2. Going loop by loop queues the end of one loop
    // before a key at time 0 of the next.
    long firstLoop = first ? 0 : static_cast<long>(std::floor(from / d));
    long lastLoop = static_cast<long>(std::floor(to / d));
    // The earliest loops are the ones skipped, and they do not count toward _completions either.
    if (lastLoop - firstLoop > kMaxLoopsPerUpdate) firstLoop = lastLoop - kMaxLoopsPerUpdate;
    for (long loop = firstLoop; loop <= lastLoop; ++loop) {
        const double base = static_cast<double>(loop) * d;
        for (const EventKey& k : anim.events)
            if (inWindow(base + k.time)) Queue({EventType::Event, entry, &_data->events[k.event], &k});
        if (inWindow(base + d)) {
            ++entry->_completions;
            Queue({EventType::Complete, entry, nullptr, nullptr});
        }
    }
}

void AnimationState::Apply(Skeleton& skeleton) const {
    // Blending starts from whatever pose the skeleton holds, so without this reset a partial mix
    // would build on the previous frame's result.
    skeleton.SetBonesToSetupPose();
    skeleton.SetSlotsToSetupPose();
    for (const auto& entry : _tracks) {
        if (!entry) continue;
        const auto& from = entry->_mixingFrom;
        if (from && entry->_mixDuration > 0) {
            // The source is posed in full first and the new animation is then blended over it: 0.1
            // s into a 0.4 s mix gives the new one a weight of 0.25.
            const float mix = std::clamp(entry->_mixTime / entry->_mixDuration, 0.f, 1.f);
            ApplyAnimation(*from->_animation, skeleton, from->AnimationTime(), 1);
            ApplyAnimation(*entry->_animation, skeleton, entry->AnimationTime(), mix);
            MixOutToSetup(*from->_animation, *entry->_animation, skeleton, mix);
        } else {
            ApplyAnimation(*entry->_animation, skeleton, entry->AnimationTime(), 1);
        }
    }
}

int AnimationState::AddListener(Listener listener) {
    int id = _nextListener++;
    _listeners.emplace_back(id, std::move(listener));
    return id;
}

void AnimationState::RemoveListener(int id) {
    auto it = std::find_if(_listeners.begin(), _listeners.end(), [id](const auto& l) { return l.first == id; });
    // Cleared rather than erased while notifying, so the walk over the list stays valid.
    if (it != _listeners.end()) it->second = nullptr;
    if (!_draining) std::erase_if(_listeners, [](const auto& l) { return !l.second; });
}

void AnimationState::Queue(AnimationEvent event) { _queue.push_back(std::move(event)); }

void AnimationState::Drain() {
    // A call made from inside a listener returns here. Whatever it queued is still delivered,
    // because the outer loop rereads the queue's size on each pass.
    if (_draining) return;
    _draining = true;
    for (size_t i = 0; i < _queue.size(); ++i) {
        AnimationEvent event = _queue[i];  // a copy: listeners may queue more
        // Taken per event, so a listener added during this notification hears the next event but
        // not this one.
        const size_t count = _listeners.size();
        for (size_t l = 0; l < count && l < _listeners.size(); ++l) {
            Listener fn = _listeners[l].second;  // a copy: it may remove itself
            if (fn) fn(event);
        }
    }
    _queue.clear();
    std::erase_if(_listeners, [](const auto& l) { return !l.second; });
    _draining = false;
}

}  // namespace skeletal
