/*
 * Owns the running tweens and moves them forward once per frame. The creation forms wrap getters
 * and setters into the closures of a TweenState and pass it to Add, which first kills the active
 * tween with the same key. Update then takes each active state through Advance, which reads the
 * start value once the delay is over, applies eased progress, and hands over to Finish at the end.
 * A kill or a throwing callback only marks a state inactive; the lists are swept later, so
 * callbacks can kill and create tweens while Update is looping. Everything shares one unlocked
 * ManagerState.
 */
#include "tween/TweenManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <numbers>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace tween {
namespace {

using detail::TweenState;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

// A keyed tween is in both containers, one without a target only in `tweens`. Ended states may
// linger in either until a sweep, so readers must check each state's `active` flag.
struct ManagerState {
    std::vector<std::shared_ptr<TweenState>> tweens;
    // The keyed tweens of each target in creation order, so that a kill looks only at its
    // target's tweens: every new keyed tween kills first, and thousands may run at once.
    std::unordered_map<const void*, std::vector<std::shared_ptr<TweenState>>> byTarget;
    // Number of states whose flag is set. It is kept apart because tweens.size() still includes
    // ended ones until Update sweeps them.
    std::size_t active = 0;
    // True while Update loops over `tweens`; guards against a nested Update or a Reset from a
    // callback.
    bool updating = false;
};

ManagerState& State() {
    static ManagerState state;
    return state;
}

// t == 1 returns `to` itself, so the last step lands exactly on the end value.
float Lerp(float a, float b, float t) { return t == 1 ? b : a + (b - a) * t; }
// The compound forms go through the scalar Lerp for each component, so they inherit its exact end
// value.
Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }
Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Lowers the count at most once per tween, however many paths try to end it. Ending a tween by
// clearing the flag directly would leave IsBusy() true for good.
void Deactivate(TweenState& st) {
    if (!st.active) return;
    st.active = false;
    --State().active;
}

// Call only from within a catch block: the bare `throw` rethrows the exception being handled, and
// with none it would terminate the program.
void LogCallbackFailure() {
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    engine::Log::Error("tween callback failed: " + what);
}

// Runs a user callback of `st`; on an exception the tween ends without completing.
template <class F>
bool Guarded(TweenState& st, F&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        LogCallbackFailure();
        // Has no effect when Finish is the caller, which has already deactivated the tween.
        // Waiters still have to be released below, or they would wait for a tween that no longer
        // runs.
        Deactivate(st);
        st.completion.Fire();
        return false;
    }
}

// Returns false when the caller must stop, because the getter threw or killed its own tween.
// `started` is set before the getter runs, so a completing Kill from inside it does not call the
// getter again.
bool StartIfNeeded(TweenState& st) {
    if (st.started) return true;
    st.started = true;
    if (!st.onStart) return true;
    return Guarded(st, [&] { st.onStart(); }) && st.active;
}

// Keeps the state alive through its callbacks: they may drop every other handle.
void Finish(const std::shared_ptr<TweenState>& keep) {
    TweenState& st = *keep;
    Deactivate(st);  // first, so a Kill from the callbacks is a no-op
    // Passes 1 directly instead of an eased value, so no rounding in a curve can miss the end. If
    // the setter throws, Guarded has already released the waiters and onComplete is skipped.
    if (!Guarded(st, [&] { st.apply(1.f); })) return;
    if (st.onComplete && !Guarded(st, [&] { st.onComplete(); })) return;
    st.completion.Fire();
}

// Time beyond the delay is not lost: with a delay of 0.5, a duration of 1 and steps of 0.2, the
// third step reaches 0.6 and starts the tween at t = 0.1.
void Advance(const std::shared_ptr<TweenState>& keep, float dt) {
    TweenState& st = *keep;
    st.elapsed += dt;
    if (st.elapsed < st.delay) return;
    if (!StartIfNeeded(st)) return;
    // A zero duration would divide by zero; it counts as finished on the first step after the
    // delay instead.
    const float t = st.duration > 0 ? (st.elapsed - st.delay) / st.duration : 1.f;
    if (t >= 1) {
        Finish(keep);
        return;
    }
    // The ease is read on every step, so SetEase also affects a tween that is already running.
    const float eased = Evaluate(st.ease, t);
    // The result can be ignored: after a failure Guarded has ended the tween, and nothing follows
    // here.
    Guarded(st, [&] { st.apply(eased); });
}

// Stops a debug build at the assert. With asserts compiled out it logs, and the callers return an
// empty handle without adding a tween.
bool CheckSetter(bool present) {
    assert(present && "a tween needs a setter (and a getter in the getter forms)");
    if (!present) engine::Log::Error("tween without setter ignored");
    return present;
}

// Both ends are fixed at creation, so there is no onStart. A negative or NaN duration fails the `>
// 0` test and becomes 0.
template <class V>
Tween MakeValueTween(V from, V to, float duration, std::function<void(V)> setter, TweenKey key) {
    if (!CheckSetter(static_cast<bool>(setter))) return {};
    auto st = std::make_shared<TweenState>();
    st->duration = duration > 0 ? duration : 0;
    st->key = key;
    st->apply = [from, to, setter = std::move(setter)](float t) { setter(Lerp(from, to, t)); };
    return TweenManager::Add(std::move(st));
}

// The start value lives in a shared V because onStart writes it and apply, a separate closure,
// reads it later. Both Advance and KillState pass through StartIfNeeded first, so apply finds it
// filled in.
template <class V>
Tween MakeGetterTween(std::function<V()> getter, std::function<void(V)> setter, V to, float duration, TweenKey key) {
    if (!CheckSetter(getter && setter)) return {};
    auto st = std::make_shared<TweenState>();
    st->duration = duration > 0 ? duration : 0;
    st->key = key;
    auto from = std::make_shared<V>();
    st->onStart = [from, getter = std::move(getter)] { *from = getter(); };
    st->apply = [from, to, setter = std::move(setter)](float t) { setter(Lerp(*from, to, t)); };
    return TweenManager::Add(std::move(st));
}

// [Shake]

struct ShakePath {
    Vec2 origin2;
    Vec3 origin3;
    std::vector<Vec2> points;  // offsets; first and last are (0, 0)
};

// mt19937's output sequence is fixed by the standard; distributions are not, so the
// conversion to floats is done here to keep a seed's motion the same everywhere.
float Unit(std::mt19937& rng) { return static_cast<float>(rng() >> 8) * (1.f / 16777216.f); }

std::vector<Vec2> BuildShake(float duration, float strength, int vibrato, float randomness, bool fadeOut,
                             std::uint32_t seed) {
    const int swings = std::max(1, static_cast<int>(std::lround(std::max(0, vibrato) * std::max(0.f, duration))));
    // 0 swings back and forth along one line; 180 lets each swing go in any direction.
    randomness = std::clamp(randomness, 0.f, 180.f);
    std::mt19937 rng(seed);
    std::vector<Vec2> points(static_cast<std::size_t>(swings) + 1);
    float angle = Unit(rng) * 360.f;
    for (int i = 1; i < swings; ++i) {
        // With 5 swings and fadeOut, the four inner points lie at 4/5, 3/5, 2/5 and 1/5 of
        // `strength`.
        const float size = fadeOut ? strength * static_cast<float>(swings - i) / static_cast<float>(swings) : strength;
        const float rad = angle * std::numbers::pi_v<float> / 180.f;
        points[static_cast<std::size_t>(i)] = {std::cos(rad) * size, std::sin(rad) * size};
        // Swing back across the origin, off the straight line by up to ±randomness.
        angle += 180.f + (Unit(rng) * 2 - 1) * randomness;
    }
    return points;
}

// Finds the segment that t falls in and interpolates along it. With 6 points, t = 0.5 gives s =
// 2.5, halfway between points 2 and 3. Needs at least two points, which BuildShake guarantees.
Vec2 ShakeOffset(const std::vector<Vec2>& points, float t) {
    const int segments = static_cast<int>(points.size()) - 1;
    const float s = std::clamp(t, 0.f, 1.f) * static_cast<float>(segments);
    // At t = 1 the index would be the last point, which has no successor; capping it uses the last
    // segment with f = 1.
    const int i = std::min(static_cast<int>(s), segments - 1);
    const float f = s - static_cast<float>(i);
    const Vec2 a = points[static_cast<std::size_t>(i)];
    const Vec2 b = points[static_cast<std::size_t>(i) + 1];
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

// The path is computed at creation, but the origin it is added to is read when the delay ends.
// Only x and y are shaken; a Vec3 keeps the z of its origin.
template <class V>
Tween MakeShake(std::function<V()> getter, std::function<void(V)> setter, float duration, float strength, int vibrato,
                float randomness, bool fadeOut, std::uint32_t seed, TweenKey key) {
    if (!CheckSetter(getter && setter)) return {};
    auto st = std::make_shared<TweenState>();
    st->duration = duration > 0 ? duration : 0;
    // Replaces the default ease, which would rush the early swings and stretch the late ones.
    // SetEase can still change it.
    st->ease = Ease::Linear;
    st->key = key;
    auto origin = std::make_shared<V>();
    auto points =
        std::make_shared<std::vector<Vec2>>(BuildShake(duration, strength, vibrato, randomness, fadeOut, seed));
    st->onStart = [origin, getter = std::move(getter)] { *origin = getter(); };
    st->apply = [origin, points, setter = std::move(setter)](float t) {
        // Sets the stored origin itself, so no offset or rounding remains after the shake.
        if (t >= 1) {
            setter(*origin);
            return;
        }
        const Vec2 o = ShakeOffset(*points, t);
        V p = *origin;
        p.x += o.x;
        p.y += o.y;
        setter(p);
    };
    return TweenManager::Add(std::move(st));
}

// Shared by handle kills and key kills; a tween that has already ended is left alone.
void KillState(const std::shared_ptr<TweenState>& keep, bool complete) {
    TweenState& st = *keep;
    if (!st.active) return;
    if (!complete) {
        Deactivate(st);
        st.completion.Fire();
        return;
    }
    // A tween completed during its delay has not read its start value yet, and a shake needs it as
    // the value to return to.
    if (!StartIfNeeded(st)) return;
    Finish(keep);
}

// The active tweens of `target` that `match` accepts, oldest first. Ended ones are dropped
// from the target's list on the way, so kills within one frame do not rescan them.
template <class Match>
std::vector<std::shared_ptr<TweenState>> ActiveOf(const void* target, Match match) {
    // Holds shared pointers, so the states survive even if callbacks run by the caller change or
    // erase the target's list.
    std::vector<std::shared_ptr<TweenState>> out;
    auto& index = State().byTarget;
    auto it = index.find(target);
    if (it == index.end()) return out;
    std::erase_if(it->second, [](const auto& st) { return !st->active; });
    for (const auto& st : it->second)
        if (match(*st)) out.push_back(st);
    // Drops the map entry too, so targets without running tweens do not pile up as keys.
    if (it->second.empty()) index.erase(it);
    return out;
}

}  // namespace

void Tween::Kill(bool complete) {
    if (_state) KillState(_state, complete);
}

// [Creation]

Tween TweenManager::Add(std::shared_ptr<TweenState> state) {
    auto& s = State();
    if (state->key.target) {
        // Must come before the new state is listed: Kill would otherwise find it under its own key
        // and end it as well.
        Kill(state->key);
        s.byTarget[state->key.target].push_back(state);
    }
    state->active = true;
    // During an Update this lands beyond the count taken at entry, so a tween created in a
    // callback first advances on the next Update.
    s.tweens.push_back(state);
    ++s.active;
    return Tween(std::move(state));
}

// These four overloads take a known start value and differ only in the type that is interpolated.
Tween TweenManager::To(float from, float to, float duration, std::function<void(float)> setter, TweenKey key) {
    return MakeValueTween(from, to, duration, std::move(setter), key);
}
Tween TweenManager::To(Vec2 from, Vec2 to, float duration, std::function<void(Vec2)> setter, TweenKey key) {
    return MakeValueTween(from, to, duration, std::move(setter), key);
}
Tween TweenManager::To(Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> setter, TweenKey key) {
    return MakeValueTween(from, to, duration, std::move(setter), key);
}
Tween TweenManager::To(Color from, Color to, float duration, std::function<void(Color)> setter, TweenKey key) {
    return MakeValueTween(from, to, duration, std::move(setter), key);
}

// The getter forms read their start value when the delay is over, so they continue from wherever
// the property is by then.
Tween TweenManager::To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration,
                       TweenKey key) {
    return MakeGetterTween(std::move(getter), std::move(setter), to, duration, key);
}
Tween TweenManager::To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 to, float duration,
                       TweenKey key) {
    return MakeGetterTween(std::move(getter), std::move(setter), to, duration, key);
}
Tween TweenManager::To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 to, float duration,
                       TweenKey key) {
    return MakeGetterTween(std::move(getter), std::move(setter), to, duration, key);
}
Tween TweenManager::To(std::function<Color()> getter, std::function<void(Color)> setter, Color to, float duration,
                       TweenKey key) {
    return MakeGetterTween(std::move(getter), std::move(setter), to, duration, key);
}

Tween TweenManager::Shake(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration,
                          float strength, int vibrato, float randomness, bool fadeOut, std::uint32_t seed,
                          TweenKey key) {
    return MakeShake(std::move(getter), std::move(setter), duration, strength, vibrato, randomness, fadeOut, seed, key);
}
Tween TweenManager::Shake(std::function<Vec2()> getter, std::function<void(Vec2)> setter, float duration,
                          float strength, int vibrato, float randomness, bool fadeOut, std::uint32_t seed,
                          TweenKey key) {
    return MakeShake(std::move(getter), std::move(setter), duration, strength, vibrato, randomness, fadeOut, seed, key);
}

// [Killing]

bool TweenManager::Kill(TweenKey key, bool complete) {
    // Tweens without a target are never indexed, so they can only be killed through their handle.
    if (!key.target) return false;
    // A copy: completing may create tweens and grow the lists.
    const auto match = ActiveOf(key.target, [&](const TweenState& st) { return st.key == key; });
    // KillState checks `active` again, because completing one tween may have ended another in this
    // copy.
    for (const auto& st : match) KillState(st, complete);
    return !match.empty();
}

int TweenManager::KillAll(const void* target, bool complete) {
    if (!target) return 0;
    const auto match = ActiveOf(target, [](const TweenState&) { return true; });
    for (const auto& st : match) KillState(st, complete);
    // Counts the tweens that were active on entry, including those ended by another's callback.
    // Tweens that callbacks create for the target are not in the copy and keep running.
    return static_cast<int>(match.size());
}

// [Frame]

void TweenManager::Update(float dt) {
    auto& s = State();
    assert(!s.updating && "TweenManager::Update called from inside a tween callback");
    // With asserts compiled out, this keeps a nested call from sweeping the list under the outer
    // loop.
    if (s.updating) return;
    // Negative and NaN steps become 0. The pass still runs, so a tween with no delay and no
    // duration finishes even then.
    if (!(dt > 0)) dt = 0;
    s.updating = true;
    // Index loop over the count at entry: callbacks may append (and reallocate).
    const std::size_t count = s.tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A copy, not a reference: an append in a callback may move the vector's storage, and the
        // state must outlive its own callbacks.
        std::shared_ptr<TweenState> st = s.tweens[i];
        if (st->active) Advance(st, dt);
    }
    s.updating = false;
    // A set, so a target with many tweens ending in the same frame has its list swept once.
    std::unordered_set<const void*> ended;
    std::erase_if(s.tweens, [&](const auto& st) {
        if (st->active) return false;
        if (st->key.target) ended.insert(st->key.target);
        return true;
    });
    for (const void* target : ended) {
        auto it = s.byTarget.find(target);
        // ActiveOf may already have erased the entry during a kill in this frame.
        if (it == s.byTarget.end()) continue;
        std::erase_if(it->second, [](const auto& st) { return !st->active; });
        if (it->second.empty()) s.byTarget.erase(it);
    }
}

// Tweens still waiting out their delay count as busy too.
bool TweenManager::IsBusy() { return State().active > 0; }
std::size_t TweenManager::ActiveCount() { return State().active; }

// Ties the manager to the engine's frame: the hook feeds it the frame's delta time, and the busy
// check reports running tweens.
void TweenManager::Install(engine::Engine& engine) {
    engine.AddHook(engine::FrameStage::Tweens, [] { Update(engine::Time::DeltaTime()); });
    engine.AddBusyCheck([] { return IsBusy(); });
}

// Drops every tween where it stands, calling neither onComplete nor Fire.
void TweenManager::Reset() {
    auto& s = State();
    assert(!s.updating && "TweenManager::Reset called from inside a tween callback");
    // Handles may outlive the reset. With the flag cleared they read as inactive, and a later Kill
    // returns early instead of lowering the fresh count below zero.
    for (auto& st : s.tweens) st->active = false;
    s = ManagerState{};
}

}  // namespace tween
