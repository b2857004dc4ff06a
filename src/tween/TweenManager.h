// TweenManager: creates and advances every tween.
//
//   TweenManager::To(0.f, 1.f, 0.3f, [this](float a) { SetAlpha(a); }).SetEase(Ease::OutBack);
//   TweenManager::To([&] { return node.Position(); }, [&](Vec3 p) { node.SetPosition(p); },
//                    Vec3{100, 0, 0}, 0.5f, {&node, kPropPosition});
// Value forms take the start value now; getter forms read it when the tween starts (its
// first Update after the delay). The setter is first called at that same Update.
//
// Update(dt) advances each active tween by `dt` seconds (Install feeds
// engine::Time::DeltaTime(), so a time scale of 0 freezes tweens). Re-entry:
//   - tweens created during Update first advance at the next Update;
//   - tweens killed during Update (from any callback) are skipped from then on;
//   - a tween's last step sets exactly the end value, then runs OnComplete;
//   - an exception escaping a setter or callback is logged ("tween callback failed:
//     <what>") and ends that tween (killed, no completion); the others go on.
// Update must not be called from inside a tween callback.
//
// Shake: moves a position around its start value (read at start) with `vibrato` swings
// per second (at least one) in random directions `randomness` degrees (0..180) off a
// straight back-and-forth, `strength` units far, shrinking to 0 with `fadeOut`; it ends
// exactly at the start value. Vec3 shakes move x and y only. The motion depends only on
// `seed`. Its ease defaults to Linear (progress through the swings).
//
// Busy check (Install): busy while any tween is active. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/Math.h"
#include "tween/Tween.h"

namespace engine {
class Engine;
}

namespace tween {

class TweenManager {
public:
    // [Value forms]
    static Tween To(float from, float to, float duration, std::function<void(float)> setter, TweenKey key = {});
    static Tween To(engine::Vec2 from, engine::Vec2 to, float duration, std::function<void(engine::Vec2)> setter,
                    TweenKey key = {});
    static Tween To(engine::Vec3 from, engine::Vec3 to, float duration, std::function<void(engine::Vec3)> setter,
                    TweenKey key = {});
    static Tween To(engine::Color from, engine::Color to, float duration, std::function<void(engine::Color)> setter,
                    TweenKey key = {});

    // [Getter forms]
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration,
                    TweenKey key = {});
    static Tween To(std::function<engine::Vec2()> getter, std::function<void(engine::Vec2)> setter, engine::Vec2 to,
                    float duration, TweenKey key = {});
    static Tween To(std::function<engine::Vec3()> getter, std::function<void(engine::Vec3)> setter, engine::Vec3 to,
                    float duration, TweenKey key = {});
    static Tween To(std::function<engine::Color()> getter, std::function<void(engine::Color)> setter, engine::Color to,
                    float duration, TweenKey key = {});

    // [Shakes]
    static Tween Shake(std::function<engine::Vec3()> getter, std::function<void(engine::Vec3)> setter, float duration,
                       float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true,
                       std::uint32_t seed = 0, TweenKey key = {});
    static Tween Shake(std::function<engine::Vec2()> getter, std::function<void(engine::Vec2)> setter, float duration,
                       float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true,
                       std::uint32_t seed = 0, TweenKey key = {});

    // [Killing]
    // Kills the active tween with this key, if any. Returns whether one was killed.
    static bool Kill(TweenKey key, bool complete = false);
    // Kills every active tween whose key names `target`. Returns how many.
    static int KillAll(const void* target, bool complete = false);

    // [Frame]
    // Advances every tween by `dt` seconds (negative or NaN counts as 0).
    static void Update(float dt);
    [[nodiscard]] static bool IsBusy();
    [[nodiscard]] static std::size_t ActiveCount();
    // Adds the Tweens-stage hook (fed engine::Time::DeltaTime()) and the busy check.
    static void Install(engine::Engine& engine);
    // Drops every tween without callbacks or completion (their handles turn inactive).
    static void Reset();

    // Used by the forms above: registers a built tween (killing an older one of its key).
    static Tween Add(std::shared_ptr<detail::TweenState> state);
};

}  // namespace tween
