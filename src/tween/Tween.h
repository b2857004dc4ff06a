// Tween: a cheap shared handle to one running tween of the TweenManager.
//
// Durations and delays are seconds of scaled game time (what TweenManager::Update is
// fed). Settings made right after creation (SetEase, SetDelay, OnComplete) apply, since a
// tween first advances at the manager's next Update. A default-constructed handle is
// empty: every call is a no-op, IsActive() is false and Wait() does not suspend.
//
// A tween ends in one of three ways:
//   - it runs out: the last step lands exactly on the end value, then the OnComplete
//     callback runs, then waiters of Wait() are released;
//   - Kill(false): it stops where it is; OnComplete does not run; waiters are released;
//   - Kill(true): it jumps to the end value and completes as if it had run out.
// Kill is safe at any time, also from inside callbacks of the manager's Update (the
// killed tween is skipped) and from a tween's own OnComplete (a no-op there).
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "tasks/Completion.h"
#include "tween/Ease.h"

namespace tween {

// Identifies "this property of this object": a new tween with the same key kills the
// older one first, so the newest wins. A null target means no key.
struct TweenKey {
    const void* target = nullptr;
    int property = 0;
    constexpr bool operator==(const TweenKey&) const = default;
};

namespace detail {
struct TweenState {
    float duration = 0;
    float delay = 0;
    float elapsed = 0;  // since creation, delay included
    Ease ease = kDefaultEase;
    bool active = true;
    bool started = false;  // the delay is over and start values were read
    TweenKey key;
    std::function<void()> onStart;     // reads start values (getter forms)
    std::function<void(float)> apply;  // eased progress; exactly 1 on the last step
    std::function<void()> onComplete;
    tasks::Completion completion;
};
}  // namespace detail

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenState> state) : _state(std::move(state)) {}

    Tween& SetEase(Ease ease) {
        if (_state) _state->ease = ease;
        return *this;
    }
    // Seconds before the tween starts; a getter form reads its start value then.
    Tween& SetDelay(float seconds) {
        if (_state) _state->delay = seconds > 0 ? seconds : 0;
        return *this;
    }
    // Replaces the completion callback. It runs once, after the end value is set.
    Tween& OnComplete(std::function<void()> callback) {
        if (_state) _state->onComplete = std::move(callback);
        return *this;
    }

    void Kill(bool complete = false);

    [[nodiscard]] bool IsActive() const { return _state && _state->active; }
    [[nodiscard]] float Duration() const { return _state ? _state->duration : 0; }
    [[nodiscard]] float Delay() const { return _state ? _state->delay : 0; }
    [[nodiscard]] Ease GetEase() const { return _state ? _state->ease : kDefaultEase; }

    // `co_await tween.Wait()` inside a tasks::Task: resumes at the first Scheduler update
    // after the tween completed or was killed. Bindable: `.BoundTo(owner)`.
    [[nodiscard]] tasks::CompletionAwaiter Wait() const {
        return _state ? _state->completion.Wait() : tasks::CompletionAwaiter(nullptr);
    }

    [[nodiscard]] bool operator==(const Tween& other) const { return _state == other._state; }

private:
    std::shared_ptr<detail::TweenState> _state;
};

}  // namespace tween
